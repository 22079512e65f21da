// Following a design file in the real host window: another program writes the open
// design's file, and the tab takes the change in (replacing, or merging with unsaved
// changes, which undo brings back); the host's rename never replaces a file.

import { describe, expect, it } from "vitest";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { hostBinary as binary, missingForHost, type HostSession, hostWithDesignFolder } from "../../../test-support/host";
import { designPage, designSource, pageShot, probe, startProbed, tabs, withTexts } from "../../recovery/e2e/host-kit";

const missing = missingForHost("the design file tests in the host window");

type Notice = { type: string; title: string };
type State = { saved: boolean; dirty: boolean; undoLabel: string | null };

async function noticeShown(session: HostSession, title: string): Promise<Notice> {
  const found = await session.waitFor(`return window.__plovikRecoveryProbe.notices().find((n) => n.title === ${JSON.stringify(title)}) ?? null;`, 60_000);
  return found as Notice;
}

describe.skipIf(missing.length > 0)("design files changed by other programs, in the host window", () => {
  it("an outside edit replaces a design without changes, merges into one with changes, and undo restores the local side", { timeout: 180_000 }, async () => {
    const { harness, home, folder } = await hostWithDesignFolder();
    const file = join(folder, "site.html");
    const first = designPage(designSource("Site", ["First paragraph", "Second paragraph", "Third paragraph", "Fourth paragraph"]), "Site");
    writeFileSync(file, first);
    let session: HostSession | null = null;
    try {
      session = await startProbed(harness, binary, home, [file]);
      await session.waitFor("return window.__plovikTabsProbe.tabs().length === 1;", 60_000);
      // A write before the tab follows its folder would go unseen.
      await session.waitFor("return window.__plovikRecoveryProbe.following() > 0;", 60_000);
      const [{ id }] = await tabs(session);
      const texts = () => probe<string[]>(session!, "texts(args[0])", id);
      const state = () => probe<State>(session!, "state(args[0])", id);

      // No local changes: the file's version replaces the design.
      const second = withTexts(first, { "First paragraph": "First paragraph on disk", "Second paragraph": "Second paragraph on disk", "Third paragraph": "Third paragraph on disk" });
      writeFileSync(file, second);
      expect(await noticeShown(session, "Updated from disk: 3 layers changed")).toEqual({ type: "info", title: "Updated from disk: 3 layers changed" });
      if (process.env.PLOVIK_E2E_SHOTS) {
        await session.waitFor(`return document.querySelector('[aria-label="Notifications"]')?.textContent.includes("Updated from disk") ?? false;`, 5000);
        await pageShot(session, join(process.env.PLOVIK_E2E_SHOTS, "updated-from-disk.png"));
      }
      expect(await texts()).toEqual(["Site", "First paragraph on disk", "Second paragraph on disk", "Third paragraph on disk", "Fourth paragraph"]);
      expect(await state()).toMatchObject({ saved: true, dirty: false, undoLabel: "Update from disk" });

      // A file that is not a design leaves the open one as it is.
      writeFileSync(file, "<!doctype html><title>Not a design</title><p>Hello</p>");
      await noticeShown(session, "The file changed on disk but could not be read, so your version stays. This HTML file is not a Plovik design. Importing web pages comes later.");
      expect(await texts()).toEqual(["Site", "First paragraph on disk", "Second paragraph on disk", "Third paragraph on disk", "Fourth paragraph"]);
      writeFileSync(file, second);

      // Local changes: merged with the file's, the file winning the layer both changed.
      expect(await probe(session, "setText(args[0], args[1], args[2])", id, "First paragraph on disk", "First paragraph edited here")).toBe(true);
      expect(await probe(session, "setText(args[0], args[1], args[2])", id, "Fourth paragraph", "Fourth paragraph edited here")).toBe(true);
      writeFileSync(file, withTexts(second, { "First paragraph on disk": "First paragraph on disk again", "Second paragraph on disk": "Second paragraph on disk again" }));
      await noticeShown(session, "Updated from disk: 2 layers changed, 1 conflict. Undo restores yours");
      expect(await texts()).toEqual(["Site", "First paragraph on disk again", "Second paragraph on disk again", "Third paragraph on disk", "Fourth paragraph edited here"]);
      expect(await state()).toMatchObject({ dirty: true, undoLabel: "Update from disk" });

      expect(await probe(session, "undo(args[0])", id)).toBe(true);
      expect(await texts()).toEqual(["Site", "First paragraph edited here", "Second paragraph on disk", "Third paragraph on disk", "Fourth paragraph edited here"]);
      expect(await state()).toMatchObject({ dirty: true });
    } finally {
      await session?.stop();
      home.remove();
    }
  });

  it("the host's rename refuses a name that is taken, also one that differs only in letter case", { timeout: 120_000 }, async () => {
    const { harness, home, folder } = await hostWithDesignFolder();
    const lower = join(folder, "home.html");
    const upper = join(folder, "Home.html");
    writeFileSync(lower, "lower");
    writeFileSync(upper, "upper");
    let session: HostSession | null = null;
    try {
      session = await startProbed(harness, binary, home, [lower, upper]);
      const bridge = session as unknown as { invoke(cmd: string, args: unknown): Promise<{ value?: unknown; rejected?: unknown }> };
      const rename = (from: string, to: string) => bridge.invoke("plugin:fs|rename", { oldPath: from, newPath: to, options: { noReplace: true } });
      expect(await rename(lower, upper)).toEqual({ rejected: `Could not rename ${lower} to ${upper}: the target already exists.` });
      expect([readFileSync(lower, "utf8"), readFileSync(upper, "utf8")]).toEqual(["lower", "upper"]);
      const landing = join(folder, "Landing.html");
      expect(await rename(lower, landing)).toEqual({ value: null });
      expect(readFileSync(landing, "utf8")).toBe("lower");
      expect(await rename(landing, join(folder, "landing.html"))).toEqual({ value: null });
      expect(readFileSync(join(folder, "landing.html"), "utf8")).toBe("lower");
    } finally {
      await session?.stop();
      home.remove();
    }
  });
});
