import { describe, expect, it } from "vitest";
import { existsSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { clientOrigin, hostBinary as binary, hostWithDesignFolder, missingForHost, waitUntil, xdotool } from "../../../test-support/host";
import { twoFrameDesign } from "../../../session/canvas/e2e/two-frames";

// The inspector's menus in the real host window: the paper sizes and a select open as GTK popups below their
// buttons, and the item chosen with the real keyboard is what the design gets.
const missing = missingForHost("the inspector tests in the host window", [[existsSync("/usr/bin/xdotool"), "xdotool"]]);

describe.skipIf(missing.length > 0)("the inspector in the host window", () => {
  it("sizes a frame from the native paper size menu and picks a breakpoint from a native select", { timeout: 180_000 }, async () => {
    const { harness, home, folder } = await hostWithDesignFolder();
    const file = join(folder, "two-frames.html");
    writeFileSync(file, twoFrameDesign());
    const session = await harness.startHost({ plovik: binary, home, args: [file], env: { PLOVIK_TEST_COMMANDS: "0" } });
    const d = (...args: string[]) => xdotool(session.display, ...args);
    const windows = () => d("search", "--onlyvisible", "--name", "").split("\n").length;
    try {
      await session.waitFor(`
        const probe = window.__plovikCanvasProbe;
        return !!probe && !!probe.current() && !probe.current().surface.covered.getState()
          && !!document.querySelector('[aria-label="Design properties"]');`, 90_000);
      const origin = await clientOrigin(session);
      const [win] = d("search", "--onlyvisible", "--name", ".").split("\n");
      d("windowfocus", "--sync", win);

      /** Selects the first frame or the first element of a tag (a read design has fresh ids), then clicks the inspector's button `label`. */
      const clickButton = async (select: "frame" | "h1", label: string) => {
        const at = (await session.waitFor(`
          const ctx = window.__plovikCanvasProbe.current();
          const doc = ctx.session.store.document();
          const id = ${JSON.stringify(select)} === "frame" ? doc.pages[0].items[0].id
            : [...doc.nodes.values()].find((n) => n.kind === "element" && n.tag === ${JSON.stringify(select)}).id;
          if (ctx.ui.getState().selection[0] !== id) ctx.ui.setState({ selection: [id] });
          const b = document.querySelector('[aria-label="Design properties"] button[aria-label=${JSON.stringify(label)}]');
          if (!b) return null;
          const r = b.getBoundingClientRect();
          return { x: r.x + r.width / 2, y: r.y + r.height / 2 };`, 30_000)) as { x: number; y: number };
        const before = windows();
        d("mousemove", String(Math.round(origin.x + at.x)), String(Math.round(origin.y + at.y)));
        d("click", "1");
        return before;
      };
      const popupOpened = (before: number) => waitUntil(() => windows() > before, 10_000);

      const before = await clickButton("frame", "Frame paper size");
      expect(await popupOpened(before)).toBe(true);
      if (process.env.PLOVIK_E2E_SHOTS) session.screenshot(join(process.env.PLOVIK_E2E_SHOTS, "inspector-host-paper-menu.png"));
      d("key", "Down");
      d("key", "Return");
      const sized = await session.waitFor(`
        const it = window.__plovikCanvasProbe.current().session.store.document().pages[0].items[0];
        return it.width === 794 ? { width: it.width, height: it.height } : null;`, 10_000);
      expect(sized).toEqual({ width: 794, height: 1123 });

      // The select's menu: "All sizes" (checked), a separator, then the breakpoints; the second item is @sm.
      const beforeSelect = await clickButton("h1", "Breakpoint");
      expect(await popupOpened(beforeSelect)).toBe(true);
      d("key", "Down");
      d("key", "Down");
      d("key", "Return");
      const chosen = await session.waitFor(`
        const b = document.querySelector('[aria-label="Design properties"] button[aria-label="Breakpoint"]');
        return b && b.textContent.includes("@sm") ? b.textContent : null;`, 10_000);
      expect(chosen).toBe("@sm");
    } finally {
      await session.stop();
      home.remove();
    }
  });
});
