// The anchor-drag figure of bench/drawing: in headless Chromium, one anchor of a 1,000-anchor path in path
// editing is dragged by pointer events on the canvas input layer; each move is timed from the start of the frame
// that handles it to the message after the paint of the frame whose path overlay shows the anchor moved (the
// rendered shape takes the same path in that frame). bench/drawing calls `measureAnchorDrag` with its browser;
// run alone (`node bench/drawing-anchor.mjs`) it launches one and prints the figure.
import { CHROMIUM, pageHtml, pageScript } from "./lib/page-bench.mjs";

const web = new URL("../web/", import.meta.url);
const STEPS = 60;

export async function measureAnchorDrag(browser) {
  const { build } = await import(new URL("node_modules/vite/dist/node/index.js", web).href);
  const script = await pageScript(build, web, new URL("drawing-anchor.ts", import.meta.url).pathname, "plovikAnchorBenchPage");
  const context = await browser.newContext({ viewport: { width: 1200, height: 900 } });
  try {
    const page = await context.newPage();
    page.on("pageerror", (e) => console.error(String(e)));
    await page.route("**/*", (route) => {
      const url = route.request().url();
      if (url === "https://plovik.test/") return route.fulfill({ body: pageHtml("anchor.js"), contentType: "text/html" });
      if (url === "https://plovik.test/anchor.js") return route.fulfill({ body: script, contentType: "text/javascript" });
      return route.abort();
    });
    await page.goto("https://plovik.test/");
    const got = await page.evaluate((steps) => window.plovikAnchorBench.run(steps), STEPS);
    if (got.anchors !== 1000 || got.entries.join() !== "Move points") {
      throw new Error(`The drag did not edit the path as it should: ${JSON.stringify(got)}`);
    }
    console.log(`anchor drag on ${got.anchors} anchors: median ${got.median.toFixed(2)} ms per move (max ${got.max.toFixed(2)}, ${got.steps} moves); an idle frame ${got.idle.toFixed(2)} ms`);
    return { anchorDragMedianMs: got.median, idleFrameMs: got.idle };
  } finally {
    await context.close();
  }
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const { chromium } = await import(new URL("node_modules/playwright-core/index.mjs", web).href);
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: ["--no-sandbox", "--disable-gpu"] });
  try {
    const { anchorDragMedianMs, idleFrameMs } = await measureAnchorDrag(browser);
    console.log(JSON.stringify({
      bench: "drawing-anchor",
      figures: { anchor_drag_median_ms: +anchorDragMedianMs.toFixed(2), idle_frame_ms: +idleFrameMs.toFixed(2) },
      goal: "dragging one anchor of a 1,000-anchor path takes a median under 4 ms per move in headless Chromium",
    }));
  } finally {
    await browser.close();
  }
}
