import { describe, expect, it } from "vitest";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { hostBinary as binary, missingForHost, hostWithDesignFolder, pressIn } from "../../../test-support/host";
import { skeletonDocument, skeletonPage } from "../../design/skeleton";

// Two designs opened from files in the real host window, driven through WebKitWebDriver; the
// native save prompt is answered with the keyboard through xdotool.
const missing = missingForHost("the design tab tests in the host window", [[existsSync("/usr/bin/xdotool"), "xdotool"]]);

type Shown = { id: string; title: string; docTitle: string; path: string | null; dirty: boolean; active: boolean };

const designFile = (title: string) => skeletonPage({ ...skeletonDocument(), head: { ...skeletonDocument().head, title } });

describe.skipIf(missing.length > 0)("design tabs in the host window", () => {
  it("opens two designs from files, closes an edited one through the save prompt and reopens it", { timeout: 120_000 }, async () => {
    const { harness, home, folder } = await hostWithDesignFolder();
    const a = join(folder, "a.html");
    const b = join(folder, "b.html");
    writeFileSync(a, designFile("Alpha"));
    writeFileSync(b, designFile("Beta"));
    // Launched with the two files, as a file manager opens them, and with the app's own commands
    // rather than the bridge's test table.
    const session = await harness.startHost({ plovik: binary, home, args: [a, b], env: { PLOVIK_TEST_COMMANDS: "0" } });
    const tabs = async () => (await session.run("return window.__plovikTabsProbe.tabs();")).value as Shown[];
    try {
      await session.waitFor("return !!window.__plovikTabsProbe && !document.getElementById('boot-splash');");
      await session.run(`window.__plovikTabsProbe.setAutosave(false);`);
      expect((await session.run("return window.__plovikTabsProbe.autosave();")).value).toBe(false);
      await session.waitFor("return window.__plovikTabsProbe.tabs().length === 2;");
      const [first, second] = (await tabs()).map((t) => t.id);
      expect(await tabs()).toEqual([
        { id: first, title: "a.html", docTitle: "Alpha", path: a, dirty: false, active: false },
        { id: second, title: "b.html", docTitle: "Beta", path: b, dirty: false, active: true },
      ]);
      // The same file again only activates its tab.
      expect((await session.run("return await window.__plovikTabsProbe.openFile(args[0]);", a)).value).toBe(first);
      expect((await tabs()).map((t) => t.active)).toEqual([true, false]);

      expect((await session.run("return window.__plovikTabsProbe.rename(args[0], 'Alpha edited in the host');", first)).value).toBe(true);
      expect((await tabs())[0]).toMatchObject({ dirty: true, docTitle: "Alpha edited in the host" });

      await session.run("window.__closing = window.__plovikTabsProbe.close(args[0]); return null;", first);
      // The prompt's default button is Save.
      await pressIn(session.display, "Do you want to save the changes you made to “a.html”?", "Return");
      expect((await session.run("return await window.__closing;")).value).toBe(true);
      expect(readFileSync(a, "utf8")).toContain("<title>Alpha edited in the host</title>");
      expect((await tabs()).map((t) => t.path)).toEqual([b]);

      expect((await session.run("return window.__plovikTabsProbe.reopen();")).value).toBe(true);
      // The reopened tab shows at once; its design arrives once the file has been read.
      await session.waitFor("const t = window.__plovikTabsProbe.tabs(); return t.length === 2 && t[1].path !== null;");
      expect((await tabs())[1]).toMatchObject({ title: "a.html", docTitle: "Alpha edited in the host", path: a, dirty: false, active: true });
      // The strip is read from the page: the display can show the window's previous frame for a moment
      // after a change, so a screenshot alone is no proof of what the strip holds.
      const strip = "return [...document.querySelectorAll('[role=\"tablist\"] [role=\"tab\"]')].map((t) => t.getAttribute('aria-label'));";
      await session.waitFor(`return (() => { ${strip} })().length === 3;`);
      expect((await session.run(strip)).value).toEqual(["Home", "b.html", "a.html"]);
      if (process.env.PLOVIK_E2E_SHOTS) session.screenshot(join(process.env.PLOVIK_E2E_SHOTS, "tabs-reopened.png"));
      expect((await session.run("return window.__plovikTabsProbe.reopen();")).value).toBe(false);

      // Asked for twice before the host has read it, a file still gets one tab, and both asks get its id.
      const c = join(folder, "c.html");
      writeFileSync(c, designFile("Gamma"));
      const twice = (await session.run("const p = window.__plovikTabsProbe; return await Promise.all([p.openFile(args[0]), p.openFile(args[0])]);", c)).value as [string, string];
      expect(twice[1]).toBe(twice[0]);
      expect((await tabs()).filter((t) => t.path === c)).toEqual([{ id: twice[0], title: "c.html", docTitle: "Gamma", path: c, dirty: false, active: true }]);
      expect(await tabs()).toHaveLength(3);
    } finally {
      await session.stop();
      home.remove();
    }
  });
});
