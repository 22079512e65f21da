// What the benchmarks that run the page both in headless Chromium and in the real host window
// share: the tools they need, the page script bundled for Chromium, and the browser itself.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { CHROMIUM, requireBrowserAndHost } from "./browser-and-host.mjs";

export { CHROMIUM, DRIVER } from "./browser-and-host.mjs";

/** The built host, after checking that everything the benchmark `name` needs is there. */
export const hostAndTools = (_repo, name) => requireBrowserAndHost(name);

/** `entry` bundled by Vite as one production script that sets `window[global]`. */
export async function pageScript(build, web, entry, global) {
  const out = await build({
    root: web.pathname,
    configFile: false,
    logLevel: "error",
    mode: "production",
    oxc: { jsx: { runtime: "automatic", development: false } },
    define: { "process.env.NODE_ENV": JSON.stringify("production") },
    build: { write: false, minify: true, lib: { entry, formats: ["iife"], name: global, fileName: () => "page.js" } },
  });
  return (Array.isArray(out) ? out[0] : out).output.find((o) => o.type === "chunk").code;
}

/**
 * `entry` (a path under `web`) as one production script setting `window[global]`, with the style sheet
 * Tailwind makes of the page's sources, for benchmarks whose pointer positions need the real sizes.
 */
export async function styledPageBundle(web, entry, global) {
  const { build } = await import(new URL("node_modules/vite/dist/node/index.js", web).href);
  const tailwind = (await import(new URL("node_modules/@tailwindcss/vite/dist/index.mjs", web).href)).default;
  const out = await build({
    root: web.pathname,
    configFile: false,
    plugins: [tailwind()],
    logLevel: "error",
    mode: "production",
    oxc: { jsx: { runtime: "automatic", development: false } },
    define: { "process.env.NODE_ENV": JSON.stringify("production") },
    build: { write: false, minify: true, lib: { entry: new URL(entry, web).pathname, formats: ["iife"], name: global, fileName: () => "page.js" } },
  });
  const output = (Array.isArray(out) ? out[0] : out).output;
  const sheet = output.find((o) => o.type === "asset" && o.fileName.endsWith(".css"));
  return { script: output.find((o) => o.type === "chunk").code, css: sheet ? String(sheet.source) : "" };
}

/** A page of one full-window host element that loads `script` from the test origin. */
export const pageHtml = (script) => `<!doctype html><html><head><meta charset="utf-8"></head><body style="margin:0">
<div id="host" style="position:absolute;inset:0"></div><script src="/${script}"></script></body></html>`;

/** Headless Chromium on a profile of its own under `work`, offline and without a GPU. */
function launchChromium(chromium, work) {
  const profile = join(work, "chromium");
  mkdirSync(profile, { recursive: true });
  return chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    viewport: { width: 1440, height: 900 },
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
}

/**
 * Runs `fn(page)` on https://plovik.test/ in headless Chromium, serving `html` and `files` only
 * (path → script text, or {body, type}); every other request is refused.
 */
export async function offlinePage(chromium, work, html, files, fn) {
  const browser = await launchChromium(chromium, work);
  try {
    const page = await browser.newPage();
    page.on("pageerror", (e) => console.error(String(e)));
    await page.route("**/*", (route) => {
      const url = route.request().url();
      if (url === "https://plovik.test/") return route.fulfill({ body: html, contentType: "text/html" });
      const path = url.startsWith("https://plovik.test/") ? url.slice("https://plovik.test".length) : null;
      const file = path !== null && Object.hasOwn(files, path) ? files[path] : null;
      if (file === null) return route.abort();
      return typeof file === "string" ? route.fulfill({ body: file, contentType: "text/javascript" }) : route.fulfill({ body: file.body, contentType: file.type });
    });
    await page.goto("https://plovik.test/");
    return await fn(page);
  } finally {
    await browser.close();
  }
}

/** `entry` bundled whole for node into `work` (so it runs without node_modules beside it), imported. */
export async function nodeModule(build, web, entry, work) {
  await build({
    root: web.pathname,
    configFile: false,
    logLevel: "error",
    ssr: { noExternal: true },
    build: { ssr: entry, outDir: join(work, "node"), emptyOutDir: true, minify: false, target: "node20", rollupOptions: { output: { entryFileNames: "module.mjs" } } },
  });
  return import(join(work, "node", "module.mjs"));
}
