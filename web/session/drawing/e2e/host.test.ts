import { describe, expect, it } from "vitest";
import { existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { clientOrigin, hostOnDesign, missingForHost, xdotool } from "../../../test-support/host";
import { twoFrameDesign } from "../../canvas/e2e/two-frames";

// The real host window driven as a person would: P picks the pen, three clicks of the X pointer on empty canvas
// lay its anchors and Enter makes them one open path, recorded as "Draw path".
const missing = missingForHost("the drawing tests in the host window", [[existsSync("/usr/bin/xdotool"), "xdotool"]]);

describe.skipIf(missing.length > 0)("drawing in the host window", () => {
  it("a pen path drawn by three clicks and Enter becomes one open Vector", { timeout: 180_000 }, async () => {
    const { session, home } = await hostOnDesign("two-frames.html", twoFrameDesign(), 2);
    try {
      const origin = await clientOrigin(session);
      // Empty canvas under the frames: the lower part of the canvas host, in window coordinates.
      const area = (await session.run(`
        const ctx = window.__plovikCanvasProbe.current();
        const zero = ctx.surface.clientToHost(0, 0);
        const items = ctx.session.store.document().pages[0].items.map((it) => ctx.surface.hostBoxOf(it.id));
        const bottom = Math.max(...items.map((b) => b.y + b.height));
        const size = ctx.surface.hostSize;
        return { left: -zero.x, top: -zero.y, bottom, width: size.width, height: size.height };`)).value as { left: number; top: number; bottom: number; width: number; height: number };
      const y0 = area.bottom + (area.height - area.bottom) * 0.3;
      const clicks = [[0.35, 0], [0.5, 0.3], [0.62, 0]].map(([fx, fy]) => [
        Math.round(origin.x + area.left + area.width * fx),
        Math.round(origin.y + area.top + y0 + (area.height - area.bottom) * fy),
      ]);
      const d = xdotool.bind(null, session.display);
      const [shown] = d("search", "--onlyvisible", "--name", ".").split("\n");
      d("windowfocus", "--sync", shown);
      d("mousemove", String(clicks[0][0]), String(clicks[0][1]));
      d("key", "--clearmodifiers", "p");
      await session.waitFor("return window.__plovikCanvasProbe.current().ui.getState().tool === 'pen';", 10_000);
      for (const [i, [x, y]] of clicks.entries()) {
        d("mousemove", String(x), String(y));
        d("click", "1");
        await session.waitFor(`return (window.__plovikCanvasProbe.current().ui.getState().pen?.anchors.length ?? 0) === ${i + 1};`, 10_000);
      }
      d("key", "Return");
      const drawn = (await session.waitFor(`
        const ctx = window.__plovikCanvasProbe.current();
        const doc = ctx.session.store.document();
        const steps = ctx.session.history.steps().done.map((s) => s.label);
        if (steps.length === 0) return null;
        const svg = doc.nodes.get(ctx.ui.getState().selection.map((id) => {
          const item = doc.pages[0].items.find((it) => it.id === id);
          return item ? doc.components.get(item.component).rootId : id;
        })[0]);
        const path = svg && doc.nodes.get(svg.childIds[0]);
        if (!svg || !ctx.surface.elementFor(svg.id)) return null;
        return { steps, tool: ctx.ui.getState().tool, pen: ctx.ui.getState().pen, tag: svg?.tag,
          name: svg?.attrs.find((a) => a.name === "data-name")?.value.value, d: path?.attrs.find((a) => a.name === "d")?.value.value };`, 20_000)) as {
        steps: string[]; tool: string; pen: unknown; tag: string; name: string; d: string;
      };
      await session.waitFor("return new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true))));", 5_000);
      session.screenshot(join(process.env.PLOVIK_E2E_SHOTS ?? tmpdir(), "drawing-host-pen.png"));
      expect(drawn.steps).toEqual(["Draw path"]);
      expect([drawn.tool, drawn.pen, drawn.tag, drawn.name]).toEqual(["select", null, "svg", "Vector"]);
      expect(drawn.d).toMatch(/^M\S+ \S+ L\S+ \S+ L\S+ \S+$/);
    } finally {
      await session.stop();
      home.remove();
    }
  });
});
