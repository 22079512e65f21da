// How rendering went lately on this host: the last outcomes of screenshot and export renders, and
// the summary agents read in GetAppState().capabilities.render.

/** A render that took this long or longer makes the health "slow". */
export const SLOW_RENDER_MS = 15_000;
const KEPT = 5;

export interface RenderOutcome {
  kind: string;
  ms: number;
  ok: boolean;
  reason?: string;
  /** When it ended, in epoch ms. */
  at: number;
}

export interface RenderHealthSummary {
  status: "ok" | "slow" | "failing";
  lastMs: number | null;
  recentMs: number[];
  failures: number;
  secondsAgo: number | null;
  reason?: string;
}

export class RenderHealth {
  private outcomes: RenderOutcome[] = [];

  constructor(private readonly now: () => number = Date.now) {}

  record(outcome: { kind: string; ms: number; ok: boolean; reason?: string }): void {
    this.outcomes.push({ ...outcome, ms: Math.round(outcome.ms), at: this.now() });
    if (this.outcomes.length > KEPT) this.outcomes.splice(0, this.outcomes.length - KEPT);
  }

  recent(): readonly RenderOutcome[] {
    return this.outcomes;
  }

  summary(): RenderHealthSummary {
    const last = this.outcomes[this.outcomes.length - 1];
    const status = !last ? "ok" : !last.ok ? "failing" : last.ms >= SLOW_RENDER_MS ? "slow" : "ok";
    return {
      status,
      lastMs: last ? last.ms : null,
      recentMs: this.outcomes.map((o) => o.ms),
      failures: this.outcomes.filter((o) => !o.ok).length,
      secondsAgo: last ? Math.max(0, Math.round((this.now() - last.at) / 1000)) : null,
      ...(last?.reason ? { reason: last.reason } : {}),
    };
  }
}

/** The reason a render that ran out of time records. */
export const timedOutReason = (seconds: number) => `it took more than ${seconds} s and stopped`;
