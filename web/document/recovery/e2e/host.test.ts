// Crash recovery and saving in the real host window when the host is killed outright
// (SIGKILL of the host process, not only of the WebDriver session): unsaved changes are
// offered once at the next start, and a save cut short leaves the old file or the new
// one, whole.

import { describe, expect, it } from "vitest";
import { readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { hostBinary as binary, missingForHost, type HostSession, hostWithDesignFolder } from "../../../test-support/host";
import { readDesignText } from "../../io";
import { clickButton, designPage, designSource, hostPid, pageShot, pageTexts, probe, processGone, startProbed, tabs } from "./host-kit";

const missing = missingForHost("the crash tests in the host window");

type Snapshots = { backend: string; instanceId: string; snapshots: { id: string; instanceId: string; name: string; version: number; origin: { path: string | null } }[] };
type State = { version: number; saved: boolean; dirty: boolean; saving: boolean; undoLabel: string | null };

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** The processes a host started (its web and network processes), read before it dies and they lose their parent. */
function childrenOf(pid: number): number[] {
  const kids: number[] = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      if (Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]) === pid) kids.push(Number(entry));
    } catch {
      // Gone between the listing and the read.
    }
  }
  return kids;
}

/** Kills the host process the hard way and waits until it and its WebKit processes are gone; then ends what is left of the session. */
async function killHost(session: HostSession, pid = hostPid(session, binary)): Promise<void> {
  const kids = childrenOf(pid);
  process.kill(pid, "SIGKILL");
  for (let i = 0; i < 200 && !processGone(pid); i++) await sleep(50);
  expect(processGone(pid)).toBe(true);
  // WebKit's processes notice the loss of the host a moment later (up to a second under load) and
  // still write their storage meanwhile; the next start must not race them for it.
  for (let i = 0; i < 400 && kids.some((k) => !processGone(k)); i++) await sleep(25);
  expect(kids.filter((k) => !processGone(k)), "WebKit processes left running by the killed host").toEqual([]);
  await session.stop();
}

/** Waits like `waitFor`, and on a time-out says what the window held, so a failure can be told apart. */
async function waitOrExplain(session: HostSession, body: string, ms: number): Promise<void> {
  try {
    await session.waitFor(body, ms);
  } catch (error) {
    const seen = await session
      .run(
        `const r = window.__plovikRecoveryProbe; return { snapshots: await r.snapshots(), offers: await r.offers().catch((e) => String(e)), tabs: window.__plovikTabsProbe.tabs(), section: document.querySelector('section[aria-label="Recovered designs"]')?.textContent ?? null, closed: localStorage.getItem("plovik.recovery.closed") };`,
      )
      .catch((e) => ({ value: `the window did not answer: ${e}` }));
    throw new Error(`${error}\nThe window held: ${JSON.stringify(seen.value)}`);
  }
}

/** Waits until `body` answers true in the page, also while the page reloads under it. */
async function waitThroughReload(session: HostSession, body: string): Promise<void> {
  for (let i = 0; i < 600; i++) {
    try {
      if ((await session.run(body)).value) return;
    } catch {
      // The page went away between two looks.
    }
    await sleep(100);
  }
  throw new Error(`waited for: ${body}`);
}

/** Waits until the tab's recovery snapshot holds its current version. */
async function snapshotWritten(session: HostSession, tabId: string): Promise<Snapshots["snapshots"][number]> {
  const { version } = await probe<State>(session, "state(args[0])", tabId);
  const path = (await tabs(session)).find((t) => t.id === tabId)!.path;
  for (let i = 0; i < 300; i++) {
    const { snapshots } = await probe<Snapshots>(session, "snapshots()");
    const mine = snapshots.find((s) => s.origin.path === path && s.version === version);
    if (mine) return mine;
    await sleep(100);
  }
  throw new Error(`No recovery snapshot of ${path} at version ${version} was written.`);
}

describe.skipIf(missing.length > 0)("crashes of the host window", () => {
  it("unsaved changes of a killed host are offered on the Home tab at the next start and Open brings them back; a snapshot equal to its saved file goes silently", { timeout: 240_000 }, async () => {
    const { harness, home, folder } = await hostWithDesignFolder();
    const a = join(folder, "shop.html");
    const b = join(folder, "same.html");
    const shop = designPage(designSource("Shop", ["Opening hours", "Find us"]), "Shop");
    writeFileSync(a, shop);
    writeFileSync(b, designPage(designSource("Same", ["Nothing new"]), "Same"));
    let session: HostSession | null = await startProbed(harness, binary, home, [a, b]);
    try {
      await session.waitFor("return window.__plovikTabsProbe.tabs().length === 2;", 60_000);
      const [shopTab, sameTab] = (await tabs(session)).map((t) => t.id);
      expect((await probe<Snapshots>(session, "snapshots()")).backend).toBe("indexeddb");

      expect(await probe(session, "setText(args[0], args[1], args[2])", shopTab, "Opening hours", "Open every day")).toBe(true);
      expect(await probe(session, "setText(args[0], args[1], args[2])", sameTab, "Nothing new", "Saved elsewhere")).toBe(true);
      const shopSnap = await snapshotWritten(session, shopTab);
      const sameSnap = await snapshotWritten(session, sameTab);
      const crashedWindow = (await probe<Snapshots>(session, "snapshots()")).instanceId;
      expect(shopSnap.instanceId).toBe(crashedWindow);
      // Another program writes the second design's changes to its file before the crash.
      const samePrinted = await probe<string>(session, "printed(args[0])", sameTab);

      // While the window lives, a second window neither offers its snapshots nor drops them.
      const first = (await (session as unknown as { windowHandle(): Promise<string> }).windowHandle());
      const windows = session as unknown as { newWindow(): Promise<string>; switchTo(handle: string): Promise<void> };
      await windows.switchTo(await windows.newWindow());
      await session.waitFor("return !!window.__plovikRecoveryProbe && !document.getElementById('boot-splash');", 60_000);
      expect(await probe(session, "offers()")).toEqual([]);
      expect((await probe<Snapshots>(session, "snapshots()")).snapshots.map((s) => s.id).sort()).toEqual([shopSnap.id, sameSnap.id].sort());
      await windows.switchTo(first);

      await killHost(session);
      session = null;
      writeFileSync(b, samePrinted);
      expect(readFileSync(a, "utf8")).toBe(shop);

      session = await startProbed(harness, binary, home);
      // The next start offers the unsaved design on the Home tab.
      const offer = `//section[@aria-label="Recovered designs"]`;
      const offerText = "Plovik closed before “shop.html” was saved. Open the recovered version?";
      await waitOrExplain(session, `return document.querySelector('section[aria-label="Recovered designs"]')?.textContent.includes(${JSON.stringify(offerText)}) ?? false;`, 60_000);
      const shown = await session.run(`const s = document.querySelector('section[aria-label="Recovered designs"]'); return { text: s.querySelector("p").textContent, buttons: [...s.querySelectorAll("button")].map((b) => b.textContent), items: s.querySelectorAll("li").length };`);
      expect(shown.value).toEqual({ text: offerText, buttons: ["Open", "Discard"], items: 0 });
      const before = await probe<Snapshots>(session, "snapshots()");
      expect(before.instanceId).not.toBe(crashedWindow);
      // The snapshot equal to its saved file was dropped on the way, without an offer.
      expect(before.snapshots.map((s) => s.id)).toEqual([shopSnap.id]);
      expect(await probe(session, "offers()")).toEqual([{ id: shopSnap.id, name: "shop.html", origin: { storage: null, path: a } }]);
      if (process.env.PLOVIK_E2E_SHOTS) await pageShot(session, join(process.env.PLOVIK_E2E_SHOTS, "recovery-offer.png"));

      await clickButton(session, offer, "Open");
      await session.waitFor("return window.__plovikTabsProbe.tabs().length === 1 && !document.querySelector('section[aria-label=\"Recovered designs\"]');", 60_000);
      const [recoveredTab] = await tabs(session);
      const recovered = recoveredTab.id;
      expect(recoveredTab).toMatchObject({ title: "shop (recovered).html", path: a, dirty: true, active: true });
      await session.waitFor(`return window.__plovikRecoveryProbe.texts(${JSON.stringify(recovered)}).includes("Open every day");`, 60_000);
      expect(await probe<State>(session, "state(args[0])", recovered)).toMatchObject({ dirty: true, undoLabel: "Recover unsaved changes", name: "shop (recovered)" });
      // This window carries the snapshot on now (the offer goes as soon as a tab shows the design, the
      // snapshot is taken over a moment later): a later start in this window offers nothing.
      await session.waitFor(`return (await window.__plovikRecoveryProbe.snapshots()).snapshots.some((s) => s.instanceId === ${JSON.stringify(before.instanceId)});`, 30_000);
      expect((await probe<Snapshots>(session, "snapshots()")).snapshots).toEqual([expect.objectContaining({ id: shopSnap.id, instanceId: before.instanceId })]);
      expect(await probe(session, "offers()")).toEqual([]);
      if (process.env.PLOVIK_E2E_SHOTS) await pageShot(session, join(process.env.PLOVIK_E2E_SHOTS, "recovered.png"));

      // Undo goes back to the saved design, which is still the file on disk, and leaves nothing to recover.
      expect(await probe(session, "undo(args[0])", recovered)).toBe(true);
      expect(await probe<string[]>(session, "texts(args[0])", recovered)).toContain("Opening hours");
      expect(await probe<State>(session, "state(args[0])", recovered)).toMatchObject({ dirty: false });
      await session.waitFor("return (await window.__plovikRecoveryProbe.snapshots()).snapshots.length === 0;", 30_000);
    } finally {
      await session?.stop();
      home.remove();
    }
  });

  it("an edit undone back to the saved file leaves no snapshot, so a crash after it offers nothing", { timeout: 240_000 }, async () => {
    const { harness, home, folder } = await hostWithDesignFolder();
    const file = join(folder, "menu.html");
    writeFileSync(file, designPage(designSource("Menu", ["Soup of the day"]), "Menu"));
    let session: HostSession | null = await startProbed(harness, binary, home, [file]);
    try {
      await session.waitFor("return window.__plovikTabsProbe.tabs().length === 1;", 60_000);
      const [tab] = await tabs(session);
      await session.waitFor(`return window.__plovikRecoveryProbe.texts(${JSON.stringify(tab.id)}).includes("Soup of the day");`, 60_000);
      expect(await probe(session, "setText(args[0], args[1], args[2])", tab.id, "Soup of the day", "Closed on Mondays")).toBe(true);
      await snapshotWritten(session, tab.id);
      expect(await probe(session, "undo(args[0])", tab.id)).toBe(true);
      expect(await probe<State>(session, "state(args[0])", tab.id)).toMatchObject({ dirty: false });
      await session.waitFor("return (await window.__plovikRecoveryProbe.snapshots()).snapshots.length === 0;", 30_000);

      await killHost(session);
      session = null;
      session = await startProbed(harness, binary, home);
      // The Home tab has drawn its header; the look for recovered designs has had its time.
      await session.waitFor(`return [...document.querySelectorAll("h1")].some((h) => h.textContent.startsWith("Plovik "));`, 60_000);
      expect(await probe(session, "offers()")).toEqual([]);
      expect(await session.run(`return !!document.querySelector('section[aria-label="Recovered designs"]');`)).toEqual({ value: false });
    } finally {
      await session?.stop();
      home.remove();
    }
  });

  it("a save cut short by a killed host leaves the old design or the new one, whole", { timeout: 480_000 }, async () => {
    const { harness, home, folder } = await hostWithDesignFolder();
    const file = join(folder, "big.html");
    writeFileSync(file, designPage(designSource("Marker 0", ["A big design"], 8000), "Big"));
    const outcomes: string[] = [];
    let session: HostSession | null = null;
    try {
      // Killed as soon as the save's first trace shows beside the file, a little later, and later still.
      for (const [round, delayMs] of [0, 3, 15, 60].entries()) {
        const old = readFileSync(file);
        session = await startProbed(harness, binary, home, [file]);
        await session.waitFor("return window.__plovikTabsProbe.tabs().length === 1;", 120_000);
        const [tab] = await tabs(session);
        // The tab shows before its big design has been read.
        const marker = (await session.waitFor(`return window.__plovikRecoveryProbe.texts(${JSON.stringify(tab.id)}).find((t) => t.startsWith("Marker ")) ?? null;`, 120_000)) as string;
        expect(await probe(session, "setText(args[0], args[1], args[2])", tab.id, marker, `Marker ${round + 1}`), `round ${round}: ${marker}`).toBe(true);
        const next = Buffer.from(await probe<string>(session, "printed(args[0])", tab.id));
        expect(next.equals(old)).toBe(false);
        const pid = hostPid(session, binary);
        const others = () => readdirSync(folder).filter((n) => n !== "big.html");
        const before = others();
        const inode = statSync(file).ino;
        await session.run("window.__saving = window.__plovikRecoveryProbe.save(args[0]); return null;", tab.id);
        // Watches the folder without yielding, so the kill lands while the host writes.
        const end = Date.now() + 120_000;
        while (others().length === before.length && statSync(file).ino === inode && Date.now() < end);
        const started = Date.now();
        while (Date.now() - started < delayMs);
        await killHost(session, pid);
        session = null;

        const after = readFileSync(file);
        const kind = after.equals(old) ? "old" : after.equals(next) ? "new" : "neither";
        outcomes.push(others().length > 0 ? `${kind} (left beside it: ${others().join(", ")})` : kind);
        expect(kind, `round ${round}: the file is ${after.length} bytes, the old design ${old.length}, the new one ${next.length}`).not.toBe("neither");
        const read = readDesignText(after.toString("utf8"));
        expect(read.ok).toBe(true);
        expect(pageTexts(after.toString("utf8"))).toContain(kind === "old" ? marker : `Marker ${round + 1}`);
        // Whatever the cut save left beside the file is hidden and is not a design file.
        for (const name of others()) expect(name, `left beside the design: ${name}`).toMatch(/^\.(?!.*\.html?$)/i);
      }
      console.log(`killed saves left: ${outcomes.join(", ")}`);
    } finally {
      await session?.stop();
      home.remove();
    }
  });
  it("the record of cleanly closed windows stays bounded over reloads and quits", { timeout: 300_000 }, async () => {
    const { harness, home, folder } = await hostWithDesignFolder();
    const file = join(folder, "plain.html");
    writeFileSync(file, designPage(designSource("Plain", ["Nothing to recover"]), "Plain"));
    const closedWindows = async (s: HostSession) => JSON.parse((await probe<string | null>(s, "closedWindows()")) ?? "[]") as string[];
    let session: HostSession | null = null;
    try {
      for (let start = 0; start < 2; start++) {
        session = await startProbed(harness, binary, home, [file]);
        for (let reload = 0; reload < 3; reload++) {
          await session.waitFor("return window.__plovikTabsProbe.tabs().length === 1;", 60_000);
          const before = (await probe<Snapshots>(session, "snapshots()")).instanceId;
          // A reload is no close the window agreed to: in the host nothing is recorded for it.
          await session.run("setTimeout(() => location.reload(), 100); return null;").catch(() => undefined);
          await waitThroughReload(session, `return !!window.__plovikRecoveryProbe && window.__plovikTabsProbe.tabs().length === 1 && (await window.__plovikRecoveryProbe.snapshots()).instanceId !== ${JSON.stringify(before)};`);
          // Only windows that left a snapshot are worth remembering, and these left none.
          await session.waitFor("return JSON.parse(window.__plovikRecoveryProbe.closedWindows() ?? '[]').length <= 1;", 30_000);
        }
        expect((await closedWindows(session)).length).toBeLessThanOrEqual(1);
        await session.stop();
        session = null;
      }
    } finally {
      await session?.stop();
      home.remove();
    }
  });
});
