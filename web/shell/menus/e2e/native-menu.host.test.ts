import { describe, expect, it } from "vitest";
import { testHostBinary as binary, loadHarness, missingForHost } from "../../../test-support/host";

// The page's side of the native menus in the real host window, driven through WebKitWebDriver.
const missing = missingForHost("the native menu tests in the host window", [], binary);

const emit = (payload: unknown) => `return await window.__PLOVIK_INTERNALS__.invoke('test_emit', { event: 'menu-event', label: 'main', payload: ${JSON.stringify(payload)} });`;
const notices = `return [...document.querySelectorAll('section[aria-label="Notifications"] [data-toast-id]')].map((e) => e.getAttribute("data-toast-id"));`;

describe.skipIf(missing.length > 0)("native menu events in the host window", () => {
  it("names an item nothing answers, ignores popup ids, and tells the host which items are on", async () => {
    const harness = await loadHarness();
    const home = harness.makeHome();
    const session = await harness.startHost({ plovik: binary, home });
    try {
      await session.waitFor(`return !!document.querySelector('[role="tablist"][aria-label="Tabs"]') && !document.getElementById("boot-splash") && !!window.__plovikShellProbe;`);
      // The native menu bar is not built yet, so the host refuses the page's updates; the page only logs that.
      await session.waitFor(`return window.__plovikShellProbe.log().some((e) => e.message === "Could not turn menu items on or off:");`);
      expect(await session.run(emit("popup:7"))).toEqual({ value: null });
      expect(await session.run(emit("selection.splitPath"))).toEqual({ value: null });
      await session.waitFor(`return (() => { ${notices} })().length > 0;`);
      const log = (await session.run("return window.__plovikShellProbe.log();")).value as Array<{ level: string; scope: string; message: string }>;
      expect(log).toEqual(
        expect.arrayContaining([
          { level: "warn", scope: "Menu", message: "Could not turn menu items on or off:" },
          { level: "error", scope: "Menu", message: "Failed to synchronize native menu preferences:" },
        ]),
      );
      expect(log.map((e) => e.message)).not.toContain("Could not listen for native menu events:");
      // The popup id came first and showed nothing: the one notice is the split path's.
      expect((await session.run(notices)).value).toEqual(["info:Split path is not available yet."]);
    } finally {
      await session.stop();
      home.remove();
    }
  }, 120_000);
});
