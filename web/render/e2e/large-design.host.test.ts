// A design of 5,000 layers in the real host window under Xvfb (software GL at best): panned and
// zoomed 50 times, the canvas keeps drawing its frames, and at the first viewport again it looks
// as it did at first.
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { hostBinary as binary, missingForHost, hostWithDesignFolder } from "../../test-support/host";
import { scaleDesign } from "../../test-support/scale-design";

const missing = missingForHost("the large-design tests in the host window", [[hasTool("compare"), "ImageMagick"]]);

function hasTool(name: string): boolean {
  try {
    execFileSync("which", [name], { stdio: "ignore" });
    return true;
  } catch {
    return false;
  }
}

type Box = { x: number; y: number; width: number; height: number };

// The canvas region on the screen: the web view fills the window below its menu bar.
const CANVAS_BOX = `
  const c = window.__plovikCanvasProbe && window.__plovikCanvasProbe.current();
  const region = document.querySelector('[role="region"][aria-label="Canvas"]');
  const doc = c && c.surface.document;
  if (!c || c.surface.covered.getState() || !region || !doc || !doc.querySelector("[data-pv-item]")) return null;
  const r = region.getBoundingClientRect();
  const left = window.screenX + (window.outerWidth - window.innerWidth) / 2;
  const top = window.screenY + (window.outerHeight - window.innerHeight);
  return { x: Math.round(left + r.x) + 2, y: Math.round(top + r.y) + 2, width: Math.floor(r.width) - 4, height: Math.floor(r.height) - 4 };`;

// Sets a viewport and answers after the frame that shows it has been painted.
const SET_VIEWPORT = `
  const { ui } = window.__plovikCanvasProbe.current();
  ui.setState({ viewport: args[0] });
  await new Promise((r) => requestAnimationFrame(() => { const ch = new MessageChannel(); ch.port1.onmessage = () => r(); ch.port2.postMessage(0); }));
  return ui.getState().viewport;`;

/** The standard deviation of the grey levels of a region of a screenshot (0 for a blank one). */
function spread(file: string, box: Box): number {
  return Number(execFileSync("convert", [file, "-crop", `${box.width}x${box.height}+${box.x}+${box.y}`, "+repage", "-colorspace", "gray", "-format", "%[fx:standard_deviation]", "info:"]).toString());
}

/** How many pixels of a region differ by more than a few percent between two screenshots. */
function differingPixels(a: string, b: string, box: Box): number {
  const crop = ["-crop", `${box.width}x${box.height}+${box.x}+${box.y}`, "+repage"];
  const dir = mkdtempSync(join(tmpdir(), "plovik-large-"));
  try {
    execFileSync("convert", [a, ...crop, join(dir, "a.png")]);
    execFileSync("convert", [b, ...crop, join(dir, "b.png")]);
    // compare writes the count on stderr, and exits 1 when the images differ at all.
    const out = spawnSync("compare", ["-metric", "AE", "-fuzz", "5%", join(dir, "a.png"), join(dir, "b.png"), "null:"], { timeout: 20_000 }).stderr.toString();
    return Number.parseFloat(out);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

describe.skipIf(missing.length > 0)("a large design in the host window", () => {
  it("still shows its frames after 50 pans and zooms of a 5,000-layer design", { timeout: 300_000 }, async () => {
    const { harness, home, folder } = await hostWithDesignFolder();
    const shots = process.env.PLOVIK_E2E_SHOTS ?? home.root;
    const file = join(folder, "large.html");
    const { file: text, layers } = scaleDesign(5000);
    writeFileSync(file, text);
    const session = await harness.startHost({ plovik: binary, home, args: [file], env: { PLOVIK_TEST_COMMANDS: "0" } });
    try {
      const box = (await session.waitFor(CANVAS_BOX, 120_000)) as Box;
      expect((await session.run("return window.__plovikCanvasProbe.current().session.store.document().nodes.size;")).value).toBe(layers);
      // The page marks itself, so a reload after a crash of its web process would show.
      await session.run("window.__largeDesignMark = true;");
      // The minimap comes and goes over the canvas as frames leave the view, by design; the comparison is of the frames.
      await session.run(`document.head.append(Object.assign(document.createElement("style"), { textContent: "[data-minimap] { display: none !important; }" }));`);
      const first = (await session.run(SET_VIEWPORT, { x: 40, y: 40, scale: 0.5 })).value as { x: number; y: number; scale: number };
      const before = session.screenshot(join(shots, "large-design-first.png"));
      expect(spread(before, box)).toBeGreaterThan(0.02);

      for (let i = 0; i < 50; i++) {
        const viewport = i % 2 === 0
          ? { x: 40 - (i + 1) * 180, y: 40 - (i % 5) * 240, scale: first.scale }
          : { x: 40 - i * 90, y: 40, scale: [0.1, 0.25, 1, 2, 0.35][i % 5] };
        const got = (await session.run(SET_VIEWPORT, viewport)).value;
        expect(got).toEqual(viewport);
      }

      await session.run(SET_VIEWPORT, first);
      await session.waitFor(CANVAS_BOX, 30_000);
      expect((await session.run("return window.__largeDesignMark === true;")).value).toBe(true);
      const after = session.screenshot(join(shots, "large-design-after.png"));
      expect(spread(after, box)).toBeGreaterThan(0.02);
      expect(differingPixels(before, after, box)).toBeLessThan(box.width * box.height * 0.01);
    } finally {
      await session.stop();
      home.remove();
    }
  });
});
