import { mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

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
      return () => rmSync(LOCK, { recursive: true, force: true });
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
