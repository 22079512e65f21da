// Window life in the real host window: closing a window with unsaved work asks first, and a quit
// with two editor windows comes back after a relaunch (their tabs, the reopened window's frame),
// while a session saved eleven minutes earlier does not.

import { describe, expect, it } from "vitest";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, utimesSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { hostBinary as binary, hostWithDesignFolder, missingForHost, until, visibleWindows, windowsOf, type HostSession } from "../../../test-support/host";
import { designPage, designSource, hostPid, probe, processGone, startProbed, tabs } from "../../../document/recovery/e2e/host-kit";
import { lockToolServerPort } from "../../../test-support/tool-server-port";

const missing = missingForHost("the window life tests in the host window", [[existsSync("/usr/bin/xdotool"), "xdotool"]]);

const shots = process.env.PLOVIK_E2E_SHOTS;
const xdotool = (display: string, args: string[]) => execFileSync("xdotool", args, { timeout: 20_000, env: { ...process.env, DISPLAY: display } }).toString().trim();

/** Focuses the X window `id` and presses the chord there, as a person at the keyboard does. */
function press(display: string, id: string, chord: string): void {
  xdotool(display, ["windowfocus", "--sync", id]);
  xdotool(display, ["key", "--clearmodifiers", chord]);
}

/** The one shown window of the host titled `title`. */
async function shownTitled(session: HostSession, pid: number, title: string, ms = 30_000): Promise<string> {
  let found: string[] = [];
  await until(`a window titled ${title}`, () => {
    const mine = new Set(windowsOf(session.display, pid));
    found = visibleWindows(session.display, title).filter((id) => mine.has(id));
    return found.length === 1;
  }, ms);
  return found[0];
}

function geometry(display: string, id: string): { x: number; y: number; width: number; height: number } {
  const values = Object.fromEntries(xdotool(display, ["getwindowgeometry", "--shell", id]).split("\n").map((line) => line.split("=")));
  return { x: Number(values.X), y: Number(values.Y), width: Number(values.WIDTH), height: Number(values.HEIGHT) };
}

/** A tab is in the list before its design has loaded: wait until `count` tabs know their files. */
const loaded = (count: number) => `const tabs = window.__plovikTabsProbe.tabs(); return tabs.length === ${count} && tabs.every((t) => t.path !== null);`;

async function quitWithKeys(session: HostSession, pid: number, window: string): Promise<void> {
  press(session.display, window, "ctrl+q");
  await until("the host to end", () => processGone(pid), 60_000);
  await session.stop().catch(() => undefined);
}

describe.skipIf(missing.length > 0)("window life in the host", () => {
  it("Ctrl+Shift+W on a window with an unsaved design asks first; Cancel keeps the window and the edit", { timeout: 240_000 }, async () => {
    const { harness, home, folder } = await hostWithDesignFolder();
    const shop = join(folder, "shop.html");
    writeFileSync(shop, designPage(designSource("Shop", ["Opening hours"]), "Shop"));
    const session = await startProbed(harness, binary, home, [shop]);
    const prompt = "Do you want to save the changes you made to “shop.html”?";
    try {
      await session.waitFor("return window.__plovikTabsProbe.tabs().length === 1;", 60_000);
      const [tab] = await tabs(session);
      const pid = hostPid(session, binary);
      expect(await probe(session, "setText(args[0], args[1], args[2])", tab.id, "Opening hours", "Open every day")).toBe(true);
      // The native title marks the unsaved design; the page's title names it.
      const window = await shownTitled(session, pid, "• shop.html");
      expect(await session.title()).toBe("shop.html — Plovik");
      press(session.display, window, "ctrl+shift+w");
      await until("the save prompt", () => visibleWindows(session.display, prompt).length > 0);
      if (shots) session.screenshot(join(shots, "close-window-prompt.png"));
      xdotool(session.display, ["windowfocus", "--sync", visibleWindows(session.display, prompt)[0]]);
      xdotool(session.display, ["key", "--clearmodifiers", "Escape"]);
      await until("the prompt to go", () => visibleWindows(session.display, prompt).length === 0);
      expect(processGone(pid)).toBe(false);
      expect(windowsOf(session.display, pid)).toEqual([window]);
      expect((await tabs(session))[0]).toMatchObject({ id: tab.id, dirty: true });
    } finally {
      await session.stop();
      home.remove();
    }
  });

  it("two windows with tabs come back after a quit and a relaunch; a session saved eleven minutes earlier does not", { timeout: 420_000 }, async () => {
    // Windows the app opens itself are not under browser automation, so their page runs the tool
    // server on its fixed port: the port's lock keeps the tool server tests off it meanwhile.
    const release = await lockToolServerPort();
    try {
      const { harness, home, folder } = await hostWithDesignFolder();
      const files = Object.fromEntries(
        ["alpha", "beta", "gamma"].map((name) => {
          const file = join(folder, `${name}.html`);
          writeFileSync(file, designPage(designSource(name, [`${name} text`]), name));
          return [name, file];
        }),
      );
      const restoreFile = join(home.root, "config", "com.plovik.desktop", "window-restore.json");
      const frame = { x: 220, y: 140, width: 900, height: 640 };
      // The launch hands over the three files, so the app may open them again after a restart.
      let session: HostSession | null = await startProbed(harness, binary, home, [files.alpha, files.beta, files.gamma]);
      try {
        await session.waitFor(loaded(3), 60_000);
        let pid = hostPid(session, binary);
        const gamma = (await tabs(session)).find((t) => t.path === files.gamma)!;
        await session.run("window.__plovikTabsProbe.closeNow(args[0]);", gamma.id);
        // A second editor window holding gamma, at a frame of its own.
        const opened = await session.run(
          "return await window.__plovikShellProbe.invokeHost('open_restored_window', { frame: args[0], record: JSON.stringify({ frame: args[0], fullScreen: false, tabs: [{ kind: 'path', path: args[1] }], active: 0 }) });",
          frame,
          files.gamma,
        );
        expect(opened.value).toEqual({ value: null });
        await shownTitled(session, pid, "gamma.html");
        const before = await tabs(session);
        expect(before.map((t) => t.path)).toEqual([files.alpha, files.beta]);
        const activeBefore = before.find((t) => t.active)!.path;
        const main = await shownTitled(session, pid, before.find((t) => t.active)!.title);
        await quitWithKeys(session, pid, main);
        session = null;
        expect(existsSync(restoreFile)).toBe(true);
        // Both windows answered for their records before the app ended.
        const kept = JSON.parse(readFileSync(restoreFile, "utf8")) as { record: string };
        const saved = JSON.parse(kept.record) as { windows: Array<{ tabs: Array<{ path?: string }> }> };
        expect(saved.windows.map((w) => w.tabs.map((t) => t.path))).toEqual([[files.alpha, files.beta], [files.gamma]]);

        // Relaunched within ten minutes: both windows, their tabs, the active tab and the frame.
        session = await startProbed(harness, binary, home);
        await session.waitFor(loaded(2), 60_000);
        pid = hostPid(session, binary);
        const after = await tabs(session);
        expect(after.map((t) => t.path)).toEqual([files.alpha, files.beta]);
        expect(after.find((t) => t.active)?.path).toBe(activeBefore);
        expect(existsSync(restoreFile)).toBe(false);
        // The main window opens the other one once its own page runs; that window then starts a page of its own.
        const second = await shownTitled(session, pid, "gamma.html", 90_000);
        expect(geometry(session.display, second)).toEqual(frame);
        if (shots) session.screenshot(join(shots, "restored-windows.png"));
        const log = (await session.run("return window.__plovikShellProbe.log().filter((e) => e.scope === 'Restore');")).value;
        expect(log).toEqual([]);

        // Quit again, then pretend eleven minutes passed: the next start opens one plain window.
        const mainAgain = await shownTitled(session, pid, after.find((t) => t.active)!.title);
        await quitWithKeys(session, pid, mainAgain);
        session = null;
        expect(existsSync(restoreFile)).toBe(true);
        const elevenMinutesAgo = new Date(Date.now() - 11 * 60_000);
        utimesSync(restoreFile, elevenMinutesAgo, elevenMinutesAgo);
        session = await startProbed(harness, binary, home);
        pid = hostPid(session, binary);
        expect((await session.run("return await window.__plovikTabsProbe.windowRestored();")).value).toBe(true);
        expect(await tabs(session)).toEqual([]);
        expect(windowsOf(session.display, pid)).toHaveLength(1);
        expect(existsSync(restoreFile)).toBe(false);
      } finally {
        await session?.stop();
        home.remove();
      }
    } finally {
      release();
    }
  });
});
