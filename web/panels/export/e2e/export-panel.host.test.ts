// The Export panel in the real host window, as a person uses it: a half-transparent rounded frame
// selected, its format and scale picked from the GTK popups, the export pressed and the GTK save
// dialog answered with a typed path (xdotool). The written files keep the frame's size and its
// transparent corner (white under JPEG); "Show in Finder" on the notice, the share_files command
// and the File menu's Share action reach a stand-in file manager on a session bus of the test's own.

import { describe, expect, it } from "vitest";
import { execFile, execFileSync, spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { writeDesign } from "../../../document/page";
import { clientOrigin, hostBinary as binary, hostWithDesignFolder, missingForHost, until, visibleWindows, xdotool, type HostSession } from "../../../test-support/host";
import { fidelityDocument } from "../../../render/e2e/fidelity-frames";
import { hostPid } from "../../../document/recovery/e2e/host-kit";

const PYTHON = "/usr/bin/python3";
const hasGio = () => existsSync(PYTHON) && spawnOk(PYTHON, ["-c", "import gi; gi.require_version('Gio', '2.0'); from gi.repository import Gio"]);
function spawnOk(command: string, args: string[]): boolean {
  try {
    execFileSync(command, args, { stdio: "ignore", timeout: 20_000 });
    return true;
  } catch {
    return false;
  }
}

const missing = missingForHost("the Export panel tests in the host window", [
  [existsSync("/usr/bin/xdotool"), "xdotool"],
  [existsSync("/usr/bin/convert"), "ImageMagick (convert)"],
  [existsSync("/usr/bin/dbus-daemon"), "dbus-daemon"],
  [hasGio(), "python3 with GObject introspection (python3-gi)"],
]);
const shots = process.env.PLOVIK_E2E_SHOTS;
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

// A file manager that answers ShowItems and ShowFolders, writing each call as one JSON line.
const STAND_IN = `
import json, sys
from gi.repository import Gio, GLib
log = sys.argv[1]
XML = """<node><interface name='org.freedesktop.FileManager1'>
<method name='ShowItems'><arg type='as' direction='in'/><arg type='s' direction='in'/></method>
<method name='ShowFolders'><arg type='as' direction='in'/><arg type='s' direction='in'/></method>
</interface></node>"""
def call(conn, sender, path, iface, method, params, invocation):
    with open(log, "a") as f:
        f.write(json.dumps({"method": method, "uris": params.unpack()[0]}) + "\\n")
    invocation.return_value(None)
def acquired(conn, name):
    print("ready", flush=True)
def bus(conn, name):
    conn.register_object("/org/freedesktop/FileManager1", Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0], call, None, None)
Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.FileManager1", Gio.BusNameOwnerFlags.NONE, bus, acquired, lambda c, n: sys.exit(3))
GLib.MainLoop().run()
`;

/** A session bus of the test's own with the stand-in file manager on it; answers the bus address and a stop. */
async function fileManagerBus(folder: string): Promise<{ address: string; calls: () => Array<{ method: string; uris: string[] }>; stop: () => void }> {
  const daemon = spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"], { stdio: ["ignore", "pipe", "inherit"] });
  let address = "";
  daemon.stdout!.on("data", (chunk: Buffer) => (address += chunk.toString()));
  const children: ChildProcess[] = [daemon];
  const stop = () => {
    for (const child of children.reverse()) if (child.exitCode === null) child.kill();
  };
  try {
    await until("the session bus", () => address.includes("\n"), 60_000);
    address = address.trim();
    const log = join(folder, "file-manager.jsonl");
    writeFileSync(log, "");
    const script = join(folder, "file-manager.py");
    writeFileSync(script, STAND_IN);
    const manager = spawn(PYTHON, [script, log], { stdio: ["ignore", "pipe", "inherit"], env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: address } });
    children.push(manager);
    let said = "";
    manager.stdout!.on("data", (chunk: Buffer) => (said += chunk.toString()));
    await until("the stand-in file manager", () => said.includes("ready") || manager.exitCode !== null, 60_000);
    expect(said).toContain("ready");
    const calls = () => readFileSync(log, "utf8").split("\n").filter(Boolean).map((line) => JSON.parse(line));
    return { address, calls, stop };
  } catch (e) {
    stop();
    throw e;
  }
}

/**
 * Activates the application action `name` of the host process `pid`, as its menu bar does: the host
 * exports its actions on the session bus (org.gtk.Actions) at its application's object path. The
 * host holds more than one connection and not each of them answers calls, so every one is asked at
 * once and the first that lists the action is taken.
 */
async function activateAppAction(address: string, pid: number, name: string): Promise<void> {
  const env = { ...process.env, DBUS_SESSION_BUS_ADDRESS: address };
  const gdbus = (...args: string[]) => execFileSync("gdbus", ["call", "--session", ...args], { env, timeout: 90_000, stdio: ["ignore", "pipe", "pipe"] }).toString();
  const bus = ["-d", "org.freedesktop.DBus", "-o", "/org/freedesktop/DBus", "-m"];
  const names = [...gdbus(...bus, "org.freedesktop.DBus.ListNames").matchAll(/'(:[^']+)'/g)].map((m) => m[1]);
  // The list names the asking gdbus too, gone by now.
  const pidOf = (peer: string) => {
    try {
      return gdbus(...bus, "org.freedesktop.DBus.GetConnectionUnixProcessID", peer).trim();
    } catch {
      return "";
    }
  };
  const mine = names.filter((peer) => pidOf(peer) === `(uint32 ${pid},)`);
  const host = await new Promise<string>((resolve, reject) => {
    let left = mine.length;
    if (left === 0) reject(new Error(`the host ${pid} has no connection on the bus`));
    for (const peer of mine) {
      execFile("gdbus", ["call", "--session", "-d", peer, "-o", "/com/plovik/desktop", "--timeout", "90", "-m", "org.gtk.Actions.List"], { env, timeout: 100_000 }, (failed, out) => {
        if (!failed && out.includes(`'${name}'`)) resolve(peer);
        else if (--left === 0) reject(new Error(`no connection of the host ${pid} lists the action ${name}`));
      });
    }
  });
  gdbus("-d", host, "-o", "/com/plovik/desktop", "-m", "org.gtk.Actions.Activate", name, "[]", "{}");
}

function pixel(file: string, x: number, y: number): number[] {
  const fx = (c: string) => `%[fx:int(255*p{${x},${y}}.${c}+.5)]`;
  return execFileSync("convert", [file, "-format", `${fx("r")} ${fx("g")} ${fx("b")} ${fx("a")}`, "info:"]).toString().trim().split(/\s+/).map(Number);
}
const size = (file: string) => execFileSync("identify", ["-format", "%m %w %h", file]).toString().trim();

type Request = (method: string, path: string, body?: unknown) => Promise<Record<string, string>>;
const request = (session: HostSession): Request => (session as unknown as { request: Request }).request.bind(session);

/**
 * Clicks through WebDriver the element an XPath names, as soon as it is there and enabled: the
 * script that finds it hands it over, so that a notice shown for a few seconds is pressed while shown.
 */
async function clickXPath(session: HostSession, xpath: string): Promise<void> {
  const found = (await session.waitFor(`
    const e = document.evaluate(${JSON.stringify(xpath)}, document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
    if (!e || e.disabled) return null;
    e.scrollIntoView({ block: "center" });
    return e;`, 60_000)) as Record<string, string>;
  await request(session)("POST", `/element/${Object.values(found)[0]}/click`, {});
}

/** The ids of the shown windows of the display. */
const shownWindows = (display: string) => new Set(xdotool(display, "search", "--onlyvisible", "--name", "").split("\n").filter(Boolean));

/**
 * Picks the `nth` item (1 first) of the panel's popup menu `label` with the real pointer and
 * keyboard: a press on the button opens the GTK popup, a window of its own; Down moves onto the
 * items in turn and Return takes one. The button's text then names the choice.
 */
async function choose(session: HostSession, origin: { x: number; y: number }, label: string, nth: number, shows: string): Promise<void> {
  const at = (await session.waitFor(`
    const b = [...document.querySelectorAll('button[aria-label=${JSON.stringify(label)}]')].at(-1);
    if (!b) return null;
    b.scrollIntoView({ block: "center" });
    const r = b.getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };`, 60_000)) as { x: number; y: number };
  const before = shownWindows(session.display);
  xdotool(session.display, "mousemove", String(Math.round(origin.x + at.x)), String(Math.round(origin.y + at.y)));
  xdotool(session.display, "click", "1");
  await until(`the popup of ${label}`, () => [...shownWindows(session.display)].some((id) => !before.has(id)), 60_000);
  if (shots) session.screenshot(join(shots, `export-panel-host-${label.replace(/\W+/g, "-")}-menu.png`));
  for (let i = 0; i < nth; i++) xdotool(session.display, "key", "Down");
  xdotool(session.display, "key", "Return");
  await session.waitFor(`
    const b = [...document.querySelectorAll('button[aria-label=${JSON.stringify(label)}]')].at(-1);
    return b && b.textContent.replace("▾", "").trim() === ${JSON.stringify(shows)} ? true : null;`, 60_000);
}

/**
 * Answers the GTK save dialog with `path` typed into its name field, which holds the suggested name
 * selected: the whole path replaces it. Keys typed while the dialog was still coming up can be lost,
 * so the path is typed again over a selection of all; a dialog still there gets Return once more.
 */
async function saveInDialog(session: HostSession, path: string, shot?: string): Promise<void> {
  const display = session.display;
  await until("the save dialog", () => visibleWindows(display, "Save").length > 0, 90_000);
  const [found] = visibleWindows(display, "Save");
  if (shot) session.screenshot(shot);
  const focused = () => {
    try {
      xdotool(display, "windowfocus", "--sync", found);
      return xdotool(display, "getwindowfocus") === found;
    } catch {
      return false;
    }
  };
  for (let round = 0; round < 5 && visibleWindows(display, "Save").includes(found); round++) {
    if (!focused()) {
      await sleep(200);
      continue;
    }
    for (let typed = 0; typed < 2; typed++) {
      xdotool(display, "key", "--clearmodifiers", "ctrl+a");
      xdotool(display, "type", "--delay", "5", path);
    }
    for (let press = 0; press < 3 && visibleWindows(display, "Save").includes(found); press++) {
      if (!focused()) break;
      xdotool(display, "key", "--clearmodifiers", "Return");
      const end = Date.now() + 5_000;
      while (Date.now() < end && visibleWindows(display, "Save").includes(found)) await sleep(100);
    }
  }
  expect(visibleWindows(display, "Save")).toEqual([]);
}

const toastsText = "return [...document.querySelectorAll('[data-toast-id]')].map((t) => t.textContent).join('\\n');";

describe.skipIf(missing.length > 0)("the Export panel in the host window", () => {
  it("exports a half-transparent rounded frame as PNG at 2x and as JPG through the save dialog; Show in Finder, share_files and Share reach the file manager", { timeout: 480_000 }, async () => {
    const { harness, home, folder } = await hostWithDesignFolder();
    const design = join(folder, "fidelity.html");
    writeFileSync(design, (await writeDesign(fidelityDocument())).html);
    const out = join(home.root, "exports");
    mkdirSync(out);
    const bus = await fileManagerBus(home.root);
    let session: HostSession | null = null;
    try {
      session = await harness.startHost({ plovik: binary, home, args: [design], env: { PLOVIK_TEST_COMMANDS: "0", DBUS_SESSION_BUS_ADDRESS: bus.address } });
      await session.waitFor(`
        const probe = window.__plovikCanvasProbe;
        return !!probe && !!probe.current() && !probe.current().surface.covered.getState() && document.querySelectorAll("[data-frame-label]").length === 6;`, 90_000);
      const origin = await clientOrigin(session);
      const [win] = xdotool(session.display, "search", "--onlyvisible", "--name", ".").split("\n");
      xdotool(session.display, "windowfocus", "--sync", win);
      // The "Corners" frame: 200 × 120, green, rounded by 24 px, nothing painted outside its corners.
      await session.waitFor(`
        const ctx = window.__plovikCanvasProbe.current();
        const doc = ctx.session.store.document();
        const id = doc.pages[0].items[0].id;
        if (ctx.ui.getState().selection[0] !== id) ctx.ui.setState({ selection: [id] });
        return document.querySelector('button[aria-label="Export 1 frame"]') ? true : null;`, 60_000);

      // PNG at 2x, as the panel starts; the popups pick them all the same.
      await choose(session, origin, "Format 1", 1, "PNG");
      await choose(session, origin, "Scale 1", 2, "2x");
      if (shots) session.screenshot(join(shots, "export-panel-host-panel.png"));
      const png = join(out, "corners-from-panel.png");
      await clickXPath(session, '//button[@aria-label="Export 1 frame"]');
      await saveInDialog(session, png, shots && join(shots, "export-panel-host-save-dialog.png"));
      await until("the PNG", () => existsSync(png), 90_000);
      // The notice names the file and its folder; its "Show in Finder" asks the file manager to show it.
      await clickXPath(session, '//*[@data-toast-id][contains(., "Exported corners-from-panel.png to exports")]//button[normalize-space()="Show in Finder"]');
      expect(size(png)).toBe("PNG 400 240");
      expect(pixel(png, 1, 1)).toEqual([0, 0, 0, 0]);
      expect(pixel(png, 398, 238)).toEqual([0, 0, 0, 0]);
      expect(pixel(png, 200, 120)).toEqual([0, 187, 126, 255]);

      const pngUri = pathToFileURL(png).href;
      await until("ShowItems for the PNG", () => bus.calls().length > 0, 60_000);
      expect(bus.calls()).toEqual([{ method: "ShowItems", uris: [pngUri] }]);

      // JPG at 2x still: the transparent corner lies on white.
      await choose(session, origin, "Format 1", 2, "JPG");
      const jpg = join(out, "corners-from-panel.jpg");
      await clickXPath(session, '//button[@aria-label="Export 1 frame"]');
      await saveInDialog(session, jpg);
      await until("the JPG", () => existsSync(jpg), 90_000);
      await session.waitFor(`return (() => { ${toastsText} })().includes("Exported corners-from-panel.jpg to exports") ? true : null;`, 90_000);
      if (shots) session.screenshot(join(shots, "export-panel-host-notice.png"));
      expect(size(jpg)).toBe("JPEG 400 240");
      // JPEG is lossy (the corner shares its blocks with the green edge): within a few levels of white and of the green.
      const near = (got: number[], want: number[]) => got.slice(0, 3).every((v, i) => Math.abs(v - want[i]) <= 6);
      expect(near(pixel(jpg, 1, 1), [255, 255, 255]), `corner ${pixel(jpg, 1, 1)}`).toBe(true);
      expect(near(pixel(jpg, 398, 238), [255, 255, 255]), `corner ${pixel(jpg, 398, 238)}`).toBe(true);
      expect(near(pixel(jpg, 200, 120), [0, 187, 126]), `middle ${pixel(jpg, 200, 120)}`).toBe(true);

      // share_files shows both files selected in the file manager; the anchor changes nothing and the answer is null.
      const shared = await session.run(
        "return await window.__plovikShellProbe.invokeHost('share_files', { paths: args[0], anchor: { x: 10, y: 10, width: 20, height: 20 } });",
        [png, jpg],
      );
      expect(shared.value).toEqual({ value: null });
      await until("ShowItems for the shared files", () => bus.calls().length > 1, 60_000);
      expect(bus.calls()[1]).toEqual({ method: "ShowItems", uris: [pngUri, pathToFileURL(jpg).href] });
      // A path that is not there is refused before the file manager hears of it.
      const refused = await session.run("return await window.__plovikShellProbe.invokeHost('share_files', { paths: args[0] });", [join(out, "gone.png")]);
      expect(JSON.stringify(refused.value)).toContain("gone.png is not a file.");
      expect(bus.calls()).toHaveLength(2);

      // The File menu's "Share…" row: its application action, as the menu bar activates it, runs the
      // Share job, which shares the saved design file.
      await activateAppAction(bus.address, hostPid(session, binary), "share");
      await until("ShowItems for the shared design", () => bus.calls().length > 2, 90_000);
      expect(bus.calls()[2]).toEqual({ method: "ShowItems", uris: [pathToFileURL(design).href] });
    } finally {
      await session?.stop();
      bus.stop();
      home.remove();
    }
  });
});
