// Saves a changed design a few seconds after the last edit, when it has a place to go.

export interface AutosaverOptions {
  delayMs?: number;
  isDirty: () => boolean;
  canSave: () => boolean;
  save: () => Promise<void>;
  /** Change notifications; returns the unsubscribe. */
  subscribe: (listener: () => void) => () => void;
  onError: (error: unknown) => void;
}

export class Autosaver {
  private readonly delayMs: number;
  private timer: ReturnType<typeof setTimeout> | undefined;
  private running: Promise<void> | null = null;
  private stopped = false;
  private readonly unsubscribe: () => void;

  constructor(private readonly o: AutosaverOptions) {
    this.delayMs = o.delayMs ?? 3000;
    this.unsubscribe = o.subscribe(() => this.changed());
  }

  private due(): boolean {
    return !this.stopped && this.o.isDirty() && this.o.canSave();
  }

  private changed(): void {
    this.clear();
    if (!this.due()) return;
    this.timer = setTimeout(() => {
      this.timer = undefined;
      void this.flush();
    }, this.delayMs);
  }

  private clear(): void {
    if (this.timer !== undefined) clearTimeout(this.timer);
    this.timer = undefined;
  }

  /** Saves now when a save is due, after any save still running; otherwise gives the running save. */
  flush(): Promise<void> {
    this.clear();
    if (!this.due()) return this.running ?? Promise.resolve();
    const before = this.running ?? Promise.resolve();
    const next: Promise<void> = before
      .catch(() => undefined)
      .then(async () => {
        if (!this.due()) return;
        try {
          await this.o.save();
        } catch (e) {
          this.o.onError(e);
        }
      })
      .finally(() => {
        if (this.running === next) this.running = null;
      });
    this.running = next;
    return next;
  }

  stop(): void {
    this.stopped = true;
    this.clear();
    this.unsubscribe();
  }
}
