// The web process behind the host window dies (SIGKILL) while a design has unsaved changes: the
// host loads the page again in a new web process, and the page says once that the window was
// restarted and offers the unsaved design once on the Home tab, so the window is never left blank.

import { execFileSync } from "node:child_process";
import { readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { hostBinary as binary, missingForHost, hostWithDesignFolder } from "../../../test-support/host";
import { RESTARTED_TEXTS } from "../../../shell/restarted";
import { designPage, designSource, hostPid, probe, processGone, startProbed, tabs } from "./host-kit";

const missing = missingForHost("the web-process tests in the host window");

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** The standard deviation of the grey levels of a screenshot's window area (0 for a blank one). */
function spread(file: string): number {
  return Number(execFileSync("convert", [file, "-crop", "1200x700+0+0", "+repage", "-colorspace", "gray", "-format", "%[fx:standard_deviation]", "info:"]).toString());
}

/** The WebKit web processes the host process started. */
function webProcesses(host: number): number[] {
  const found: number[] = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const close = stat.lastIndexOf(")");
      const comm = stat.slice(stat.indexOf("(") + 1, close);
      const ppid = Number(stat.slice(close + 2).split(" ")[1]);
      if (ppid === host && comm.startsWith("WebKitWebProces")) found.push(Number(entry));
    } catch {
      // The process ended while the list was read.
    }
  }
  return found;
}

/** Waits until a line of `lines` holds `mark`; gives the rest of that line after the mark. */
async function lineAfter(lines: string[], mark: string, ms: number): Promise<string> {
  const end = Date.now() + ms;
  for (;;) {
    const line = lines.find((l) => l.includes(mark));
    if (line) return line.slice(line.indexOf(mark) + mark.length);
    if (Date.now() > end) throw new Error(`waited ${ms} ms for a line with: ${mark}`);
    await sleep(100);
  }
}

describe.skipIf(missing.length > 0)("a web process that dies under the host window", () => {
  it("is replaced: the window loads its page again, says it was restarted and offers the unsaved design once", { timeout: 240_000 }, async () => {
    const { harness, home, folder } = await hostWithDesignFolder();
    const shots = process.env.PLOVIK_E2E_SHOTS ?? home.root;
    const file = join(folder, "cafe.html");
    writeFileSync(file, designPage(designSource("Cafe", ["Fresh bread daily"]), "Cafe"));
    // The automation session ends with the web process it drove, so the page after the restart
    // is watched through what it writes on the console.
    const lines: string[] = [];
    const session = await startProbed(harness, binary, home, [file], { env: { PLOVIK_CONSOLE: "1" }, output: (line) => lines.push(line) });
    try {
      await session.waitFor("return window.__plovikTabsProbe.tabs().length === 1;", 60_000);
      const [tab] = await tabs(session);
      await session.waitFor(`return window.__plovikRecoveryProbe.texts(${JSON.stringify(tab.id)}).includes("Fresh bread daily");`, 60_000);
      expect(await probe(session, "setText(args[0], args[1], args[2])", tab.id, "Fresh bread daily", "Closed for the holidays")).toBe(true);
      const { version } = await probe<{ version: number }>(session, "state(args[0])", tab.id);
      await session.waitFor(`return (await window.__plovikRecoveryProbe.snapshots()).snapshots.some((s) => s.version === ${version});`, 30_000);
      session.screenshot(join(shots, "web-process-before.png"));

      const host = hostPid(session, binary);
      const killed = webProcesses(host);
      expect(killed.length).toBeGreaterThan(0);
      for (const pid of killed) process.kill(pid, "SIGKILL");
      for (let i = 0; i < 200 && !killed.every(processGone); i++) await sleep(50);
      expect(killed.every(processGone)).toBe(true);

      const shown = JSON.parse(await lineAfter(lines, "[RecoveryProbe] restarted ", 90_000)) as { notices: string[]; offered: string[]; offer: string | null };
      expect(shown.offered).toEqual(["cafe.html"]);
      expect(shown.offer).toBe("Plovik closed before “cafe.html” was saved. Open the recovered version?");
      expect(shown.notices.filter((n) => n === RESTARTED_TEXTS.notice)).toHaveLength(1);
      expect(lines.filter((l) => l.includes("[Window] The web process of window main crashed; loading its page again"))).toHaveLength(1);
      expect(webProcesses(host).some((pid) => !killed.includes(pid))).toBe(true);
      expect(processGone(host)).toBe(false);
      // The window shows the page again: the Home tab with its offer, not a blank window.
      const shotAfter = session.screenshot(join(shots, "web-process-restarted.png"));
      expect(spread(shotAfter)).toBeGreaterThan(0.02);
    } finally {
      await session.stop();
      home.remove();
    }
  });
});
