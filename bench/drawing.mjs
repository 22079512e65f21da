// Runs bench/drawing: the union figure in node (bench/drawing.ts, compiled by Vite), then the anchor-drag figure
// in headless Chromium when its measuring module (bench/drawing-anchor.mjs) is present, and prints one line.
import { existsSync } from "node:fs";
import { CHROMIUM } from "./lib/browser-and-host.mjs";
import { runTs } from "./lib/run-ts.mjs";

const union = await runTs(new URL("drawing.ts", import.meta.url));
const figures = { ...union };
const anchorModule = new URL("drawing-anchor.mjs", import.meta.url);
if (existsSync(anchorModule)) {
  const { chromium } = await import(new URL("../web/node_modules/playwright-core/index.mjs", import.meta.url).href);
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: ["--no-sandbox", "--disable-gpu"] });
  try {
    const { measureAnchorDrag } = await import(anchorModule.href);
    const { anchorDragMedianMs } = await measureAnchorDrag(browser);
    console.log(`dragging one anchor of a 1,000-anchor path: median ${anchorDragMedianMs.toFixed(2)} ms per move`);
    figures.anchor_drag_median_ms = +anchorDragMedianMs.toFixed(2);
  } finally {
    await browser.close();
  }
} else {
  console.log("the anchor-drag figure is not measured: bench/drawing-anchor.mjs is missing");
}
console.log(JSON.stringify({
  bench: "drawing",
  figures,
  goal: "uniting two overlapping closed 1,000-point paths takes a median under 100 ms (ratio to polyclip-ts printed); dragging one anchor of a 1,000-anchor path takes a median under 4 ms per move in headless Chromium",
}));
