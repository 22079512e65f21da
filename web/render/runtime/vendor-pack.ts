// Builds the offline runtime pack (vendor-entry.ts) into one self-contained script, and the Vite
// plugin that adds it to the web build at the path the runtime fetches it from.
import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { resolve } from "node:path";
import { build, type Plugin, type Rollup } from "vite";
import { PINS } from "./constants";
import { INTEGRITY } from "./integrity";
import { VENDOR_PACK_PATH } from "./vendor";

const here = __dirname;
const require = createRequire(resolve(here, "vendor-pack.ts"));
const TAILWIND_ID = "virtual:plovik-tailwind-browser";

function tailwindBrowserFile(): string {
  const manifest = require("@tailwindcss/browser/package.json") as { version: string };
  if (manifest.version !== PINS.tailwindBrowser) {
    throw new Error(`@tailwindcss/browser ${manifest.version} is installed, but design pages pin ${PINS.tailwindBrowser}.`);
  }
  return require.resolve("@tailwindcss/browser");
}

/** The integrity of the pinned Tailwind browser build, from the installed file's bytes. */
export function tailwindBrowserIntegrity(): string {
  return `sha384-${createHash("sha384").update(readFileSync(tailwindBrowserFile())).digest("base64")}`;
}

// The browser build starts itself when evaluated; as the body of a function it starts when the pack says.
function tailwindAsFunction(): Plugin {
  return {
    name: "plovik-tailwind-browser",
    resolveId: (id) => (id === TAILWIND_ID ? `\0${TAILWIND_ID}` : undefined),
    load(id) {
      if (id !== `\0${TAILWIND_ID}`) return undefined;
      return `export default function startTailwind() {\n${readFileSync(tailwindBrowserFile(), "utf8")}\n}\n`;
    },
  };
}

// Inline in a page, "<!--" followed later by "<script" keeps the parser from ending the script
// element at its "</script>". In the bundled libraries these only occur inside string literals,
// where "\x3C" means the same "<"; the text is compiled again to prove no escape landed in code.
function inlineSafe(code: string): string {
  const safe = code.replace(/<(!--|\/?script)/gi, "\\x3C$1");
  try {
    new Function(safe);
  } catch (failure) {
    throw new Error(`The vendor pack cannot be carried inline in a page: ${failure instanceof Error ? failure.message : String(failure)}`);
  }
  return safe;
}

/** The offline runtime pack's text. */
export async function buildVendorPack(): Promise<string> {
  const result = (await build({
    root: resolve(here, "../.."),
    configFile: false,
    publicDir: false,
    logLevel: "error",
    plugins: [tailwindAsFunction()],
    define: { "process.env.NODE_ENV": JSON.stringify("production") },
    build: {
      write: false,
      minify: true,
      target: "es2022",
      lib: { entry: resolve(here, "vendor-entry.ts"), formats: ["iife"], name: "plovikVendorPack", fileName: () => "vendor.js" },
    },
  })) as Rollup.RollupOutput[] | Rollup.RollupOutput;
  const output = Array.isArray(result) ? result[0] : result;
  const chunk = output.output.find((o): o is Rollup.OutputChunk => o.type === "chunk");
  if (!chunk) throw new Error("The vendor pack build gave no script.");
  return inlineSafe(chunk.code);
}

/** Adds the pack to the web build; the build fails when the pinned integrity table is stale. */
export function vendorPack(): Plugin {
  return {
    name: "plovik-vendor-pack",
    apply: "build",
    async generateBundle() {
      const integrity = tailwindBrowserIntegrity();
      if (integrity !== INTEGRITY.tailwindBrowser) {
        this.error("render/runtime/integrity.ts does not match the installed Tailwind browser build: run node render/runtime/write-integrity.mjs");
      }
      this.emitFile({ type: "asset", fileName: VENDOR_PACK_PATH.slice(1), source: await buildVendorPack() });
    },
  };
}
