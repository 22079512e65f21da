// What the canvas benches share: the tools they need, their design module and page script built
// through the web build's Vite, the offline Chromium page that runs the script, and a design file
// opened in the real host window.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { requireBrowserAndHost } from "./browser-and-host.mjs";
import { offlinePage, pageScript } from "./page-bench.mjs";

const repo = new URL("../../", import.meta.url);
export const web = new URL("web/", repo);
let hostBinary;

/** Exits with a sentence when Chromium, the driver, the built host or a display is missing. */
export function requireBenchTools(bench) {
  hostBinary = requireBrowserAndHost(bench);
}

const vite = () => import(new URL("node_modules/vite/dist/node/index.js", web).href);
const harness = () => import(new URL("src/framework/e2e/harness.mjs", repo).href);

/** Builds a bench's TypeScript design module (a path under the repository) for Node and imports it. */
export async function importDesignModule(work, path) {
  const { build } = await vite();
  await build({
    root: web.pathname,
    configFile: false,
    logLevel: "error",
    // Bundled whole, so the module runs from a temporary folder without node_modules beside it.
    ssr: { noExternal: true },
    build: { ssr: new URL(path, repo).pathname, outDir: join(work, "design"), emptyOutDir: true, minify: false, target: "node20", rollupOptions: { output: { entryFileNames: "design.mjs" } } },
  });
  return import(join(work, "design", "design.mjs"));
}

/** One production script of a page entry (a path under web/), as the app's own build makes it. */
export async function buildPageScript(entry, name) {
  const { build } = await vite();
  return pageScript(build, web, new URL(entry, web).pathname, name);
}

/** Runs `fn(page)` on https://plovik.test/ in headless Chromium, serving `html` and `files` (path → script) only. */
export async function withOfflinePage(work, html, files, fn) {
  const { chromium } = await import(new URL("node_modules/playwright-core/index.mjs", web).href);
  return offlinePage(chromium, work, html, files, fn);
}

/** Opens the design file text in the host window and runs `fn(session)` once `ready` (a page script) holds. */
export async function withHostDesign(file, name, ready, fn) {
  const { makeHome, startHost } = await harness();
  const home = makeHome();
  const folder = join(home.root, "designs");
  mkdirSync(folder);
  const path = join(folder, name);
  writeFileSync(path, file);
  const session = await startHost({ plovik: hostBinary, home, args: [path], env: { PLOVIK_TEST_COMMANDS: "0" } });
  try {
    await session.request("POST", "/timeouts", { script: 600_000 });
    await session.waitFor(ready, 120_000);
    return await fn(session);
  } finally {
    await session.stop();
    home.remove();
  }
}
