import { describe, expect, it } from "vitest";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { clientOrigin, hostBinary as binary, missingForHost, hostWithDesignFolder, xdotool } from "../../../test-support/host";
import { readDesignText } from "../../../document/io/read";
import { twoFrameDesign } from "../../canvas/e2e/two-frames";

// The real host window driven as a person would: the X pointer, moved by xdotool, drags a frame by
// its label; the design is saved with the keyboard and the file holds the frame's new place.
const missing = missingForHost("the canvas editing tests in the host window", [[existsSync("/usr/bin/xdotool"), "xdotool"]]);

describe.skipIf(missing.length > 0)("canvas editing in the host window", () => {
  it("a frame dragged by its label with the real pointer moves and the saved file holds its new x; one dragged out of the window leaves the design as it was", { timeout: 180_000 }, async () => {
    const { harness, home, folder } = await hostWithDesignFolder();
    const file = join(folder, "two-frames.html");
    writeFileSync(file, twoFrameDesign());
    const session = await harness.startHost({ plovik: binary, home, args: [file], env: { PLOVIK_TEST_COMMANDS: "0" } });
    try {
      await session.waitFor(`
        const probe = window.__plovikCanvasProbe;
        const labels = document.querySelectorAll("[data-frame-label]");
        if (!probe || !probe.current() || labels.length !== 2 || probe.current().surface.covered.getState()) return false;
        // Labels follow their frames one animation frame later, for example after the first fit of the page.
        const frame = probe.current().surface.hostBoxOf(probe.current().session.store.document().pages[0].items[0].id);
        const label = labels[0].getBoundingClientRect();
        return frame && Math.abs(label.width - frame.width) <= 1;`, 90_000);
      const origin = await clientOrigin(session);
      const start = (await session.run(`
        const l = document.querySelector('[data-frame-label]').getBoundingClientRect();
        const ctx = window.__plovikCanvasProbe.current();
        return { x: l.x + 20, y: l.y + l.height / 2, scale: ctx.ui.getState().viewport.scale, x0: ctx.session.store.document().pages[0].items[0].x };`)).value as { x: number; y: number; scale: number; x0: number };
      const sx = Math.round(origin.x + start.x);
      const sy = Math.round(origin.y + start.y);
      const d = xdotool.bind(null, session.display);
      const [shown] = d("search", "--onlyvisible", "--name", ".").split("\n");
      d("windowfocus", "--sync", shown);
      d("mousemove", String(sx), String(sy));
      d("mousedown", "1");
      for (let i = 1; i <= 10; i++) {
        d("mousemove", String(sx + i * 8), String(sy));
        await session.waitFor("return new Promise((r) => requestAnimationFrame(() => r(true)));", 5_000);
      }
      const during = (await session.run("return window.__plovikCanvasProbe.current().ui.getState().gesture;")).value;
      d("mouseup", "1");
      const moved = (await session.waitFor(`
        const ctx = window.__plovikCanvasProbe.current();
        const steps = ctx.session.history.steps().done.map((s) => s.label);
        const s = ctx.ui.getState();
        return steps.length > 0 ? { steps, x: ctx.session.store.document().pages[0].items[0].x, marks: s.guides.length + s.gaps.length, gesture: s.gesture } : null;`, 20_000)) as { steps: string[]; x: number; marks: number; gesture: boolean };
      if (process.env.PLOVIK_E2E_SHOTS) session.screenshot(join(process.env.PLOVIK_E2E_SHOTS, "editing-host-moved.png"));
      expect(during).toBe(true);
      expect(moved.steps).toEqual(["Move"]);
      expect([moved.marks, moved.gesture]).toEqual([0, false]);
      // 80 screen pixels at the fitted scale, with whole-pixel rounding only from scale 1 on.
      expect(Math.abs(moved.x - (start.x0 + 80 / start.scale))).toBeLessThanOrEqual(start.scale < 1 ? 6 / start.scale : 1);

      d("key", "--clearmodifiers", "ctrl+s");
      const saved = await waitForFile(file, (text) => {
        const read = readDesignText(text);
        return read.ok && read.doc.pages[0]?.items[0]?.x === moved.x;
      });
      expect(saved).toBe(true);

      // Dragged by its label past the window's right edge, the other frame leaves as files and the design stays.
      const card = (await session.run(`
        const l = document.querySelectorAll('[data-frame-label]')[1].getBoundingClientRect();
        const ctx = window.__plovikCanvasProbe.current();
        return { x: l.x + 20, y: l.y + l.height / 2, right: window.innerWidth, card: ctx.session.store.document().pages[0].items[1].x };`)).value as { x: number; y: number; right: number; card: number };
      const cx = Math.round(origin.x + card.x);
      const cy = Math.round(origin.y + card.y);
      d("mousemove", String(cx), String(cy));
      d("mousedown", "1");
      const out = Math.round(origin.x + card.right + 40);
      for (let i = 1; i <= 10; i++) {
        d("mousemove", String(Math.round(cx + ((out - cx) * i) / 10)), String(cy));
        await session.waitFor("return new Promise((r) => requestAnimationFrame(() => r(true)));", 5_000);
      }
      const outside = await session.waitFor(`
        const ctx = window.__plovikCanvasProbe.current();
        const s = ctx.ui.getState();
        const el = ctx.surface.elementFor(ctx.session.store.document().pages[0].items[1].id);
        return !s.gesture && el.style.translate === "" ? { steps: ctx.session.history.steps().done.length } : null;`, 20_000);
      d("mouseup", "1");
      const after = (await session.run(`
        const ctx = window.__plovikCanvasProbe.current();
        return { steps: ctx.session.history.steps().done.map((s) => s.label), card: ctx.session.store.document().pages[0].items[1].x };`)).value;
      expect(outside).toEqual({ steps: 1 });
      expect(after).toEqual({ steps: ["Move"], card: card.card });
    } finally {
      await session.stop();
      home.remove();
    }
  });
});

async function waitForFile(file: string, ok: (text: string) => boolean, ms = 20_000): Promise<boolean> {
  const until = Date.now() + ms;
  while (Date.now() < until) {
    try {
      if (ok(readFileSync(file, "utf8"))) return true;
    } catch {
      // still being written
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  return false;
}
