#!/usr/bin/env node
// Builds the shader script of written design pages (shaders-entry.ts) in its two forms: the one a
// page carries by default, which imports the shader library from its pinned address
// (shaders.js.txt, kept in the repository so that writing a page needs no build), and the offline
// pack with the library inside, which single-file pages carry and the app's export view gives
// every page. Plain JavaScript, so the web build's configuration loads it as it is.
// Usage (from web/): node document/runtime/shaders-pack.mjs   (writes shaders.js.txt)
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import { inlineSafe } from "./vendor-pack.mjs";

const here = import.meta.dirname;
const LIBRARY_ID = "virtual:plovik-shader-library";
const SCRIPT_FILE = resolve(here, "shaders.js.txt");

/** Where the offline pack lands in the build; the runtime version of constants.ts names it. */
export const SHADERS_PACK_FILE = "runtime/shaders-1.0.0.js";

// The library from its pinned address (each page loads it once), or bundled into the script.
const LIBRARY = {
  cdn: `import { CDN } from ${JSON.stringify(resolve(here, "constants.ts"))};
let pending;
export const loadShaderLibrary = () => (pending ??= import(/* @vite-ignore */ CDN.paperShaders));`,
  offline: `import * as library from "@paper-design/shaders";
export const loadShaderLibrary = () => Promise.resolve(library);`,
};

function library(form) {
  return {
    name: "plovik-shader-library",
    resolveId: (id) => (id === LIBRARY_ID ? `\0${LIBRARY_ID}` : undefined),
    load: (id) => (id === `\0${LIBRARY_ID}` ? LIBRARY[form] : undefined),
  };
}

/** The shader script's text in one form: "cdn" or "offline". */
export async function buildShaderScript(form) {
  const result = await build({
    root: resolve(here, "../.."),
    configFile: false,
    publicDir: false,
    logLevel: "error",
    plugins: [library(form)],
    define: { "process.env.NODE_ENV": JSON.stringify("production") },
    build: {
      write: false,
      minify: true,
      target: "es2022",
      lib: { entry: resolve(here, "shaders-entry.ts"), formats: ["iife"], name: "plovikShaders", fileName: () => "shaders.js" },
      rolldownOptions: { external: [/^https:\/\//] },
    },
  });
  const output = Array.isArray(result) ? result[0] : result;
  const chunk = output.output.find((o) => o.type === "chunk");
  if (!chunk) throw new Error("The shader script build gave no script.");
  return inlineSafe(chunk.code.trim());
}

/** Why shaders.js.txt is out of date, or "" when it is the script the sources build. */
export async function checkShaderScript() {
  if (existsSync(SCRIPT_FILE) && readFileSync(SCRIPT_FILE, "utf8") === (await buildShaderScript("cdn")) + "\n") return "";
  return "document/runtime/shaders.js.txt is not the script its sources build: run node document/runtime/shaders-pack.mjs in web.";
}

/** Adds the offline pack to the web build; the build fails when shaders.js.txt is stale. */
export function shaderPack() {
  return {
    name: "plovik-shader-pack",
    apply: "build",
    async generateBundle() {
      const stale = await checkShaderScript();
      if (stale) this.error(stale);
      this.emitFile({ type: "asset", fileName: SHADERS_PACK_FILE, source: await buildShaderScript("offline") });
    },
  };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) writeFileSync(SCRIPT_FILE, (await buildShaderScript("cdn")) + "\n");
