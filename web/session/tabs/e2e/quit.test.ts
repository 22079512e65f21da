// Closing and quitting the real host window with unsaved designs, as a person does: a design picked
// in the real file chooser, edited, and the window closed at once through the window manager's close
// message, or the app ended by a termination signal. Nothing is lost, and a relaunch shows it.

import { describe, expect, it } from "vitest";
import { execFileSync } from "node:child_process";
import { existsSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { hasWmCloseTool, hostBinary as binary, hostWithDesignFolder, missingForHost, pressIn, until, visibleWindows, windowsOf, wmClose, type HostSession } from "../../../test-support/host";
import { clickButton, designPage, designSource, hostPid, pageShot, probe, processGone, startProbed, tabs } from "../../../document/recovery/e2e/host-kit";

const missing = missingForHost("the close and quit tests in the host window", [
  [existsSync("/usr/bin/xdotool"), "xdotool"],
  [hasWmCloseTool(), "the window manager's close tool (plovik_wm_close)"],
]);

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const shots = process.env.PLOVIK_E2E_SHOTS;

const xdotool = (display: string, args: string[]) => execFileSync("xdotool", args, { timeout: 20_000, env: { ...process.env, DISPLAY: display } }).toString().trim();

/**
 * Answers the file chooser titled "Open" with a path typed into its location field, as a person
 * does. Return goes only to that chooser while it has the focus: a Return that lands after the
 * chooser closed would reach the Home screen, whose focused "Open local file" button would open a
 * second chooser. A chooser still looking the typed folder up may need Return once more; one that
 * lost typed keys under load gets the path again.
 */
async function chooseInDialog(display: string, path: string): Promise<void> {
  // A chooser is found once it shows: one found while it is being mapped cannot take keys yet.
  let found = "";
  await until("the Open chooser to show", () => Boolean((found = visibleWindows(display, "Open")[0] ?? "")));
  const shown = () => visibleWindows(display, "Open").includes(found);
  const focused = () => {
    try {
      xdotool(display, ["windowfocus", "--sync", found]);
      return xdotool(display, ["getwindowfocus"]) === found;
    } catch {
      return false;
    }
  };
  for (let round = 0; round < 5 && shown(); round++) {
    if (!focused()) continue;
    xdotool(display, ["key", "--clearmodifiers", "ctrl+l"]);
    xdotool(display, ["type", "--delay", "5", path]);
    // Keys typed while the location field was still opening can be lost (its leading "/" most often):
    // the field, open by now, gets the whole path once more.
    xdotool(display, ["key", "--clearmodifiers", "ctrl+a"]);
    xdotool(display, ["type", "--delay", "5", path]);
    for (let press = 0; press < 3 && shown(); press++) {
      if (!focused()) break;
      xdotool(display, ["key", "--clearmodifiers", "Return"]);
      const end = Date.now() + 5_000;
      while (Date.now() < end && shown()) await sleep(100);
    }
  }
  expect(visibleWindows(display, "Open")).toEqual([]);
}

function windowShown(display: string, title: string): boolean {
  return visibleWindows(display, title).length > 0;
}

/** The host's editor window, as the window manager sees it. */
function mainWindow(session: HostSession, pid: number): string {
  const shown = windowsOf(session.display, pid);
  if (shown.length !== 1) throw new Error(`expected one shown window of the host, found ${shown.length}`);
  return shown[0];
}

async function setAutosave(session: HostSession, on: boolean): Promise<void> {
  await session.run(`window.__plovikTabsProbe.setAutosave(${on});`);
  expect((await session.run("return window.__plovikTabsProbe.autosave();")).value).toBe(on);
}

/** Ends what is left of a session whose host is gone. */
async function ended(session: HostSession, pid: number): Promise<void> {
  await until("the host to end", () => processGone(pid));
  await session.stop().catch(() => undefined);
}

/** The child processes of `pid` whose command name is `name`. */
function childrenNamed(pid: number, name: string): number[] {
  return readdirSync("/proc").flatMap((entry) => {
    if (!/^\d+$/.test(entry)) return [];
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const close = stat.lastIndexOf(")");
      const ppid = Number(stat.slice(close + 2).split(" ")[1]);
      return ppid === pid && stat.slice(stat.indexOf("(") + 1, close) === name.slice(0, 15) ? [Number(entry)] : [];
    } catch {
      return [];
    }
  });
}

const texts = (session: HostSession, tab: string) => probe<string[]>(session, "texts(args[0])", tab);

describe.skipIf(missing.length > 0)("closing and quitting the host window", () => {
  it("a design picked in the file chooser, edited and closed at once by the window manager with autosave on is saved; after a restart it opens again, a file never picked does not, and the reason shows", { timeout: 300_000 }, async () => {
    const { harness, home, folder } = await hostWithDesignFolder();
    const shop = join(folder, "shop.html");
    const never = join(folder, "never.html");
    writeFileSync(shop, designPage(designSource("Shop", ["Opening hours"]), "Shop"));
    writeFileSync(never, designPage(designSource("Never", ["Not picked"]), "Never"));
    let session: HostSession | null = await startProbed(harness, binary, home);
    try {
      await setAutosave(session, true);
      // GTK's own pop-ups and dialogs, the file chooser below among them, take the app's dark look.
      expect((await session.run("return await window.__plovikShellProbe.invokeHost('plugin:window|theme', { label: 'main' });")).value).toEqual({ value: "dark" });
      await clickButton(session, "//main", "Open local file");
      if (shots) {
        await until("the file chooser", () => windowShown(session!.display, "Open"));
        session.screenshot(join(shots, "quit-file-chooser.png"));
      }
      await chooseInDialog(session.display, shop);
      await session.waitFor(`return window.__plovikTabsProbe.tabs().some((t) => t.path === ${JSON.stringify(shop)});`, 60_000);
      const [tab] = await tabs(session);
      const pid = hostPid(session, binary);
      const window = mainWindow(session, pid);
      expect(await probe(session, "setText(args[0], args[1], args[2])", tab.id, "Opening hours", "Open every day")).toBe(true);
      // At once: well before the autosave would have run.
      wmClose(session.display, window);
      await ended(session, pid);
      session = null;
      expect(readFileSync(shop, "utf8")).toContain("Open every day");

      // The picked design opens again after the restart; a file the user never chose stays out of reach.
      session = await startProbed(harness, binary, home);
      await session.run("window.__opened = window.__plovikTabsProbe.openFile(args[0]); return null;", shop);
      await session.waitFor(`return window.__plovikTabsProbe.tabs().some((t) => t.path === ${JSON.stringify(shop)} && !t.dirty);`, 60_000);
      const [again] = await tabs(session);
      await session.waitFor(`return window.__plovikRecoveryProbe.texts(${JSON.stringify(again.id)}).includes("Open every day");`, 30_000);
      // The text read, granted for the app's own files, reaches the picked design and no other.
      const readText = (path: string) => session!.run("return await window.__plovikShellProbe.invokeHost('plugin:fs|read_text_file', { path: args[0] });", path).then((r) => r.value as { value?: unknown; rejected?: unknown });
      expect((await readText(shop)).value).toContain("Open every day");
      expect((await readText(never)).rejected).toBe(`${never} is outside the allowed folders.`);

      // A design that cannot be opened says why on screen, not only in the copied text.
      const gone = join(folder, "gone.html");
      await session.run("window.__plovikTabsProbe.openFile(args[0]).catch(() => null); return null;", gone);
      const toast = "return [...document.querySelectorAll('[data-toast-id]')].map((t) => t.textContent).join('\\n');";
      await session.waitFor(`return (() => { ${toast} })().includes("Could not open the design");`, 30_000);
      expect((await session.run(toast)).value).toMatch(new RegExp(`Could not open the design.*${gone.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}.*No such file`));
      expect((await tabs(session)).map((t) => t.path)).toEqual([shop]);
      if (shots) await pageShot(session, join(shots, "quit-refused-file.png"));
    } finally {
      await session?.stop();
      home.remove();
    }
  });

  it("with autosave off the close asks: Cancel keeps the window and the edit, Save writes the file and closes; a termination signal then leaves the unsaved edit for the next start", { timeout: 300_000 }, async () => {
    const { harness, home, folder } = await hostWithDesignFolder();
    const shop = join(folder, "shop.html");
    const original = designPage(designSource("Shop", ["Opening hours", "Find us"]), "Shop");
    writeFileSync(shop, original);
    let session: HostSession | null = await startProbed(harness, binary, home, [shop]);
    const prompt = "Do you want to save the changes you made to “shop.html”?";
    try {
      await session.waitFor("return window.__plovikTabsProbe.tabs().length === 1;", 60_000);
      const [tab] = await tabs(session);
      let pid = hostPid(session, binary);
      const window = mainWindow(session, pid);
      expect(await probe(session, "setText(args[0], args[1], args[2])", tab.id, "Opening hours", "Open every day")).toBe(true);
      wmClose(session.display, window);
      await until("the save prompt", () => windowShown(session!.display, prompt));
      if (shots) session.screenshot(join(shots, "quit-save-prompt.png"));
      await pressIn(session.display, prompt, "Escape");
      await until("the prompt to go", () => !windowShown(session!.display, prompt));
      // Cancelled: the window, its tab and the edit stay; nothing was written.
      expect(processGone(pid)).toBe(false);
      expect(windowsOf(session.display, pid)).toEqual([window]);
      expect((await tabs(session))[0]).toMatchObject({ id: tab.id, dirty: true });
      expect(readFileSync(shop, "utf8")).toBe(original);

      wmClose(session.display, window);
      // The prompt's default button is Save.
      await pressIn(session.display, prompt, "Return");
      await ended(session, pid);
      session = null;
      expect(readFileSync(shop, "utf8")).toContain("Open every day");

      // Relaunched, nothing was lost; an unsaved edit then ended by a termination signal is kept for recovery.
      session = await startProbed(harness, binary, home, [shop]);
      await session.waitFor("return window.__plovikTabsProbe.tabs().length === 1;", 60_000);
      const [relaunched] = await tabs(session);
      await session.waitFor(`return window.__plovikRecoveryProbe.texts(${JSON.stringify(relaunched.id)}).includes("Open every day");`, 30_000);
      const saved = readFileSync(shop, "utf8");
      pid = hostPid(session, binary);
      expect(await probe(session, "setText(args[0], args[1], args[2])", relaunched.id, "Find us", "Find us downtown")).toBe(true);
      process.kill(pid, "SIGTERM");
      await ended(session, pid);
      session = null;
      expect(readFileSync(shop, "utf8")).toBe(saved);

      session = await startProbed(harness, binary, home);
      const offer = "Plovik closed before “shop.html” was saved. Open the recovered version?";
      await session.waitFor(`return document.querySelector('section[aria-label="Recovered designs"]')?.textContent.includes(${JSON.stringify(offer)}) ?? false;`, 60_000);
      if (shots) await pageShot(session, join(shots, "quit-sigterm-offer.png"));
      await clickButton(session, `//section[@aria-label="Recovered designs"]`, "Open");
      await session.waitFor("return window.__plovikTabsProbe.tabs().length === 1;", 60_000);
      const [recovered] = await tabs(session);
      await session.waitFor(`return window.__plovikRecoveryProbe.texts(${JSON.stringify(recovered.id)}).includes("Find us downtown");`, 30_000);
      expect(await texts(session, recovered.id)).toContain("Open every day");
    } finally {
      await session?.stop();
      home.remove();
    }
  });

  it("a termination signal right after an edit with autosave on saves the design before the app ends", { timeout: 180_000 }, async () => {
    const { harness, home, folder } = await hostWithDesignFolder();
    const shop = join(folder, "shop.html");
    writeFileSync(shop, designPage(designSource("Shop", ["Opening hours"]), "Shop"));
    let session: HostSession | null = await startProbed(harness, binary, home, [shop]);
    try {
      await setAutosave(session, true);
      await session.waitFor("return window.__plovikTabsProbe.tabs().length === 1;", 60_000);
      const [tab] = await tabs(session);
      const pid = hostPid(session, binary);
      expect(await probe(session, "setText(args[0], args[1], args[2])", tab.id, "Opening hours", "Open every day")).toBe(true);
      process.kill(pid, "SIGTERM");
      await ended(session, pid);
      session = null;
      expect(readFileSync(shop, "utf8")).toContain("Open every day");
    } finally {
      await session?.stop();
      home.remove();
    }
  });

  // The close can reach the host before or after it learns that the page died: both must end it.
  it.each([
    ["once the page is gone", true],
    ["while the page is dying", false],
  ])("a window whose page died closes when asked %s, without waiting for an answer that cannot come", { timeout: 180_000 }, async (_, waitForDeath) => {
    const { harness, home } = await hostWithDesignFolder();
    const session = await startProbed(harness, binary, home);
    try {
      const pid = hostPid(session, binary);
      const window = mainWindow(session, pid);
      const pages = childrenNamed(pid, "WebKitWebProcess");
      expect(pages.length).toBeGreaterThan(0);
      for (const page of pages) process.kill(page, "SIGKILL");
      if (waitForDeath) await until("the pages to die", () => pages.every(processGone));
      wmClose(session.display, window);
      await ended(session, pid);
    } finally {
      await session.stop().catch(() => undefined);
      home.remove();
    }
  });
});

