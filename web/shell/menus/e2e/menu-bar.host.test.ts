import { describe, expect, it } from "vitest";
import { execFileSync, spawn } from "node:child_process";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { hasWmCloseTool, hostBinary as binary, hostWithDesignFolder, loadHarness, missingForHost, wmClose, type HostSession } from "../../../test-support/host";
import { twoFrameDesign } from "../../../session/canvas/e2e/two-frames";
import { lockToolServerPort } from "../../../test-support/tool-server-port";

// The GTK menu bar of the real host with real key presses and clicks (xdotool): its Control
// chords reach the page's actions, the keys a text field needs reach the field, a check mark set
// by the page stays, and Quit with only the Settings window open ends the app with 0.
const missing = missingForHost("the menu bar tests in the host window", [
  [existsSync("/usr/bin/xdotool"), "xdotool"],
  [existsSync("/usr/bin/Xvfb"), "Xvfb"],
  [hasWmCloseTool(), "the window manager's close tool (plovik_wm_close)"],
]);
const shots = process.env.PLOVIK_E2E_SHOTS;

const xdo = (display: string, ...args: string[]) =>
  execFileSync("xdotool", args, { timeout: 20_000, env: { ...process.env, DISPLAY: display } }).toString().trim();

/** The editor window: focused, and its origin on the screen. */
function editorWindow(display: string): { id: string; x: number; y: number } {
  const [id] = xdo(display, "search", "--onlyvisible", "--name", ".").split("\n");
  xdo(display, "windowfocus", "--sync", id);
  const geometry = Object.fromEntries(xdo(display, "getwindowgeometry", "--shell", id).split("\n").map((l) => l.split("=")));
  return { id, x: Number(geometry.X), y: Number(geometry.Y) };
}

const key = (session: HostSession, ...names: string[]) => {
  editorWindow(session.display);
  for (const name of names) xdo(session.display, "key", "--clearmodifiers", name);
};

const checked = (session: HostSession, id: string) =>
  session.run(`return await window.__PLOVIK_INTERNALS__.invoke("native_menu_checked", { id: ${JSON.stringify(id)} });`).then((r) => r.value);
const viewPreference = (name: string) => `return JSON.parse(localStorage.getItem("plovik:preferences:v1") ?? "{}")?.view?.${name} ?? null;`;

/**
 * Runs `open` and waits until a menu shows: a popup is a window of its own, so a window that was not shown
 * before shows. Windows are told apart by id, as a tooltip shown before may go while the popup comes.
 */
async function popupAfter(display: string, open: () => void): Promise<void> {
  const shownWindows = () => new Set(xdo(display, "search", "--onlyvisible", "--name", "").split("\n").filter(Boolean));
  const before = shownWindows();
  const popupShown = () => [...shownWindows()].some((id) => !before.has(id));
  open();
  // A loaded machine can take a while to show the popup; the wait ends as soon as it shows.
  const end = Date.now() + 30_000;
  while (!popupShown() && Date.now() < end) await new Promise((r) => setTimeout(r, 100));
  expect(popupShown()).toBe(true);
}

const HISTORY = `return window.__plovikCanvasProbe.current().session.history.steps().done.map((s) => s.label);`;

/** Two fields at the bottom of the page; the first one focused. */
const FIELDS = `
  for (const id of ["one", "two"]) {
    const field = document.createElement("input");
    field.id = id;
    field.style.cssText = "position:fixed;bottom:8px;z-index:1000;left:" + (id === "one" ? 8 : 240) + "px";
    field.addEventListener("keydown", (e) => (window.__keys ??= []).push({ field: id, key: e.key, alt: e.altKey, ctrl: e.ctrlKey }));
    document.body.append(field);
  }
  document.getElementById("one").focus();
  return document.activeElement.id;`;
const value = (id: string) => `return document.getElementById("${id}").value;`;

describe.skipIf(missing.length > 0)("the menu bar in the host window", () => {
  it("drives the page with its chords, leaves a text field its keys and keeps the page's check marks", { timeout: 240_000 }, async () => {
    const { harness, home, folder } = await hostWithDesignFolder();
    const file = join(folder, "two-frames.html");
    const original = twoFrameDesign();
    writeFileSync(file, original);
    const session = await harness.startHost({ plovik: binary, home, args: [file], env: { PLOVIK_TEST_COMMANDS: "0" } });
    try {
      await session.waitFor(`
        const probe = window.__plovikCanvasProbe;
        return !!probe && !!probe.current() && !probe.current().surface.covered.getState() && document.querySelectorAll("[data-frame-label]").length === 2;`, 90_000);

      // Ctrl+S: a change made with a bare key the page binds, then saved through the menu bar's chord.
      await session.run(`
        document.activeElement?.blur?.();
        const ctx = window.__plovikCanvasProbe.current();
        ctx.ui.setState({ selection: [ctx.session.store.document().pages[0].items[0].id] });`);
      key(session, "bracketright");
      await session.waitFor(`${HISTORY.replace("return", "const done =")} return done.includes("Change layer order");`, 20_000);
      key(session, "ctrl+s");
      const until = Date.now() + 20_000;
      while (Date.now() < until && readFileSync(file, "utf8") === original) await new Promise((r) => setTimeout(r, 100));
      expect(readFileSync(file, "utf8")).not.toBe(original);
      const steps = (await session.run(HISTORY)).value as string[];

      // Keys a text field needs are typed into it; a bare Alt opens no menu, so "n" after it is typed too.
      expect((await session.run(FIELDS)).value).toBe("one");
      key(session, "n", "bracketright");
      await session.waitFor(`return document.getElementById("one").value === "n]";`, 20_000);
      key(session, "BackSpace", "alt+a", "Alt_L", "n");
      await session.waitFor(`return document.getElementById("one").value.length >= 2 && window.__keys.some((k) => k.key === "n" && window.__keys.indexOf(k) > 3);`, 20_000);
      const keys = (await session.run(`return window.__keys;`)).value as Array<{ key: string; alt: boolean }>;
      expect(keys.some((k) => k.key.toLowerCase() === "a" && k.alt)).toBe(true);
      expect((await session.run(value("one"))).value).toBe("nn");
      expect((await session.run(`return document.activeElement.id;`)).value).toBe("one");
      // None of them reached a design command.
      expect((await session.run(HISTORY)).value).toEqual(steps);

      // Ctrl+A, Ctrl+C, Ctrl+V and Ctrl+Z come through the menu bar and act on the focused field.
      key(session, "ctrl+a", "ctrl+c");
      await session.run(`document.getElementById("two").focus();`);
      await session.waitFor(`return (await window.__PLOVIK_INTERNALS__.invoke("plugin:clipboard-manager|read_text", {})) === "nn";`, 15_000);
      key(session, "ctrl+v");
      await session.waitFor(`return document.getElementById("two").value === "nn";`, 20_000);
      key(session, "ctrl+z");
      await session.waitFor(`return document.getElementById("two").value === "";`, 20_000);
      expect((await session.run(HISTORY)).value).toEqual(steps);

      // A right click in a field opens the host's text menu (WebKit's own never shows); its Select All acts on the field.
      await session.run(`const f = document.getElementById("one"); f.focus(); f.setSelectionRange(1, 1);`);
      const at = editorWindow(session.display);
      const geometry = Object.fromEntries(xdo(session.display, "getwindowgeometry", "--shell", at.id).split("\n").map((l) => l.split("=")));
      const box = (await session.run(`const r = document.getElementById("one").getBoundingClientRect(); return { x: r.left + 20, fromBottom: innerHeight - (r.top + r.height / 2) };`)).value as { x: number; fromBottom: number };
      const click = { x: at.x + Math.round(box.x), y: at.y + Number(geometry.HEIGHT) - Math.round(box.fromBottom) };
      await popupAfter(session.display, () => xdo(session.display, "mousemove", String(click.x), String(click.y), "click", "3"));
      if (shots) session.screenshot(join(shots, "menu-bar-text-menu.png"));
      // Cut, Copy, Paste, Select All: the fourth row, below the pointer.
      xdo(session.display, "mousemove", String(click.x + 30), String(click.y + 91), "click", "1");
      await session.waitFor(`const f = document.getElementById("one"); return f.selectionStart === 0 && f.selectionEnd === 2;`, 20_000);
      await session.run(`document.activeElement.blur();`);

      // Ctrl+Shift+4 toggles Layout Grids: the page's preference and the bar's check mark together.
      const grids = await checked(session, "layout-grids");
      // Nothing is stored until a preference first changes; then it is the default the page sent.
      expect([null, grids]).toContain((await session.run(viewPreference("layoutGrids"))).value);
      key(session, "ctrl+shift+4");
      await session.waitFor(`${viewPreference("layoutGrids").replace("return", "const now =")} return now === ${!grids};`, 20_000);
      expect(await checked(session, "layout-grids")).toBe(!grids);

      // Pixel Preview chosen with the pointer in the open View menu: the mark follows the page and stays.
      const pixel = await checked(session, "pixel-preview");
      const win = editorWindow(session.display);
      await popupAfter(session.display, () => xdo(session.display, "mousemove", String(win.x + 160), String(win.y + 12), "click", "1"));
      if (shots) session.screenshot(join(shots, "menu-bar-view-open.png"));
      const shot = session.screenshot(join(home.root, "view-menu.png"));
      expect(existsSync(shot)).toBe(true);
      xdo(session.display, "mousemove", String(win.x + 208), String(win.y + 188), "click", "1");
      await session.waitFor(`${viewPreference("pixelPreview").replace("return", "const now =")} return now === ${!pixel};`, 20_000);
      // A round trip later (the page's own sync on focus) it is still what the page set.
      editorWindow(session.display);
      await session.run(`return await window.__PLOVIK_INTERNALS__.invoke("set_native_menu_text", { items: {} });`);
      expect(await checked(session, "pixel-preview")).toBe(!pixel);
      expect((await session.run(viewPreference("pixelPreview"))).value).toBe(!pixel);
    } finally {
      await session.stop();
      home.remove();
    }
  });

  it("Ctrl+Q with only the Settings window open ends the app with 0", { timeout: 360_000 }, async () => {
    // Started without browser automation, the window runs the tool server on its fixed port: the
    // port's lock keeps the tool server tests off it meanwhile.
    const release = await lockToolServerPort();
    try {
      const harness = await loadHarness();
      const home = harness.makeHome();
      const xvfb = spawn("/usr/bin/Xvfb", ["-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"], { stdio: ["ignore", "ignore", "ignore", "pipe"] });
      const display = await new Promise<string>((resolve, reject) => {
        let text = "";
        xvfb.stdio[3]!.on("data", (chunk: Buffer) => {
          text += chunk.toString();
          if (text.includes("\n")) resolve(`:${text.trim()}`);
        });
        xvfb.on("exit", (code) => reject(new Error(`Xvfb ended with ${code}`)));
      });
      const host = spawn(binary, [], {
        env: { ...process.env, ...home.env, DISPLAY: display, PLOVIK_TEST_SESSION: "1", PLOVIK_SENTRY_DISABLED: "1" },
        stdio: ["ignore", "inherit", "inherit"],
      });
      const exited = new Promise<number | null>((resolve) => host.on("exit", (code) => resolve(code)));
      const shown = (name: string) => {
        try {
          return xdo(display, "search", "--onlyvisible", "--name", name).split("\n").filter(Boolean);
        } catch {
          return [];
        }
      };
      const waitUntil = async (what: string, ok: () => boolean, ms = 60_000) => {
        const end = Date.now() + ms;
        while (!ok()) {
          if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
          await new Promise((r) => setTimeout(r, 200));
        }
      };
      try {
        await waitUntil("the editor window", () => shown("^Plovik").length > 0, 90_000);
        const [editor] = shown("^Plovik");
        // Ctrl+, opens Settings through the page, as the menu's Settings… does.
        await waitUntil("the Settings window", () => {
          if (shown("^General$").length > 0) return true;
          xdo(display, "windowfocus", "--sync", editor);
          xdo(display, "key", "--clearmodifiers", "ctrl+comma");
          return false;
        });
        wmClose(display, editor);
        await waitUntil("the editor window to close", () => !shown("^Plovik").includes(editor));
        const [settings] = shown("^General$");
        xdo(display, "windowfocus", "--sync", settings);
        xdo(display, "key", "--clearmodifiers", "ctrl+q");
        const code = await Promise.race([exited, new Promise<string>((r) => setTimeout(() => r("still running"), 120_000))]);
        expect(code).toBe(0);
      } finally {
        if (host.exitCode === null) {
          // Its companion processes first, so that none is left holding the port.
          try {
            execFileSync("pkill", ["-KILL", "-P", String(host.pid)]);
          } catch {
            // None was running.
          }
          host.kill("SIGKILL");
          await exited;
        }
        xvfb.kill();
        home.remove();
      }
    } finally {
      release();
    }
  });
});
