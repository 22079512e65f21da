import { existsSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { hostOnDesign, missingForHost, xdotool } from "../../../test-support/host";
import { lockToolServerPort } from "../../../test-support/tool-server-port";
import { twoFrameDesign } from "../../canvas/e2e/two-frames";

// The real host window with real key presses: Enter on a selected paragraph edits it in place, typed
// text and Ctrl+B land in it, and Enter commits one "Edit text".
const missing = missingForHost("the inline text test in the host window", [[existsSync("/usr/bin/xdotool"), "xdotool"]]);

const PARAGRAPH = `
  const ctx = window.__plovikCanvasProbe.current();
  const doc = ctx.session.store.document();
  const p = [...doc.nodes.values()].find((n) => n.kind === "element" && n.tag === "p");
  const show = (id) => {
    const n = doc.nodes.get(id);
    return n.kind === "text" ? n.value : "<" + n.tag + ">" + n.childIds.map(show).join("") + "</" + n.tag + ">";
  };`;

describe.skipIf(missing.length > 0)("inline text editing in the host window", () => {
  it("text typed with the keyboard, Ctrl+B on a word and Enter commit one Edit text", { timeout: 240_000 }, async () => {
    const release = await lockToolServerPort();
    let opened: Awaited<ReturnType<typeof hostOnDesign>>;
    try {
      opened = await hostOnDesign("two-frames.html", twoFrameDesign(), 2);
    } catch (error) {
      release();
      throw error;
    }
    const { session, home } = opened;
    const keys = (...args: string[]) => {
      const [win] = xdotool(session.display, "search", "--onlyvisible", "--name", ".").split("\n");
      xdotool(session.display, "windowfocus", "--sync", win);
      xdotool(session.display, ...args);
    };
    try {
      await session.run(`${PARAGRAPH}
        document.activeElement?.blur?.();
        ctx.ui.setState({ selection: [p.id] });
        return p.id;`);
      keys("key", "--clearmodifiers", "Return");
      await session.waitFor(`${PARAGRAPH} return ctx.ui.getState().editingText === p.id && ctx.surface.elementFor(p.id).ownerDocument.activeElement === ctx.surface.elementFor(p.id);`, 20_000);
      keys("type", "--delay", "40", "Hello world");
      await session.waitFor(`${PARAGRAPH} return ctx.surface.elementFor(p.id).textContent === "Hello world";`, 20_000);
      for (let i = 0; i < 5; i++) keys("key", "--clearmodifiers", "shift+Left");
      keys("key", "--clearmodifiers", "ctrl+b");
      const bold = await session.waitFor(`${PARAGRAPH} const html = ctx.surface.elementFor(p.id).innerHTML; return html.includes("<strong>") ? html : null;`, 20_000);
      if (process.env.PLOVIK_E2E_SHOTS) session.screenshot(join(process.env.PLOVIK_E2E_SHOTS, "text-host-bold.png"));
      keys("key", "--clearmodifiers", "Return");
      const done = await session.waitFor(`${PARAGRAPH}
        if (ctx.ui.getState().editingText !== null) return null;
        return { doc: show(p.id), steps: ctx.session.history.steps().done.map((s) => s.label) };`, 20_000);
      expect(bold).toBe("Hello <strong>world</strong>");
      expect(done).toEqual({ doc: "<p>Hello <strong>world</strong></p>", steps: ["Edit text"] });
    } finally {
      await session.stop();
      home.remove();
      release();
    }
  });
});
