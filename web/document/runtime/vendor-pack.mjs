// Builds the offline runtime pack (vendor-entry.ts) into one self-contained script, and the Vite
// plugin that adds it to the web build at the path the runtime fetches it from (vendor.ts).
// Plain JavaScript, so the web build's configuration loads it as it is.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { build } from "vite";
import { checkIntegrityModule, tailwindBrowserFile } from "./write-integrity.mjs";

const here = import.meta.dirname;
const TAILWIND_ID = "virtual:plovik-tailwind-browser";

/** Where the pack lands in the build; the runtime version of constants.ts names it. */
export const VENDOR_PACK_FILE = "runtime/vendor-1.0.0.js";

// The browser build starts itself when evaluated; as the body of a function it starts when the pack says.
function tailwindAsFunction() {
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
export function inlineSafe(code) {
  const safe = code.replace(/<(!--|\/?script)/gi, "\\x3C$1");
  try {
    new Function(safe);
  } catch (failure) {
    throw new Error(`The vendor pack cannot be carried inline in a page: ${failure instanceof Error ? failure.message : String(failure)}`);
  }
  return safe;
}

/** The offline runtime pack's text. */
export async function buildVendorPack() {
  const result = await build({
    root: resolve(here, "../.."),
    configFile: false,
    publicDir: false,
    logLevel: "error",
    plugins: [tailwindAsFunction()],
    // Pages get the React that the runtime pins, not whichever the editor itself runs on.
    resolve: {
      alias: [
        { find: /^react$/, replacement: "react-pinned" },
        { find: /^react\/(.*)$/, replacement: "react-pinned/$1" },
        { find: /^react-dom$/, replacement: "react-dom-pinned" },
        { find: /^react-dom\/(.*)$/, replacement: "react-dom-pinned/$1" },
      ],
    },
    define: { "process.env.NODE_ENV": JSON.stringify("production") },
    build: {
      write: false,
      minify: true,
      target: "es2022",
      lib: { entry: resolve(here, "vendor-entry.ts"), formats: ["iife"], name: "plovikVendorPack", fileName: () => "vendor.js" },
    },
  });
  const output = Array.isArray(result) ? result[0] : result;
  const chunk = output.output.find((o) => o.type === "chunk");
  if (!chunk) throw new Error("The vendor pack build gave no script.");
  return inlineSafe(chunk.code);
}

/** Adds the pack to the web build; the build fails when the pinned integrity table is stale. */
export function vendorPack() {
  return {
    name: "plovik-vendor-pack",
    apply: "build",
    async generateBundle() {
      const stale = checkIntegrityModule();
      if (stale) this.error(stale);
      this.emitFile({ type: "asset", fileName: VENDOR_PACK_FILE, source: await buildVendorPack() });
    },
  };
}
