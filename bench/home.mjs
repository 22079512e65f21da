// Times Home over a provider that lists 500 designs, with 10 local files and the nine templates:
// from the provider's listing arriving (Home in its loading state, the browser's mirror read) to
// the painted frame that shows every card, and from one keystroke in the search field to the
// painted frame of its result. The whole refresh from the loading state, the mirror's read in
// IndexedDB included, is timed too. The peer in the same run is a frame that changes nothing.
import { existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { CHROMIUM } from "./lib/browser-and-host.mjs";
import { styledPageBundle } from "./lib/page-bench.mjs";

const web = new URL("../web/", import.meta.url);
const DESIGNS = 500;
const FILES = 10;
const RUNS = 21;

if (!existsSync(CHROMIUM)) {
  console.error(`The home benchmark needs ${CHROMIUM}.`);
  process.exit(1);
}

/** Runs in the page: each figure from the frame that starts the change to the message after the paint that shows it. */
async function measure({ designs, files, runs }) {
  const H = window.plovikHome;
  const postAfterPaint = (fn) => {
    const ch = new MessageChannel();
    ch.port1.onmessage = fn;
    ch.port2.postMessage(0);
  };
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  // A long list mounts only the cards near the screen: its count is the list's, once a card shows.
  const cards = (region) => {
    const list = document.querySelector(`[aria-label="${region}"] [role="list"]`);
    return list?.querySelector('[role="listitem"]') ? Number(list.getAttribute("data-count")) : 0;
  };
  const timed = (start, shown) => new Promise((resolve, reject) => {
    const t0 = performance.now();
    requestAnimationFrame(() => {
      const began = performance.now();
      start();
      const after = () => {
        if (shown()) resolve(performance.now() - began);
        else if (performance.now() - t0 > 20_000) reject(new Error(`Home never showed the change: ${document.body.innerText.slice(0, 300)}`));
        else requestAnimationFrame(() => postAfterPaint(after));
      };
      // Posted from inside the frame, the message arrives after that frame's paint: a change that
      // paints in the frame it arrives in is timed as that one frame, not the next one as well.
      postAfterPaint(after);
    });
  });
  H.show(designs, files);
  await timed(() => {}, () => cards("Recent designs") === designs && cards("Local files") === files && document.querySelectorAll('[aria-label="Templates"] img').length > 0);
  const templates = document.querySelectorAll('[aria-label="Templates"] button[aria-busy]').length;
  const idle = [];
  for (let i = 0; i < runs; i++) idle.push(await timed(() => {}, () => true));
  const listed = () => cards("Recent designs") === designs && !document.querySelector('[aria-label="Loading designs"]');
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => postAfterPaint(resolve)));
  // The listing: Home shows its loading cards and has read the mirror, and the provider answers.
  const listing = [];
  const storeRead = [];
  for (let i = 0; i < runs; i++) {
    const release = H.holdListing();
    const before = H.mirrorReads().reads;
    let refreshed = H.relist();
    await frame();
    while (H.mirrorReads().reads === before) await frame();
    if (listed()) throw new Error("Home showed the listing before the provider answered");
    storeRead.push(H.mirrorReads().lastMs);
    listing.push(await timed(release, listed));
    await refreshed;
  }
  // The whole refresh: from the loading state, the mirror's read included.
  const refresh = [];
  for (let i = 0; i < runs; i++) {
    let started = false;
    refresh.push(await timed(() => {
      started = true;
      void H.relist();
    }, () => started && listed()));
  }
  const field = document.querySelector('input[aria-label="Search"]');
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
  const type = (text) => {
    setValue.call(field, text);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  };
  // One keystroke each way: "Pricing 1" narrows to the designs it names, deleting the "1" widens again.
  const narrow = [];
  const widen = [];
  type("Pricing ");
  await timed(() => {}, () => true);
  const all = cards("Recent designs");
  for (let i = 0; i < runs; i++) {
    narrow.push(await timed(() => type("Pricing 1"), () => cards("Recent designs") < all));
    widen.push(await timed(() => type("Pricing "), () => cards("Recent designs") === all));
  }
  // The same keystrokes while the background draws the 500 missing thumbnails one after another.
  void H.startThumbnails();
  const t0 = performance.now();
  // Measured once the first drawing has ended, so that the keystrokes meet the queue at work
  // rather than the drawing's first load of its modules.
  while (H.thumbnails().drawn + H.thumbnails().failed === 0) {
    if (performance.now() - t0 > 120_000) throw new Error(`Home never drew a thumbnail: ${JSON.stringify(H.thumbnails())}`);
    await frame();
  }
  const firstThumbnail = performance.now() - t0;
  const drawing = [];
  for (let i = 0; i < runs; i++) {
    drawing.push(await timed(() => type("Pricing 1"), () => cards("Recent designs") < all));
    drawing.push(await timed(() => type("Pricing "), () => cards("Recent designs") === all));
  }
  const thumbs = H.thumbnails();
  return {
    drawingKeystroke: median(drawing),
    firstThumbnail,
    thumbnailsDrawn: thumbs.drawn,
    thumbnailsFailed: thumbs.failed,
    designs: cards("Recent designs") === all ? designs : -1,
    templates,
    idle: median(idle),
    listing: median(listing),
    storeRead: median(storeRead),
    refresh: median(refresh),
    keystroke: median([...narrow, ...widen]),
  };
}

const work = mkdtempSync(join(tmpdir(), "plovik-home-bench-"));
try {
  const { script, css } = await styledPageBundle(web, "shell/home/e2e/home-entry.tsx", "plovikHomeBench");
  const { chromium } = await import(new URL("node_modules/playwright-core/index.mjs", web).href);
  const profile = join(work, "chromium");
  mkdirSync(profile, { recursive: true });
  const browser = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    viewport: { width: 1440, height: 900 },
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  let f;
  try {
    const page = await browser.newPage();
    page.on("pageerror", (e) => console.error(String(e)));
    const html = `<!doctype html><html class="dark"><head><meta charset="utf-8"><style>${css}</style></head><body style="margin:0"><div id="app" style="position:fixed;inset:0;display:flex"></div><script src="/home.js"></script></body></html>`;
    await page.route("**/*", (route) => {
      const url = route.request().url();
      if (url === "https://plovik.test/") return route.fulfill({ body: html, contentType: "text/html" });
      if (url === "https://plovik.test/home.js") return route.fulfill({ body: script, contentType: "text/javascript" });
      return route.abort();
    });
    await page.goto("https://plovik.test/");
    f = await page.evaluate(measure, { designs: DESIGNS, files: FILES, runs: RUNS });
  } finally {
    await browser.close();
  }
  const round = (n) => Math.round(n * 100) / 100;
  console.log(`headless Chromium: ${DESIGNS} designs, ${FILES} local files, template cards in the first row: ${f.templates}`);
  console.log(`a frame that changes nothing, to its painted frame (median of ${RUNS}): ${round(f.idle)} ms`);
  console.log(`listing to the painted Home (median of ${RUNS}): ${round(f.listing)} ms`);
  console.log(`reading the mirror's ${DESIGNS} rows in IndexedDB, beside it (median of ${RUNS}): ${round(f.storeRead)} ms`);
  console.log(`the whole refresh from the loading state, the mirror's read included (median of ${RUNS}): ${round(f.refresh)} ms`);
  console.log(`one search keystroke to the painted result (median of ${RUNS * 2}): ${round(f.keystroke)} ms`);
  console.log(`one search keystroke while the background draws thumbnails (median of ${RUNS * 2}; ${f.thumbnailsDrawn} drawn, ${f.thumbnailsFailed} failed by then, the first after ${Math.round(f.firstThumbnail)} ms): ${round(f.drawingKeystroke)} ms`);
  console.log(JSON.stringify({
    bench: "home",
    figures: {
      designs: DESIGNS,
      local_files: FILES,
      listing_to_painted_home_ms: round(f.listing),
      search_keystroke_ms: round(f.keystroke),
      search_keystroke_while_drawing_thumbnails_ms: round(f.drawingKeystroke),
      thumbnails_drawn_meanwhile: f.thumbnailsDrawn,
      mirror_read_ms: round(f.storeRead),
      refresh_from_loading_ms: round(f.refresh),
      unchanged_frame_ms: round(f.idle),
      listing_vs_unchanged_frame_ratio: round(f.listing / f.idle),
      keystroke_vs_unchanged_frame_ratio: round(f.keystroke / f.idle),
      keystroke_while_drawing_vs_unchanged_frame_ratio: round(f.drawingKeystroke / f.idle),
      refresh_vs_unchanged_frame_ratio: round(f.refresh / f.idle),
    },
    goal: "Home with 500 stored designs, 10 local files and 9 templates: listing to painted Home, and one search keystroke, each under 16 ms median in headless Chromium",
  }));
} finally {
  rmSync(work, { recursive: true, force: true });
}
