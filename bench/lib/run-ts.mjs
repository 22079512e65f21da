// Bundles a TypeScript benchmark with Vite (which the page build already depends on) into
// plain JavaScript, then runs its main() with this node (given any arguments), so the figures are those of ordinary
// compiled code. Packages stay outside the bundle, as Vite leaves them for a server build; the
// bundle is written inside web/node_modules so that node finds them there.
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { basename, join } from "node:path";

const web = new URL("../../web/", import.meta.url);

/** Builds the benchmark at `entry` (a file URL of a .ts module exporting main), runs it and gives back what main returns. */
export async function runTs(entry, ...args) {
  const { build } = await import(new URL("node_modules/vite/dist/node/index.js", web).href);
  const name = `${basename(entry.pathname, ".ts")}.mjs`;
  const cache = new URL("node_modules/.cache/plovik-bench/", web).pathname;
  mkdirSync(cache, { recursive: true });
  const out = mkdtempSync(join(cache, "run-"));
  try {
    await build({
      root: new URL(".", web).pathname,
      configFile: false,
      logLevel: "error",
      build: {
        ssr: entry.pathname,
        outDir: out,
        emptyOutDir: true,
        minify: false,
        target: "node20",
        rollupOptions: { output: { entryFileNames: name } },
      },
    });
    const { main } = await import(join(out, name));
    return await main(...args);
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
}
