import { mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { createServer } from "node:net";
import { basename, join } from "node:path";

// The tool server's port is fixed, so tests and benchmarks that use it take this lock first.
const LOCK = join(tmpdir(), "plovik-mcp-port-7600.lock");

const alive = (pid: number) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

/** Waits (up to `ms`) for the port lock; gives its release. A lock left by a process that is gone is taken over. */
export async function lockToolServerPort(ms = 600_000): Promise<() => void> {
  const until = Date.now() + ms;
  for (;;) {
    try {
      mkdirSync(LOCK);
      writeFileSync(join(LOCK, "pid"), String(process.pid));
      const release = () => {
        stopOrphanedToolServers();
        rmSync(LOCK, { recursive: true, force: true });
      };
      // A window the app opened by itself in another test is not under browser automation and may
      // hold the port for its page's tool server until that test ends: wait, bounded, for it to go.
      if (!(await portFreeWithin(120_000))) {
        release();
        throw new Error("Port 7600 stayed in use by another program.");
      }
      return release;
    } catch {
      let owner = 0;
      try {
        owner = Number(readFileSync(join(LOCK, "pid"), "utf8"));
      } catch {
        // Being written or removed right now.
      }
      if (owner && !alive(owner)) rmSync(LOCK, { recursive: true, force: true });
      if (Date.now() > until) throw new Error("The tool server port stayed locked by another test.");
      await new Promise((r) => setTimeout(r, 200));
    }
  }
}

/** Whether 127.0.0.1:7600 can be listened on within `ms`. */
async function portFreeWithin(ms: number): Promise<boolean> {
  const until = Date.now() + ms;
  for (;;) {
    const free = await new Promise<boolean>((resolve) => {
      const probe = createServer();
      probe.on("error", () => resolve(false));
      probe.listen(7600, "127.0.0.1", () => probe.close(() => resolve(true)));
    });
    if (free) return true;
    if (Date.now() > until) return false;
    await new Promise((r) => setTimeout(r, 200));
  }
}

/**
 * Ends the tool servers whose app is gone. The app leaves its tool server running when it quits
 * (its next start stops it as an orphan), so a server a test's app started would otherwise hold the
 * port through the tests after it.
 */
function stopOrphanedToolServers(): void {
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const args = readFileSync(`/proc/${entry}/cmdline`, "utf8").split("\0");
      if (basename(args[0]) !== "plovik-sidecars" || args[1] !== "mcp-http") continue;
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (parent === 1) process.kill(Number(entry), "SIGKILL");
    } catch {
      // Gone already.
    }
  }
}
