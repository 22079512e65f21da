import { resolve } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { build, type Rollup } from "vite";

const webRoot = resolve(__dirname, "..");

/** Builds `entry` into one production script for a browser test page, as the app's own build would. */
export async function buildTestScript(entry: string, name: string): Promise<string> {
  return (await buildTestBundle(entry, name)).script;
}

/** Builds `entry` into one production script and, with Tailwind run over the page's sources, the style sheet it imports. */
export async function buildTestBundle(entry: string, name: string, withStyles = false): Promise<{ script: string; css: string }> {
  const out = (await build({
    root: webRoot,
    configFile: false,
    plugins: withStyles ? [(await import("@tailwindcss/vite")).default()] : [],
    logLevel: "error",
    mode: "production",
    // Vitest runs with NODE_ENV "test", which would otherwise pick the development JSX runtime.
    oxc: { jsx: { runtime: "automatic", development: false } },
    // The script is served as https://plovik.test/app.js (below); modules that place files beside
    // themselves, such as the snippet sandbox's engine, read that address.
    define: { "process.env.NODE_ENV": JSON.stringify("production"), "import.meta.url": JSON.stringify("https://plovik.test/app.js") },
    build: { write: false, minify: false, lib: { entry, formats: ["iife"], name, fileName: () => `${name}.js` } },
  })) as Rollup.RollupOutput[] | Rollup.RollupOutput;
  const output = Array.isArray(out) ? out[0] : out;
  const script = (output.output.find((o) => o.type === "chunk") as Rollup.OutputChunk).code;
  const sheet = output.output.find((o): o is Rollup.OutputAsset => o.type === "asset" && o.fileName.endsWith(".css"));
  return { script, css: sheet ? String(sheet.source) : "" };
}

/**
 * Opens https://plovik.test/ in a new page of `browser`, serving `html` there and each of `files` (path → script)
 * beside it, and refusing every other request. Page errors and console errors land in `errors`; every address
 * asked for lands in `requests` when given.
 */
export async function openTestPage(
  browser: BrowserContext,
  html: string,
  files: Record<string, string>,
  errors: string[],
  requests?: string[],
): Promise<Page> {
  const page = await browser.newPage();
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("console", (m) => {
    if (m.type() === "error") errors.push(m.text());
  });
  await page.route("**/*", (route) => {
    const url = route.request().url();
    requests?.push(url);
    if (url === "https://plovik.test/") return route.fulfill({ body: html, contentType: "text/html" });
    const path = url.startsWith("https://plovik.test/") ? url.slice("https://plovik.test".length) : null;
    if (path !== null && path in files) return route.fulfill({ body: files[path], contentType: "text/javascript" });
    return route.abort();
  });
  // The page carries the whole bundle inline; on a loaded machine its load takes a while.
  await page.goto("https://plovik.test/", { timeout: 120_000 });
  return page;
}

/** Opens a dark page with `bundle`'s styles, an `app` element filling the window, and its script. */
export function openStyledAppPage(browser: BrowserContext, bundle: { script: string; css: string }, errors: string[]): Promise<Page> {
  const html = `<!doctype html><html class="dark"><head><meta charset="utf-8"><style>${bundle.css}</style></head>
<body><div id="app" style="position:fixed;inset:0;display:flex"></div><script src="/app.js"></script></body></html>`;
  return openTestPage(browser, html, { "/app.js": bundle.script }, errors);
}
