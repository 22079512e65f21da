import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { describe, expect, it } from "vitest";
import { CDN, frameAttributes, frameProps, LOADER_JS, LOADER_SHA256, loaderFor, PINS, RUNTIME_VERSION, SHADERS_JS, SHADERS_PACK_PATH, WEB_APP_ORIGIN } from ".";
import { INTEGRITY } from "./integrity";
import { buildVendorPack, VENDOR_PACK_FILE } from "./vendor-pack.mjs";
import { VENDOR_PACK_PATH } from "./vendor";
import { buildShaderScript, checkShaderScript, SHADERS_PACK_FILE } from "./shaders-pack.mjs";
import { checkIntegrityModule, TAILWIND_BROWSER_VERSION } from "./write-integrity.mjs";
import { checkLoaderFile, loaderSource } from "./write-loader.mjs";

describe("runtime constants", () => {
  it("keeps the loader digest in step with the loader", () => {
    expect(createHash("sha256").update(LOADER_JS, "utf8").digest("base64")).toBe(LOADER_SHA256);
  });

  it("puts the web app of the build into the viewer's open link, ahead of the boot that uses it", () => {
    expect(LOADER_JS).toContain(`${WEB_APP_ORIGIN}/open#src=`);
    const other = loaderFor("https://web.example.test");
    expect(other).toContain("https://web.example.test/open#src=");
    expect(other).not.toContain("app.plovik.com");
    const source = loaderSource();
    expect(source.indexOf("function buildChrome(")).toBeLessThan(source.indexOf("\nboot();"));
  });

  it("carries the viewer and the loader as written, minified", () => {
    expect(checkLoaderFile()).toBe("");
  });

  it("gives the loader the same version and module addresses as the writer", () => {
    // The sources say them as written; the page's minified script keeps the values.
    const source = loaderSource();
    expect(source).toContain(`const VERSION = "${RUNTIME_VERSION}";`);
    for (const key of ["react", "reactDomClient", "sucrase"] as const) {
      expect(source).toContain(`${key}: "${CDN[key]}"`);
      expect(LOADER_JS).toContain(CDN[key]);
    }
    expect(LOADER_JS).toMatch(new RegExp(`version:\\W${RUNTIME_VERSION.replace(/\./g, "\\.")}\\W`));
    expect(CDN.reactDomClient).toMatch(new RegExp(`/react-dom@${PINS.react}/client\\?deps=react@${PINS.react}$`));
    expect(CDN.tailwindBrowser).toMatch(/\/npm\/@tailwindcss\/browser@4\.3\.3\/dist\/index\.global\.js$/);
  });

  it("pins the Tailwind browser build to the installed file of the pinned version", () => {
    const require = createRequire(import.meta.url);
    expect((require("@tailwindcss/browser/package.json") as { version: string }).version).toBe(PINS.tailwindBrowser);
    const bytes = readFileSync(require.resolve("@tailwindcss/browser"));
    expect(INTEGRITY.tailwindBrowser).toBe(`sha384-${createHash("sha384").update(bytes).digest("base64")}`);
    expect(TAILWIND_BROWSER_VERSION).toBe(PINS.tailwindBrowser);
    expect(checkIntegrityModule()).toBe("");
  });

  it("packs the React and Sucrase that pages on the network load", async () => {
    const require = createRequire(import.meta.url);
    expect((require("react-pinned/package.json") as { version: string }).version).toBe(PINS.react);
    expect((require("react-dom-pinned/package.json") as { version: string }).version).toBe(PINS.react);
    expect((require("sucrase/package.json") as { version: string }).version).toBe(PINS.sucrase);
    const pack = await buildVendorPack();
    // React states its version in the bundle; only the pinned one may be there.
    const versions = new Set([...pack.matchAll(/["`]?(19\.\d+\.\d+)["`]/g)].map((m) => m[1]));
    expect([...versions]).toEqual([PINS.react]);
  }, 120_000);

  it("builds the offline pack where the runtime fetches it", () => {
    expect(VENDOR_PACK_PATH).toBe(`/runtime/vendor-${RUNTIME_VERSION}.js`);
    expect(VENDOR_PACK_FILE).toBe(VENDOR_PACK_PATH.slice(1));
  });

  it.each([
    [{ component: "Home", x: 10, y: -5, width: 390, height: 844, modes: { theme: "dark" } },
      { "data-plovik-frame": "Home", "data-theme": "dark", style: "position: absolute; left: 10px; top: -5px; width: 390px; container-type: inline-size; height: 844px" },
      { position: "absolute", left: "10px", top: "-5px", width: "390px", containerType: "inline-size", height: "844px" }],
    [{ component: "Card", x: 0, y: 0 },
      { "data-plovik-frame": "Card", style: "position: absolute; left: 0px; top: 0px; width: max-content" },
      { position: "absolute", left: "0px", top: "0px", width: "max-content" }],
  ])("places the frame of %o", (item, attrs, style) => {
    expect(frameAttributes(item)).toEqual(attrs);
    const props = frameProps(item);
    expect(props.style).toEqual(style);
    expect(props["data-plovik-frame"]).toBe(item.component);
  });
});

describe("the shader script", () => {
  it("is the script its sources build, and the offline pack carries the library instead of its address", async () => {
    expect(await checkShaderScript()).toBe("");
    expect(SHADERS_JS).toContain("import(");
    const pack = await buildShaderScript("offline");
    expect(pack).not.toContain("esm.sh");
    expect(pack).not.toMatch(/\bimport\(/);
    // The library's own fragment shaders are inside, and the pack is safe inline in a page.
    expect(pack).toContain("u_colorsCount");
    expect(pack).not.toMatch(/<\/script|<!--/i);
    expect(SHADERS_PACK_PATH).toBe(`/${SHADERS_PACK_FILE}`);
  }, 120_000);

  it("is refused at its pinned address and given from the embedded files by the host's export view", () => {
    const header = readFileSync(new URL("../../../src/snapshot/webkit.h", import.meta.url), "utf8");
    expect(header).toContain(`"${CDN.paperShaders}"`);
    expect(header).toContain(`kShaderPackPath = "${SHADERS_PACK_PATH}"`);
    expect(header).toContain(`kRuntimePackPath = "${VENDOR_PACK_PATH}"`);
  });
});
