import { resolve } from "node:path";
import { build, type Rollup } from "vite";

const webRoot = resolve(__dirname, "..");

/** Builds `entry` into one production script for a browser test page, as the app's own build would. */
export async function buildTestScript(entry: string, name: string): Promise<string> {
  const out = (await build({
    root: webRoot,
    configFile: false,
    logLevel: "error",
    mode: "production",
    // Vitest runs with NODE_ENV "test", which would otherwise pick the development JSX runtime.
    oxc: { jsx: { runtime: "automatic", development: false } },
    define: { "process.env.NODE_ENV": JSON.stringify("production") },
    build: { write: false, minify: false, lib: { entry, formats: ["iife"], name, fileName: () => `${name}.js` } },
  })) as Rollup.RollupOutput[] | Rollup.RollupOutput;
  const output = Array.isArray(out) ? out[0] : out;
  return (output.output.find((o) => o.type === "chunk") as Rollup.OutputChunk).code;
}
