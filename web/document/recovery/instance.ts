// Which windows are alive: each page load holds a Web Lock under its own id for as
// long as it lives, and records itself as cleanly closed when it goes away for good.
// In the desktop host a page also goes away when the host dies: its web process may still
// fire "pagehide" on the way out, so there only a close the window agreed to counts.

export const INSTANCE_LOCK_PREFIX = "plovik-instance:";
export const CLOSED_KEY = "plovik.recovery.closed";

/** The parts of the Web Locks manager this needs. */
export interface LockManagerLike {
  request(name: string, callback: () => Promise<unknown>): Promise<unknown>;
  query(): Promise<{ held?: { name?: string }[] }>;
}

type Prefs = Pick<Storage, "getItem" | "setItem">;

export interface InstanceOptions {
  id?: string;
  locks?: LockManagerLike | null;
  prefs?: Prefs | null;
  /** Whether any final "pagehide" is a clean close (a browser tab); false: only after `expectClose`. */
  trustPageHide?: boolean;
}

const defaultLocks = (): LockManagerLike | null =>
  typeof navigator !== "undefined" && "locks" in navigator ? (navigator.locks as unknown as LockManagerLike) : null;
const defaultPrefs = (): Prefs | null => (typeof localStorage === "undefined" ? null : localStorage);

export class WindowInstance {
  readonly id: string;
  private readonly locks: LockManagerLike | null;
  private readonly prefs: Prefs | null;
  private held = false;
  private keep = false;
  private closing = false;
  private readonly trustPageHide: boolean;

  constructor(options: InstanceOptions = {}) {
    this.id = options.id ?? crypto.randomUUID();
    this.locks = options.locks === undefined ? defaultLocks() : options.locks;
    this.prefs = options.prefs === undefined ? defaultPrefs() : options.prefs;
    this.trustPageHide = options.trustPageHide ?? true;
  }

  /** Takes this window's lock and never gives it back; the browser frees it when the window dies. */
  hold(): void {
    if (this.held || !this.locks) return;
    this.held = true;
    void this.locks.request(INSTANCE_LOCK_PREFIX + this.id, () => new Promise<never>(() => undefined)).catch(() => undefined);
  }

  /** This window and every window whose lock is held. */
  async liveInstances(): Promise<Set<string>> {
    const live = new Set([this.id]);
    if (!this.locks) return live;
    try {
      const state = await this.locks.query();
      for (const lock of state.held ?? []) if (lock.name?.startsWith(INSTANCE_LOCK_PREFIX)) live.add(lock.name.slice(INSTANCE_LOCK_PREFIX.length));
    } catch {
      // Without the lock list only this window is known to live.
    }
    return live;
  }

  closedIds(): string[] {
    try {
      const parsed: unknown = JSON.parse(this.prefs?.getItem(CLOSED_KEY) ?? "[]");
      return Array.isArray(parsed) ? parsed.filter((x): x is string => typeof x === "string") : [];
    } catch {
      return [];
    }
  }

  private saveClosed(ids: string[]): void {
    try {
      this.prefs?.setItem(CLOSED_KEY, JSON.stringify(ids));
    } catch {
      // A full local storage only costs the clean-close record.
    }
  }

  /** This window goes with unsaved designs left as snapshots: it never records itself as cleanly closed. */
  keepSnapshots(): void {
    this.keep = true;
  }

  /** Records this window as cleanly closed (once). */
  markClosed(): void {
    if (this.keep) return;
    const ids = this.closedIds();
    if (!ids.includes(this.id)) this.saveClosed([...ids, this.id]);
  }

  /** Keeps the list bounded: only ids that still have a snapshot are worth remembering. */
  pruneClosed(withSnapshots: ReadonlySet<string>): void {
    const ids = this.closedIds();
    const kept = ids.filter((id) => withSnapshots.has(id));
    if (kept.length !== ids.length) this.saveClosed(kept);
  }

  /** The window closes on purpose (everything that asks agreed): the page hide that follows is a clean close. */
  expectClose(): void {
    this.closing = true;
  }

  /** Marks the window closed when the page is hidden for good, not for the back-forward cache. */
  watchPageHide(target: Pick<EventTarget, "addEventListener"> | undefined = typeof window === "undefined" ? undefined : window): void {
    target?.addEventListener("pagehide", (event) => {
      if (!(event as PageTransitionEvent).persisted && (this.trustPageHide || this.closing)) this.markClosed();
    });
  }
}
