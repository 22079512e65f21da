import { describe, expect, it } from "vitest";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { hostBinary as binary, missingForHost, hostWithDesignFolder } from "../../../test-support/host";
import { CASCADE_CASES, compareWithWholeText, type CascadeLook } from "./cascade-cases";
import { twoFrameDesign } from "./two-frames";

// A design file with two frames opened at launch in the real host window, driven through
// WebKitWebDriver: the canvas shows both frames with their labels, and a selected frame its handles.
const missing = missingForHost("the canvas tests in the host window");

type Shown = {
  region: boolean;
  frames: Array<{ component: string | null; width: number; height: number }>;
  labels: Array<{ text: string | null; x: number; y: number; width: number; height: number }>;
};

const SHOWN = `
  const region = document.querySelector('[role="region"][aria-label="Canvas"]');
  const frame = region && region.querySelector('iframe[title="Design canvas"]');
  const doc = frame && frame.contentDocument;
  if (!region || !doc || getComputedStyle(region).visibility !== "visible") return null;
  const frames = [...doc.querySelectorAll("[data-pv-item]")].map((f) => {
    const r = f.getBoundingClientRect();
    return { component: f.getAttribute("data-plovik-frame"), width: Math.round(r.width), height: Math.round(r.height) };
  });
  const labels = [...region.querySelectorAll("[data-frame-label]")].map((l) => {
    const r = l.getBoundingClientRect();
    return { text: l.textContent, x: r.x, y: r.y, width: r.width, height: r.height };
  });
  // Labels follow their frames one animation frame later, for example after the first fit of the page.
  const settled = frames.length === 2 && labels.length === 2 && labels.every((l, i) => Math.abs(l.width - frames[i].width) <= 1);
  return settled ? { region: true, frames, labels } : null;`;

describe.skipIf(missing.length > 0)("the canvas in the host window", () => {
  it("shows a design's two frames with their labels, and handles on the selected one", { timeout: 180_000 }, async () => {
    const { harness, home, folder } = await hostWithDesignFolder();
    const file = join(folder, "two-frames.html");
    writeFileSync(file, twoFrameDesign());
    const session = await harness.startHost({ plovik: binary, home, args: [file], env: { PLOVIK_TEST_COMMANDS: "0" } });
    try {
      const shown = (await session.waitFor(SHOWN, 90_000)) as Shown;
      const scale = (await session.run("return window.__plovikCanvasProbe.current().ui.getState().viewport.scale;")).value as number;
      expect(shown.frames.map((f) => f.component)).toEqual(["Hero", "Card"]);
      // The frames are drawn at the viewport's scale, and each label sits 4 px above its frame, as wide as it.
      expect(shown.frames.map((f) => [f.width, f.height])).toEqual([
        [Math.round(320 * scale), Math.round(200 * scale)],
        [Math.round(240 * scale), Math.round(140 * scale)],
      ]);
      expect(shown.labels.map((l) => [l.text, l.height, Math.round(l.width)])).toEqual([
        ["Hero", 16, Math.round(320 * scale)],
        ["Card", 16, Math.round(240 * scale)],
      ]);
      expect(shown.labels[0].y).toBeCloseTo(shown.labels[1].y, 3);

      await session.run(`
        const { ui, session } = window.__plovikCanvasProbe.current();
        const hero = session.store.document().pages[0].items[0].id;
        ui.setState({ selection: [hero] });`);
      const handles = await session.waitFor(`
        const names = [...document.querySelectorAll("[data-handle]")].map((h) => h.dataset.handle);
        const badge = document.querySelector('[data-overlay="size-badge"]');
        return names.length === 8 && badge ? { names, badge: badge.textContent } : null;`, 30_000);
      expect(handles).toEqual({ names: ["nw", "n", "ne", "e", "se", "s", "sw", "w"], badge: "320 × 200" });
      if (process.env.PLOVIK_E2E_SHOTS) session.screenshot(join(process.env.PLOVIK_E2E_SHOTS, "canvas-host.png"));
    } finally {
      await session.stop();
      home.remove();
    }
  });

  it("shows new classes as the whole text does, in every case of conflicting classes", { timeout: 300_000 }, async () => {
    const { harness, home, folder } = await hostWithDesignFolder();
    const file = join(folder, "two-frames.html");
    writeFileSync(file, twoFrameDesign());
    const session = await harness.startHost({ plovik: binary, home, args: [file], env: { PLOVIK_TEST_COMMANDS: "0" } });
    try {
      await session.waitFor(SHOWN, 90_000);
      for (const [name, steps] of CASCADE_CASES) {
        const got = await session.run(`
          const ctx = window.__plovikCanvasProbe.current();
          const doc = ctx.session.store.document();
          const hero = doc.components.get("Hero").rootId;
          const ids = { s: hero, lnk: doc.nodes.get(hero).childIds[0], br: doc.components.get("Card").rootId };
          return await (0, eval)("(" + args[0] + ")")({ store: ctx.session.store, surface: ctx.surface }, ids, args[1]);`, compareWithWholeText.toString(), steps);
        const looks = got.value as CascadeLook[];
        expect(looks, name).toHaveLength(steps.length);
        for (const [i, step] of looks.entries()) expect(step.live, `${name}, step ${i + 1}`).toEqual(step.whole);
      }
    } finally {
      await session.stop();
      home.remove();
    }
  });
});
