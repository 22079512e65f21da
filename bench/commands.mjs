// Times the command palette's key presses and the registry's enabled-state updates in headless
// Chromium (offline), on the page bench/commands-page.tsx built with the app's own Vite
// configuration, so the palette and the menu bar are drawn with the app's style sheet.
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { CHROMIUM } from "./lib/browser-and-host.mjs";
import { offlinePage } from "./lib/page-bench.mjs";

if (!existsSync(CHROMIUM)) {
  console.error(`The commands benchmark needs ${CHROMIUM}.`);
  process.exit(1);
}
const repo = new URL("../", import.meta.url);
const web = new URL("web/", repo);
const { build } = await import(new URL("node_modules/vite/dist/node/index.js", web).href);
const { chromium } = await import(new URL("node_modules/playwright-core/index.mjs", web).href);
const work = mkdtempSync(join(tmpdir(), "plovik-commands-bench-"));

/** What is typed into the palette, one key at a time; each "\b" is a Backspace. */
const TYPED = ["card 12", "\b".repeat(7), "heading 150", "\b".repeat(11), "zoom fit", "\b".repeat(8), "price row 3", "\b".repeat(11), "rect"];
const RANK_QUERIES = ["c", "ca", "car", "card", "card 1", "card 12", "zoom fit", "price row 3", "heading 150"];
const UPDATES = 30;

async function pageFiles() {
  const out = await build({
    root: web.pathname,
    configFile: new URL("vite.config.ts", web).pathname,
    logLevel: "error",
    mode: "production",
    // The page entry lives outside web/: its own React imports are resolved from web's packages.
    resolve: { alias: [{ find: /^(react|react-dom|zustand)(\/.*)?$/, replacement: `${new URL("node_modules/", web).pathname}$1$2` }] },
    define: { "process.env.NODE_ENV": JSON.stringify("production") },
    build: { write: false, minify: true, cssCodeSplit: false, lib: { entry: new URL("bench/commands-page.tsx", repo).pathname, formats: ["iife"], name: "plovikCommandsBench", fileName: () => "commands.js" } },
  });
  const output = (Array.isArray(out) ? out[0] : out).output;
  const script = output.find((o) => o.type === "chunk").code;
  const css = output.filter((o) => o.type === "asset" && o.fileName.endsWith(".css")).map((o) => String(o.source)).join("\n");
  return { script, css };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const round = (n) => Math.round(n * 100) / 100;

async function run(files, html, layers, components) {
  return offlinePage(chromium, work, html, files, async (page) => {
    const made = await page.evaluate(([l, c]) => window.plovikCommands.start(l, c), [layers, components]);
    await page.evaluate(() => window.plovikCommands.openPalette());
    const box = page.getByRole("dialog", { name: "Command palette" }).getByRole("combobox");
    await box.waitFor({ timeout: 30_000 });
    for (const part of TYPED) {
      for (const ch of part) {
        const before = await page.evaluate(() => window.plovikCommands.keystrokes());
        await page.keyboard.press(ch === "\b" ? "Backspace" : ch);
        await page.waitForFunction((n) => window.plovikCommands.keystrokes() > n, before, { timeout: 30_000 });
      }
    }
    const keys = await page.evaluate(() => window.plovikCommands.takeKeystrokes());
    const rank = await page.evaluate((q) => window.plovikCommands.rankOnly(q, 20), RANK_QUERIES);
    await page.keyboard.press("Escape");
    await page.getByRole("dialog", { name: "Command palette" }).waitFor({ state: "detached" });
    await page.getByRole("menubar", { name: "Menu bar" }).getByText("Edit", { exact: true }).click();
    await page.locator('[data-menu-id="paste-to-replace"]').waitFor();
    const menuBar = await page.evaluate((n) => window.plovikCommands.menuBarUpdate(n), UPDATES);
    const native = await page.evaluate((n) => window.plovikCommands.nativeUpdate(n), UPDATES);
    const total = keys.map((k) => k.work + k.frame);
    return { ...made, keyMs: median(total), keyWorkMs: median(keys.map((k) => k.work)), keyMax: Math.max(...total), keyLatencyMs: median(keys.map((k) => k.latency)), keys: keys.length, rankMs: rank.ms, entries: rank.entries, menuBarMs: median(menuBar), nativeMs: median(native) };
  });
}

try {
  const { script, css } = await pageFiles();
  const html = `<!doctype html><html class="dark"><head><meta charset="utf-8"><style>${css}</style></head><body style="margin:0">
<div id="host" style="position:absolute;inset:0"></div><script src="/commands.js"></script></body></html>`;
  const files = { "/commands.js": script };
  const big = await run(files, html, 5000, 200);
  const small = await run(files, html, 100, 10);
  for (const [name, f] of [["large", big], ["small", small]]) {
    console.log(`${name} design: ${f.layers} layers, ${f.components} components, ${f.entries} palette entries to search`);
    console.log(`  key press into the palette: ranked list committed plus its frame to paint (median of ${f.keys}): ${round(f.keyMs)} ms (slowest ${round(f.keyMax)} ms), of which the ranking and React: ${round(f.keyWorkMs)} ms`);
    console.log(`  text change to the painted frame, waiting for the frame included (median): ${round(f.keyLatencyMs)} ms`);
    console.log(`  ranking alone per query (median): ${round(f.rankMs)} ms`);
    console.log(`  registry change at a frame's start to the open menu bar's painted enabled state (median of ${UPDATES}): ${round(f.menuBarMs)} ms`);
    console.log(`  registry change to the enabled states handed to the native menu (median of ${UPDATES}): ${round(f.nativeMs)} ms`);
  }
  console.log(JSON.stringify({
    bench: "commands",
    figures: {
      layers: big.layers,
      components: big.components,
      palette_entries: big.entries,
      palette_key_ms: round(big.keyMs),
      palette_key_max_ms: round(big.keyMax),
      palette_key_work_ms: round(big.keyWorkMs),
      palette_key_latency_ms: round(big.keyLatencyMs),
      palette_rank_ms: round(big.rankMs),
      palette_key_ms_small: round(small.keyMs),
      palette_key_large_vs_small_ratio: round(big.keyMs / small.keyMs),
      menu_bar_enabled_ms: round(big.menuBarMs),
      native_menu_enabled_ms: round(big.nativeMs),
    },
    goal: "one palette keystroke (rank and paint) on 5,000 layers and 200 components, and a registry change to its enabled-state update, each under 16 ms median",
  }));
} finally {
  rmSync(work, { recursive: true, force: true });
}
