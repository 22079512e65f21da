import { describe, expect, it } from "vitest";
import { existsSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { clientOrigin, hostBinary as binary, hostWithDesignFolder, missingForHost, waitUntil, xdotool } from "../../../test-support/host";
import { twoFrameDesign } from "../../../session/canvas/e2e/two-frames";

// The editor frame in the real host window, with the real X pointer and keyboard (xdotool): the
// rail's tooltips name Linux chords, Alt+Left on the canvas does not take the web view back, and
// keys that are canvas commands elsewhere type into the zoom field.
const missing = missingForHost("the editor frame tests in the host window", [[existsSync("/usr/bin/xdotool"), "xdotool"]]);

// Every key press that reaches the end of a window's dispatch, with whether someone prevented its default.
const RECORD_KEYS = `
  const record = (win, into) => win.addEventListener("keydown", (e) => into.push({ key: e.key, alt: e.altKey, prevented: e.defaultPrevented, field: e.target.localName === "input" }));
  window.__keys = [];
  window.__frameKeys = [];
  window.__pops = 0;
  record(window, window.__keys);
  record(document.querySelector('iframe[title="Design canvas"]').contentWindow, window.__frameKeys);
  window.addEventListener("popstate", () => window.__pops++);
  // A history entry to go back from: a navigation back would drop the mark.
  history.pushState({ ...history.state, guardMark: 1 }, "");
  return null;`;

describe.skipIf(missing.length > 0)("the editor frame in the host window", () => {
  it("shows Linux chords in the rail's tooltips, keeps Alt+Left from navigating, and types ] and Alt+A into the zoom field", { timeout: 180_000 }, async () => {
    const { harness, home, folder } = await hostWithDesignFolder();
    const file = join(folder, "two-frames.html");
    writeFileSync(file, twoFrameDesign());
    const session = await harness.startHost({ plovik: binary, home, args: [file], env: { PLOVIK_TEST_COMMANDS: "0" } });
    const d = (...args: string[]) => xdotool(session.display, ...args);
    try {
      await session.waitFor(`
        const probe = window.__plovikCanvasProbe;
        return !!probe && !!probe.current() && !probe.current().surface.covered.getState()
          && !!document.querySelector('[role="toolbar"][aria-label="Tools"]');`, 90_000);
      const origin = await clientOrigin(session);
      const [win] = d("search", "--onlyvisible", "--name", ".").split("\n");
      d("windowfocus", "--sync", win);

      // The pointer resting on Redo shows its tooltip.
      const redo = (await session.run(`
        const b = document.querySelector('[role="toolbar"] button[aria-label="Redo"]').getBoundingClientRect();
        return { x: b.x + b.width / 2, y: b.y + b.height / 2 };`)).value as { x: number; y: number };
      d("mousemove", String(Math.round(origin.x + redo.x)), String(Math.round(origin.y + redo.y)));
      const tip = await session.waitFor(`
        const shown = [...document.querySelectorAll("body *")].find((e) => e.childElementCount === 0 && e.textContent.startsWith("Redo ("));
        return shown ? shown.textContent : null;`, 20_000);
      expect(tip).toBe("Redo (Ctrl+Shift+Z): do the last undone change again");
      if (process.env.PLOVIK_E2E_SHOTS) session.screenshot(join(process.env.PLOVIK_E2E_SHOTS, "editor-host-redo-tooltip.png"));

      // Alt+Left, on the page and inside the canvas frame, is stopped; the history entry stays.
      await session.run(RECORD_KEYS);
      d("mousemove", String(Math.round(origin.x + 700)), String(Math.round(origin.y + 500)));
      await session.run("document.activeElement && document.activeElement.blur(); return null;");
      d("key", "--clearmodifiers", "alt+Left");
      d("key", "--clearmodifiers", "shift");
      await session.waitFor("return window.__keys.some((k) => k.key === 'Shift');", 10_000);
      await session.run("document.querySelector('iframe[title=\"Design canvas\"]').contentWindow.focus(); return null;");
      d("key", "--clearmodifiers", "alt+Left");
      d("key", "--clearmodifiers", "shift");
      await session.waitFor("return window.__frameKeys.some((k) => k.key === 'Shift');", 10_000);
      const guarded = (await session.run(`
        const left = (list) => list.filter((k) => k.key === "ArrowLeft" && k.alt).map((k) => k.prevented);
        return { page: left(window.__keys), frame: left(window.__frameKeys), pops: window.__pops, mark: history.state && history.state.guardMark };`)).value;
      expect(guarded).toEqual({ page: [true], frame: [true], pops: 0, mark: 1 });

      // In the zoom field, ] and Alt+A are keys of the field, not Bring to Front and Align Left.
      const before = (await session.run(`
        const ctx = window.__plovikCanvasProbe.current();
        ctx.ui.setState({ selection: [ctx.session.store.document().pages[0].items[0].id] });
        window.focus();
        document.querySelector('[role="toolbar"] button[aria-label^="Zoom "]').click();
        return { steps: ctx.session.history.steps().done.length, order: ctx.session.store.document().pages[0].items.map((i) => i.id) };`)).value as { steps: number; order: string[] };
      await session.waitFor(`const f = document.activeElement; return !!f && f.getAttribute("aria-label") === "Zoom level";`, 10_000);
      await session.run("window.__keys.length = 0; return null;");
      d("key", "--clearmodifiers", "bracketright");
      d("key", "--clearmodifiers", "alt+a");
      d("key", "--clearmodifiers", "b");
      const typed = (await session.waitFor(`
        const f = document.activeElement;
        return f && f.getAttribute("aria-label") === "Zoom level" && f.value.endsWith("b") ? f.value : null;`, 10_000)) as string;
      const after = (await session.run(`
        const ctx = window.__plovikCanvasProbe.current();
        return {
          steps: ctx.session.history.steps().done.length,
          order: ctx.session.store.document().pages[0].items.map((i) => i.id),
          keys: window.__keys.filter((k) => k.key === "]" || k.key === "a" || k.key === "å").map((k) => ({ key: k.key, alt: k.alt, prevented: k.prevented, field: k.field })),
        };`)).value;
      expect(typed.startsWith("]")).toBe(true);
      expect(after).toEqual({
        steps: before.steps,
        order: before.order,
        keys: [
          { key: "]", alt: false, prevented: false, field: true },
          { key: "a", alt: true, prevented: false, field: true },
        ],
      });
      d("key", "--clearmodifiers", "Escape");
      await session.waitFor(`return !document.querySelector('[aria-label="Zoom level"]');`, 10_000);

      // A right click on the canvas selects the frame under the pointer, then shows the native menu.
      const card = (await session.run(`
        const ctx = window.__plovikCanvasProbe.current();
        const id = ctx.session.store.document().pages[0].items[1].id;
        const b = ctx.surface.hostBoxOf(id);
        const host = document.querySelector("[data-canvas-host]").getBoundingClientRect();
        return { id, x: host.x + b.x + b.width / 2, y: host.y + b.y + b.height / 2 };`)).value as { id: string; x: number; y: number };
      const windowsBefore = d("search", "--onlyvisible", "--name", "").split("\n").length;
      d("mousemove", String(Math.round(origin.x + card.x)), String(Math.round(origin.y + card.y)));
      d("click", "3");
      expect(await session.waitFor(`const s = window.__plovikCanvasProbe.current().ui.getState().selection; return s.length === 1 ? s[0] : null;`, 10_000)).toBe(card.id);
      const popup = await waitUntil(() => d("search", "--onlyvisible", "--name", "").split("\n").length > windowsBefore, 10_000);
      if (process.env.PLOVIK_E2E_SHOTS) session.screenshot(join(process.env.PLOVIK_E2E_SHOTS, "editor-host-canvas-menu.png"));
      expect(popup).toBe(true);
      d("key", "Escape");
    } finally {
      await session.stop();
      home.remove();
    }
  });
});
