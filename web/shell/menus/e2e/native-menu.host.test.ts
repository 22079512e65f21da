import { describe, expect, it } from "vitest";
import { testHostBinary as binary, loadHarness, missingForHost, type HostSession } from "../../../test-support/host";

// The page's side of the native menus in the real host window, driven through WebKitWebDriver.
const missing = missingForHost("the native menu tests in the host window", [], binary);

const menuEvent = (payload: unknown) => `return await window.__PLOVIK_INTERNALS__.invoke('test_emit', { event: 'menu-event', label: 'main', payload: ${JSON.stringify(payload)} });`;
const notices = `return [...document.querySelectorAll('section[aria-label="Notifications"] [data-toast-id]')].map((e) => e.getAttribute("data-toast-id"));`;

const field = (id: string) => `document.getElementById("${id}")`;

/** Runs `steps` against a fresh host window once its shell has started. */
async function inHostWindow(steps: (session: HostSession) => Promise<void>): Promise<void> {
  const harness = await loadHarness();
  const home = harness.makeHome();
  const session = await harness.startHost({ plovik: binary, home });
  try {
    await session.waitFor(`return !!document.querySelector('[role="tablist"][aria-label="Tabs"]') && !document.getElementById("boot-splash") && !!window.__plovikShellProbe;`);
    await steps(session);
  } finally {
    await session.stop();
    home.remove();
  }
}

describe.skipIf(missing.length > 0)("native menu events in the host window", () => {
  it("names an item nothing answers, ignores popup ids, and tells the host which items are on", async () => {
    await inHostWindow(async (session) => {
      // The native menu bar is not built yet, so the host refuses the page's updates; the page only logs that.
      await session.waitFor(`return window.__plovikShellProbe.log().some((e) => e.message === "Could not turn menu items on or off:");`);
      expect(await session.run(menuEvent("popup:7"))).toEqual({ value: null });
      expect(await session.run(menuEvent("selection.splitPath"))).toEqual({ value: null });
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
    });
  }, 120_000);

  it("runs Undo, Redo, Select All, Copy and Paste from the native menu on the focused text field", async () => {
    await inHostWindow(async (session) => {
      await session.run(`for (const id of ["one", "two"]) { const input = document.createElement("input"); input.id = id; document.body.append(input); }
        ${field("one")}.focus(); document.execCommand("insertText", false, "hello");`);
      expect((await session.run(`return ${field("one")}.value;`)).value).toBe("hello");
      await session.run(menuEvent("edit.undo"));
      await session.waitFor(`return ${field("one")}.value === "";`);
      await session.run(menuEvent("edit.redo"));
      await session.waitFor(`return ${field("one")}.value === "hello";`);
      await session.run(`${field("one")}.setSelectionRange(2, 2);`);
      await session.run(menuEvent("selection.selectAll"));
      await session.waitFor(`const f = ${field("one")}; return f.selectionStart === 0 && f.selectionEnd === 5;`);
      await session.run(menuEvent("copy"));
      // The copy went through the host's clipboard: pasting into the other field brings it back.
      await session.run(`${field("two")}.focus();`);
      await session.waitFor(`return (await window.__PLOVIK_INTERNALS__.invoke("plugin:clipboard-manager|read_text", {})) === "hello";`, 15_000);
      await session.run(menuEvent("paste"));
      await session.waitFor(`return ${field("two")}.value === "hello";`);
      expect((await session.run(notices)).value).not.toContain("error:Clipboard failed");
    });
  }, 120_000);
});
