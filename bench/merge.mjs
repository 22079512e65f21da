// Bundles the TypeScript benchmark with Vite (which the page build already depends
// on) into plain JavaScript in a temporary folder, then runs it with this node, so
// the figures are those of ordinary compiled code.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const web = new URL("../web/", import.meta.url);
const { build } = await import(new URL("node_modules/vite/dist/node/index.js", web).href);
const out = mkdtempSync(join(tmpdir(), "plovik-bench-"));
try {
  await build({
    root: new URL(".", web).pathname,
    configFile: false,
    logLevel: "error",
    build: {
      ssr: new URL("merge.ts", import.meta.url).pathname,
      outDir: out,
      emptyOutDir: true,
      minify: false,
      target: "node20",
      rollupOptions: { output: { entryFileNames: "merge.mjs" } },
    },
  });
  const { main } = await import(join(out, "merge.mjs"));
  await main();
} finally {
  rmSync(out, { recursive: true, force: true });
}
