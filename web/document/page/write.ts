// Writing a design as one .html page: the head, the theme, the TSX source and the runtime.
import { classEngineFor } from "../class-engine";
import type { DesignDocument } from "../model";
import { printSource } from "../print";
import { googleFontsURL, printFontFaces, printTheme } from "../theme";
import { CDN, RUNTIME_VERSION, SHADER_TAG } from "../runtime/constants";
import { INTEGRITY } from "../runtime/integrity";
import { LOADER_JS } from "../runtime/loader";
import { SHADERS_JS } from "../runtime/shaders";
import {
  assetBaseName, assetExtension, base64, downloadAsset, findAssetAddresses, isSiblingAsset, replaceAssetReferences, sha256Hex, withTimeout, type Asset, type FetchAsset,
} from "./assets";
import { escapeAttribute, escapeScript, escapeSource, escapeStyle, escapeText } from "./escape";
import { isSafeHeadElement } from "./head-extra";
import { SYSTEM_FONTS_META } from "./read";

/** The element naming the head's system fonts, or "" when there are none. */
function systemFontsLine(fonts: DesignDocument["head"]["fonts"]): string {
  const system = fonts.filter((f) => f.source === "system").map((f) => ({ family: f.family, weights: f.weights, italic: f.italic }));
  return system.length ? `<meta name="${SYSTEM_FONTS_META}" content="${escapeAttribute(JSON.stringify(system))}" />` : "";
}

export type WriteMode = "cdn" | "single-file" | "inline-assets" | "sibling-assets";

export interface WriteOptions {
  /** "cdn" when absent: the page loads its runtime from the pinned addresses and keeps its assets remote. */
  mode?: WriteMode;
  /** The runtime's offline text (the vendor pack); needed for "single-file". */
  vendor?: string;
  /** The shader script with its library inside (the shader pack); needed for "single-file" when the design has shader layers. */
  shaders?: string;
  fetchAsset?: FetchAsset;
  /** "keep" leaves the address of an asset that fails to download. */
  missingAssets?: "fail" | "keep";
  /** Names the folder of sibling asset files. */
  baseName?: string;
  /**
   * Reads a sibling asset file the page refers to ("name.assets/…", beside the page), so that
   * writing it again under another name or mode carries the asset along.
   */
  readSiblingAsset?: (path: string) => Promise<Asset>;
}

export interface WrittenFile {
  path: string;
  bytes: Uint8Array;
}

export interface WriteResult {
  html: string;
  files: WrittenFile[];
}

/** The class order of a document's theme (Tailwind's own order). */
export async function classSorter(doc: DesignDocument): Promise<(classes: string[]) => string[]> {
  try {
    const engine = await classEngineFor(printTheme(doc.theme));
    return (classes) => engine.sort(classes);
  } catch {
    // A theme that does not compile still saves; its classes keep Tailwind's default order.
    const engine = await classEngineFor("");
    return (classes) => engine.sort(classes);
  }
}

const SHADER_ELEMENT = new RegExp(`<${SHADER_TAG}[\\s/>]`, "i");

/** Whether printed source has a shader element, its tag in any case. */
export const usesShaders = (source: string): boolean => SHADER_ELEMENT.test(source);

/**
 * The page text of a document, before any asset is fetched. `shaders` is the shader script
 * the page carries when the source has a shader element (the one that loads its library from
 * the pinned address when absent).
 */
export function pageText(doc: DesignDocument, source: string, parts: { fontLine: string; runtime: string; shaders?: string }): string {
  const head = doc.head;
  const extra = head.extra.filter(isSafeHeadElement);
  const faces = printFontFaces(head.fonts);
  const theme = printTheme(doc.theme) + (faces ? "\n" + faces : "");
  const lines = [
    "<!doctype html>",
    `<html lang="${escapeAttribute(head.lang)}">`,
    "<head>",
    '  <meta charset="utf-8" />',
    '  <meta name="viewport" content="width=device-width, initial-scale=1" />',
    '  <meta name="generator" content="Plovik" />',
    '  <meta name="plovik-format" content="1" />',
    `  <title>${escapeText(head.title)}</title>`,
    `  ${parts.fontLine}`,
    ...(systemFontsLine(head.fonts) ? [`  ${systemFontsLine(head.fonts)}`] : []),
    `  ${extra.join("\n  ")}`,
    `  <style type="text/tailwindcss" id="plovik-theme">${escapeStyle(theme)}</style>`,
  ];
  if (!parts.runtime) {
    // Pinned to the exact published file, so a changed or hijacked copy on the CDN never runs.
    lines.push(`  <script defer src="${escapeAttribute(CDN.tailwindBrowser)}" integrity="${INTEGRITY.tailwindBrowser}" crossorigin="anonymous"></script>`);
  }
  lines.push(
    "</head>",
    "<body>",
    `  <script type="text/tsx" id="plovik-source">\n${escapeSource(source)}</script>`,
    '  <div id="plovik-root"></div>',
    `  ${parts.runtime ? `<script>${escapeScript(parts.runtime)}</script>` : ""}`,
  );
  const shaders = usesShaders(source) ? `<script type="module" id="plovik-shaders">${escapeScript(parts.shaders ?? SHADERS_JS)}</script>` : "";
  lines.push(
    `  ${shaders}<script type="module" id="plovik-runtime" data-plovik-runtime="${RUNTIME_VERSION}">${escapeScript(LOADER_JS)}</script>`,
    "</body>",
    "</html>",
  );
  return lines.join("\n") + "\n";
}

async function downloadFontSheet(address: string, fetchAsset: FetchAsset | undefined): Promise<string> {
  const failed = () => new Error("Google Fonts could not be downloaded for offline export.");
  return withTimeout(async (signal) => {
    let response: Response;
    try {
      response = await (fetchAsset ?? ((a, init) => fetch(a, init)))(address, { signal });
    } catch {
      throw failed();
    }
    if (!response.ok) throw failed();
    return response.text();
  }, failed);
}

async function readSibling(address: string, options: WriteOptions): Promise<Asset> {
  const path = address.slice(2);
  if (!options.readSiblingAsset) throw new Error(`The asset file ${path} beside the design could not be read.`);
  try {
    return await options.readSiblingAsset(path);
  } catch (err) {
    throw new Error(`The asset file ${path} beside the design could not be read: ${err instanceof Error ? err.message : String(err)}`);
  }
}

/** The absolute addresses of the self-hosted font files, which a page that must open offline carries too. */
export function fontFileAddresses(doc: DesignDocument): string[] {
  const found = new Set<string>();
  for (const font of doc.head.fonts) {
    if (typeof font.source !== "object") continue;
    for (const face of font.source.faces) if (/^https?:\/\//i.test(face.url)) found.add(face.url);
  }
  return [...found];
}

/** Writes a design page; fails only when the mode's assets or runtime cannot be had. */
export async function writeDesign(doc: DesignDocument, options: WriteOptions = {}): Promise<WriteResult> {
  const mode = options.mode ?? "cdn";
  if (mode === "single-file" && !options.vendor) throw new Error("Single-file export requires the bundled runtime.");
  const runtime = mode === "single-file" ? options.vendor! : "";
  const sortClasses = await classSorter(doc);
  const source = printSource(doc, { sortClasses });
  if (mode === "single-file" && usesShaders(source) && !options.shaders) throw new Error("Single-file export requires the bundled runtime.");
  const fontsAddress = googleFontsURL(doc.head.fonts);
  let fontLine = fontsAddress ? `<link rel="stylesheet" href="${escapeAttribute(fontsAddress)}" />` : "";
  if (mode === "single-file" && fontsAddress) {
    // The address rides along so that reading the page gives the head fonts back.
    const sheet = await downloadFontSheet(fontsAddress, options.fetchAsset);
    fontLine = `<style data-plovik-fonts="${escapeAttribute(fontsAddress)}">${escapeStyle(sheet)}</style>`;
  }
  let html = pageText(doc, source, { fontLine, runtime, shaders: mode === "single-file" ? options.shaders : undefined });
  const files: WrittenFile[] = [];
  if (mode === "cdn") return { html, files };

  const fetched = new Map<string, Asset>();
  const addresses = findAssetAddresses(html);
  if (mode === "single-file") addresses.push(...fontFileAddresses(doc).filter((a) => !addresses.includes(a)));
  for (const address of addresses) {
    try {
      fetched.set(address, isSiblingAsset(address) ? await readSibling(address, options) : await downloadAsset(address, options.fetchAsset));
    } catch (err) {
      if (options.missingAssets === "keep") continue;
      throw err;
    }
  }
  const base = assetBaseName(options.baseName);
  const replacements = new Map<string, string>();
  for (const [address, asset] of fetched) {
    if (mode === "sibling-assets") {
      const path = `${base}.assets/${await sha256Hex(asset.bytes)}.${assetExtension(address)}`;
      if (!files.some((f) => f.path === path)) files.push({ path, bytes: asset.bytes });
      replacements.set(address, `./${path}`);
    } else replacements.set(address, `data:${asset.type};base64,${base64(asset.bytes)}`);
  }
  html = replaceAssetReferences(html, replacements);
  return { html, files };
}
