// The import report: what changed on the way in ("lossy") and which instances became plain layers.

export interface ImportReport {
  lossy: Array<{ layer: string; what: string }>;
  detached: string[];
}

export class ReportBuilder {
  private lossy: ImportReport["lossy"] = [];
  private seen = new Set<string>();
  private detached = new Set<string>();

  loss(layer: string, what: string): void {
    const key = `${layer}\u0000${what}`;
    if (this.seen.has(key)) return;
    this.seen.add(key);
    this.lossy.push({ layer, what });
  }

  detach(text: string): void {
    this.detached.add(text);
  }

  result(): ImportReport {
    return { lossy: [...this.lossy], detached: [...this.detached] };
  }
}
