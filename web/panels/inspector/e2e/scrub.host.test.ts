import { describe, expect, it } from "vitest";
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { clientOrigin, hostBinary as binary, hostWithDesignFolder, missingForHost, xdotool } from "../../../test-support/host";
import { twoFrameDesign } from "../../../session/canvas/e2e/two-frames";

// A scrub in the real host window, dragged by the X pointer: the field's value follows it, and the window
// goes on showing what the page draws afterwards.
const missing = missingForHost("the scrub test in the host window", [
  [existsSync("/usr/bin/xdotool"), "xdotool"],
  [existsSync("/usr/bin/import"), "ImageMagick"],
]);

describe.skipIf(missing.length > 0)("a scrub in the host window", () => {
  it("steps the padding by the pointer's movement, and the window shows what the page draws after it", { timeout: 180_000 }, async () => {
    const { harness, home, folder } = await hostWithDesignFolder();
    const shots = mkdtempSync(join(tmpdir(), "plovik-scrub-"));
    const file = join(folder, "two-frames.html");
    // Hero's padding as a flex column, so the Layout section shows its padding fields.
    writeFileSync(file, twoFrameDesign().replace("p-6", "flex flex-col p-6"));
    const session = await harness.startHost({ plovik: binary, home, args: [file], env: { PLOVIK_TEST_COMMANDS: "0" } });
    const d = (...args: string[]) => xdotool(session.display, ...args);
    try {
      await session.waitFor(`const p = window.__plovikCanvasProbe; return !!(p && p.current() && !p.current().surface.covered.getState());`, 90_000);
      await session.run(`const c = window.__plovikCanvasProbe.current();
        c.ui.setState({ selection: [c.session.store.document().components.get("Hero").rootId] }); return true;`);
      const label = (await session.waitFor(`
        const l = document.querySelector('[title="Horizontal padding"]');
        const input = document.querySelector('input[aria-label="Horizontal padding"]');
        if (!l || !input) return null;
        const r = l.getBoundingClientRect();
        return { x: r.x + r.width / 2, y: r.y + r.height / 2, value: input.value };`, 20_000)) as { x: number; y: number; value: string };
      expect(label.value).toBe("24");
      const origin = await clientOrigin(session);
      const [win] = d("search", "--onlyvisible", "--name", ".").split("\n");
      d("windowfocus", "--sync", win);
      d("mousemove", String(Math.round(origin.x + label.x)), String(Math.round(origin.y + label.y)));
      d("mousedown", "1");
      // Ten moves of 2 px, each relative to where the pointer is, as a mouse reports them.
      for (let i = 0; i < 10; i++) {
        d("mousemove_relative", "--", "2", "0");
        await session.waitFor("return new Promise((r) => requestAnimationFrame(() => r(true)));", 5_000);
      }
      d("mouseup", "1");
      const value = await session.waitFor(`
        const input = document.querySelector('input[aria-label="Horizontal padding"]');
        return input && input.value !== "24" && !document.pointerLockElement ? input.value : null;`, 10_000);
      expect(value).toBe("34");

      // The page paints a band of pure colour; the X screen must show it.
      await session.run(`const band = document.createElement("div");
        band.id = "scrub-probe-band";
        band.style.cssText = "position:fixed;left:0;top:0;width:200px;height:40px;background:rgb(255,0,255);z-index:2147483647";
        document.body.append(band);
        return new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true))));`);
      let colour = { r: 0, g: 0, b: 0 };
      for (let i = 0; i < 20; i++) {
        colour = harness.meanColour(session.screenshot(join(shots, "after.png")), { x: Math.round(origin.x) + 20, y: Math.round(origin.y) + 10, width: 100, height: 20 });
        if (colour.r > 240 && colour.g < 15 && colour.b > 240) break;
        await new Promise((r) => setTimeout(r, 100));
      }
      expect(colour).toEqual({ r: 255, g: 0, b: 255 });
    } finally {
      await session.stop();
      rmSync(shots, { recursive: true, force: true });
    }
  });
});
