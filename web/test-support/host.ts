import { execFileSync, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";

// What a page test in the real host window needs: the built host (PLOVIK_BINARY, else plovik in the
// build folder named by BUILD, "build" by default), the WebDriver harness, the driver and a display.
const repo = resolve(__dirname, "../..");
export const hostBinary = process.env.PLOVIK_BINARY ?? resolve(repo, process.env.BUILD ?? "build", "plovik");
// The same host with the bridge's test commands (test_echo, test_emit …), which build/plovik never has.
export const testHostBinary = process.env.PLOVIK_TEST_BINARY ?? resolve(repo, process.env.BUILD ?? "build", "plovik-test-host");
const harnessPath = resolve(repo, "src/framework/e2e/harness.mjs");
const driver = process.env.WEBKIT_WEBDRIVER ?? "/usr/bin/WebKitWebDriver";

export type HostSession = {
  run(body: string, ...args: unknown[]): Promise<{ value?: unknown; rejected?: unknown }>;
  waitFor(body: string, ms?: number): Promise<unknown>;
  title(): Promise<string>;
  stop(): Promise<void>;
  /** The X display the session's host runs on: each session has one of its own. */
  display: string;
  /** A screenshot of the session's display as a PNG file; answers the file. */
  screenshot(file: string): string;
};

export type HostHarness = {
  makeHome(): { root: string; remove(): void; env: Record<string, string> };
  startHost(o: { plovik: string; home: unknown; args?: string[]; env?: Record<string, string>; output?: (line: string) => void }): Promise<HostSession>;
  /** The mean colour (0–255) of a region of a PNG file. */
  meanColour(file: string, region: { x: number; y: number; width: number; height: number }): { r: number; g: number; b: number };
};

/** Names what is missing for `suite` (extra needs as [present, what] pairs), warning once; empty when all is there. */
export function missingForHost(suite: string, extra: Array<[boolean, string]> = [], binary = hostBinary): string[] {
  const missing = (
    [
      [existsSync(binary), `the built host ${binary}`],
      [existsSync(harnessPath), "the host test harness"],
      [existsSync(driver), driver],
      ...extra,
      [Boolean(process.env.DISPLAY), "a display (DISPLAY)"],
    ] as Array<[boolean, string]>
  )
    .filter(([ok]) => !ok)
    .map(([, what]) => what);
  if (missing.length > 0) console.warn(`Skipping ${suite}: missing ${missing.join(", ")}.`);
  return missing;
}

export async function loadHarness(): Promise<HostHarness> {
  return (await import(harnessPath)) as HostHarness;
}

/** The harness and a throwaway home holding an empty "designs" folder, for a test in the host window. */
export async function hostWithDesignFolder(): Promise<{ harness: HostHarness; home: ReturnType<HostHarness["makeHome"]>; folder: string }> {
  const harness = await loadHarness();
  const home = harness.makeHome();
  const folder = join(home.root, "designs");
  mkdirSync(folder);
  return { harness, home, folder };
}

/**
 * The host started, with the test commands off, on one design written into a throwaway home's
 * "designs" folder, once its tab shows `frames` frames on an uncovered canvas.
 */
export async function hostOnDesign(
  name: string, text: string, frames: number,
): Promise<{ session: HostSession; file: string; home: ReturnType<HostHarness["makeHome"]> }> {
  const { harness, home, folder } = await hostWithDesignFolder();
  const file = join(folder, name);
  writeFileSync(file, text);
  const session = await harness.startHost({ plovik: hostBinary, home, args: [file], env: { PLOVIK_TEST_COMMANDS: "0" } });
  try {
    await session.waitFor(`
      const probe = window.__plovikCanvasProbe;
      return !!probe && !!probe.current() && !probe.current().surface.covered.getState() && document.querySelectorAll("[data-frame-label]").length === ${frames};`, 90_000);
  } catch (error) {
    // What the window showed instead, so that a failure says where the start stopped.
    const seen = await session.run(`
      const probe = window.__plovikCanvasProbe;
      const ctx = probe && probe.current();
      return { href: location.href, title: document.title, probe: !!probe, tab: !!ctx, covered: ctx ? ctx.surface.covered.getState() : null,
        frames: document.querySelectorAll("[data-frame-label]").length, shown: document.body.innerText.slice(0, 400) };`).catch((e) => ({ rejected: String(e) }));
    await session.stop();
    home.remove();
    throw new Error(`${error instanceof Error ? error.message : String(error)}\nthe window: ${JSON.stringify(seen)}`);
  }
  return { session, file, home };
}

const wmCloseTool = resolve(repo, process.env.BUILD ?? "build", "plovik_wm_close");
export const hasWmCloseTool = () => existsSync(wmCloseTool);

/** The shown top-level windows of a process on `display`, as X window ids (xdotool). */
export function windowsOf(display: string, pid: number): string[] {
  const out = spawnSync("xdotool", ["search", "--onlyvisible", "--pid", String(pid)], { env: { ...process.env, DISPLAY: display }, timeout: 10_000 });
  return out.stdout.toString().trim().split("\n").filter(Boolean);
}

/** Sends the window manager's close message (WM_DELETE_WINDOW) to the X window `id` on `display`. */
export function wmClose(display: string, id: string): void {
  execFileSync(wmCloseTool, [id], { env: { ...process.env, DISPLAY: display }, timeout: 10_000 });
}

/** Runs xdotool against the X display `display`; answers its output. */
export function xdotool(display: string, ...args: string[]): string {
  return execFileSync("xdotool", args, { timeout: 10_000, env: { ...process.env, DISPLAY: display } }).toString().trim();
}

/** Where client point (0, 0) of the page lies on the screen: the pointer moved there once tells. */
export async function clientOrigin(session: HostSession): Promise<{ x: number; y: number }> {
  await session.run(`window.__lastPointer = null; window.addEventListener("pointermove", (e) => (window.__lastPointer = { x: e.clientX, y: e.clientY, sx: e.screenX, sy: e.screenY }), true); return null;`);
  const [win] = xdotool(session.display, "search", "--onlyvisible", "--name", ".").split("\n");
  const geometry = xdotool(session.display, "getwindowgeometry", "--shell", win);
  const read = (name: string) => Number(new RegExp(`${name}=(\\d+)`).exec(geometry)![1]);
  // Low in the middle of the window: over the canvas, clear of the editor's rail and panels, whose
  // tooltips would otherwise show and could lie over what the test presses next.
  const x = read("X") + Math.round(read("WIDTH") / 2);
  const y = read("Y") + Math.round((read("HEIGHT") * 4) / 5);
  xdotool(session.display, "mousemove", String(x), String(y));
  xdotool(session.display, "mousemove", String(x + 1), String(y + 1));
  const seen = (await session.waitFor("return window.__lastPointer;", 10_000)) as { x: number; y: number };
  return { x: x + 1 - seen.x, y: y + 1 - seen.y };
}

/** Polls `ok` until it holds or `ms` pass; answers whether it held. */
export async function waitUntil(ok: () => boolean, ms: number): Promise<boolean> {
  const until = Date.now() + ms;
  while (Date.now() < until) {
    if (ok()) return true;
    await new Promise((r) => setTimeout(r, 100));
  }
  return ok();
}

/** An xdotool name pattern matching exactly `title`. */
export const titled = (title: string) => `^${title.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}$`;

/** The ids of the shown windows titled `title` on `display`. */
export function visibleWindows(display: string, title: string): string[] {
  try {
    return xdotool(display, "search", "--onlyvisible", "--name", titled(title)).split("\n").filter(Boolean);
  } catch {
    return [];
  }
}

/**
 * Waits for a shown window titled `title` on `display`, focuses it and presses `keys` in turn. A
 * window found while it is still being mapped, or one going away, cannot take the focus, so the
 * focus is tried again until a shown one takes it.
 */
export async function pressIn(display: string, title: string, ...keys: string[]): Promise<void> {
  await until(`a shown window titled ${title} to take the focus`, () => {
    const [found] = visibleWindows(display, title);
    if (!found) return false;
    try {
      xdotool(display, "windowfocus", "--sync", found);
      return true;
    } catch {
      return false;
    }
  });
  for (const key of keys) xdotool(display, "key", "--clearmodifiers", key);
}

/** Waits, bounded, until `check` holds. */
export async function until(what: string, check: () => boolean | Promise<boolean>, ms = 30_000): Promise<void> {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (await check()) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`waited for ${what}`);
}
