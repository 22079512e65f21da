// Following a design file or design folder on disk: one watcher per folder, shared
// by every design in it (watchers on Linux see one folder, not its subfolders).

export interface WatchEventLike {
  type: string;
  paths: string[];
}

export interface FollowDeps {
  /** The host's watcher; answers the function that stops it. */
  watch(paths: string, onEvent: (event: WatchEventLike) => void, options: { recursive?: boolean; delayMs?: number }): Promise<() => Promise<void>>;
  readText(path: string): Promise<string>;
  /** Sub-folders of a folder, for design folders. */
  subfolders?(path: string): Promise<string[]>;
  log?(message: string, error: unknown): void;
}

export const FOLLOW_DEBOUNCE_MS = 300;

const parentOf = (path: string) => path.slice(0, Math.max(1, path.lastIndexOf("/")));
const within = (path: string, root: string) => path === root || path.startsWith(root.endsWith("/") ? root : `${root}/`);

interface Monitor {
  stop: Promise<() => Promise<void>>;
  listeners: Set<(paths: string[]) => void>;
}

export class FolderWatchers {
  private readonly monitors = new Map<string, Monitor>();

  constructor(private readonly deps: FollowDeps) {}

  /** Calls `onChange` with the changed paths seen in `folder`; answers the function that stops listening. */
  async listen(folder: string, onChange: (paths: string[]) => void): Promise<() => Promise<void>> {
    let m = this.monitors.get(folder);
    if (!m) {
      const listeners = new Set<(paths: string[]) => void>();
      const stop = this.deps.watch(folder, (e) => listeners.forEach((l) => l(e.paths)), { recursive: false, delayMs: FOLLOW_DEBOUNCE_MS });
      m = { stop, listeners };
      this.monitors.set(folder, m);
      try {
        await stop;
      } catch (e) {
        this.monitors.delete(folder);
        throw e;
      }
    }
    const monitor = m;
    await monitor.stop;
    monitor.listeners.add(onChange);
    return async () => {
      if (!monitor.listeners.delete(onChange) || monitor.listeners.size > 0) return;
      if (this.monitors.get(folder) === monitor) this.monitors.delete(folder);
      await (await monitor.stop)();
    };
  }

  /** How many folders are watched. */
  size(): number {
    return this.monitors.size;
  }

  /** How many folders are watched with someone listening (their watchers have started). */
  listening(): number {
    let n = 0;
    for (const m of this.monitors.values()) if (m.listeners.size > 0) n++;
    return n;
  }
}

/**
 * Follows a design file (or a design folder) and hands each changed text to `onText`;
 * failures are logged and never thrown. Answers the function that stops following.
 */
export async function followDesignFile(watchers: FolderWatchers, deps: FollowDeps, path: string, isFolder: boolean, onText: (text: string) => void): Promise<() => Promise<void>> {
  const log = deps.log ?? ((m, e) => console.warn(m, e));
  const folders = isFolder ? [path, ...((await deps.subfolders?.(path).catch(() => [])) ?? [])] : [parentOf(path)];
  let timer: ReturnType<typeof setTimeout> | undefined;
  let stopped = false;
  const changed = (paths: string[]) => {
    if (stopped || !paths.some((p) => (isFolder ? within(p, path) : p === path))) return;
    if (timer !== undefined) clearTimeout(timer);
    // Shared folder watchers report each burst; one read follows the last burst.
    timer = setTimeout(async () => {
      timer = undefined;
      try {
        onText(await deps.readText(path));
      } catch (e) {
        log("[DesignIO] Could not read the design file after a change:", e);
      }
    }, FOLLOW_DEBOUNCE_MS);
  };
  const stops: (() => Promise<void>)[] = [];
  for (const folder of folders) {
    try {
      stops.push(await watchers.listen(folder, changed));
    } catch (e) {
      log("[DesignIO] Could not watch the design file:", e);
    }
  }
  return async () => {
    stopped = true;
    if (timer !== undefined) clearTimeout(timer);
    for (const stop of stops) await stop();
  };
}
