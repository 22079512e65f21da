// A raster image file as a one-image design: its size read from the header, its bytes stored once.

import type { DesignDocument } from "../document/model";
import { newId } from "../document/ids";
import { contentHash, sniffImage, type AssetSink } from "./convert/assets";
import { componentName } from "./convert/names";
import type { ImportedDesign } from "./convert/document";

export const FALLBACK_SIZE = { width: 400, height: 400 };

const be16 = (b: Uint8Array, at: number) => (b[at] << 8) | b[at + 1];
const le16 = (b: Uint8Array, at: number) => b[at] | (b[at + 1] << 8);
const be32 = (b: Uint8Array, at: number) => ((b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]) >>> 0;
const le24 = (b: Uint8Array, at: number) => b[at] | (b[at + 1] << 8) | (b[at + 2] << 16);
const le32 = (b: Uint8Array, at: number) => (b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24)) >>> 0;

/** The pixel size from the file's header; null when the header cannot be read. */
export function imageSize(bytes: Uint8Array, mimeType: string): { width: number; height: number } | null {
  const b = bytes;
  const has = (n: number) => b.length >= n;
  if (mimeType === "image/png" && has(24)) return { width: be32(b, 16), height: be32(b, 20) };
  if (mimeType === "image/gif" && has(10)) return { width: le16(b, 6), height: le16(b, 8) };
  if (mimeType === "image/jpeg") {
    let at = 2;
    while (at + 9 < b.length) {
      if (b[at] !== 0xff) return null;
      const marker = b[at + 1];
      const length = be16(b, at + 2);
      if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc) return { width: be16(b, at + 7), height: be16(b, at + 5) };
      if (length < 2) return null;
      at += 2 + length;
    }
    return null;
  }
  if (mimeType === "image/webp" && has(30)) {
    const chunk = String.fromCharCode(...b.subarray(12, 16));
    if (chunk === "VP8 ") return { width: le16(b, 26) & 0x3fff, height: le16(b, 28) & 0x3fff };
    if (chunk === "VP8L") {
      const v = le32(b, 21);
      return { width: (v & 0x3fff) + 1, height: ((v >>> 14) & 0x3fff) + 1 };
    }
    if (chunk === "VP8X") return { width: le24(b, 24) + 1, height: le24(b, 27) + 1 };
  }
  return null;
}

export async function imageToDocument(bytes: Uint8Array, sink: AssetSink, options: { title?: string } = {}): Promise<ImportedDesign> {
  const mimeType = sniffImage(bytes);
  if (mimeType === "image/svg+xml") throw new Error("Import SVG files as SVG, not as images");
  const read = imageSize(bytes, mimeType);
  const size = read && read.width > 0 && read.height > 0 ? read : FALLBACK_SIZE;
  const report: ImportedDesign["report"] = { lossy: [], detached: [] };
  // An unreadable header leaves the picture's size unknown; the report says so instead of guessing silently.
  if (!read) report.lossy.push({ layer: options.title ?? "Image", what: `the image's size could not be read from the file: it is placed at ${FALLBACK_SIZE.width} by ${FALLBACK_SIZE.height}` });
  const src = await sink(bytes, mimeType, `image:${await contentHash(bytes)}`);
  const title = options.title ?? "Image";
  const name = componentName(title, "Image");
  const rootId = newId();
  const doc: DesignDocument = {
    format: 1,
    head: { title, lang: "en", fonts: [], extra: [] },
    theme: { tokens: [], modes: [], extraCss: "" },
    components: new Map([[name, { name, props: [{ name: "className", type: { kind: "string" }, optional: true, default: "" }], variantMaps: [], rootId }]]),
    order: [{ kind: "component", name }],
    pages: [{ id: newId(), name: "Page 1", kind: "canvas", items: [{ id: newId(), component: name, props: {}, x: 0, y: 0, width: size.width, height: size.height }] }],
    nodes: new Map([[rootId, { id: rootId, parentId: null, component: name, kind: "element", tag: "img", className: { classes: ["block", "size-full", "object-contain"], parts: [{ kind: "prop", prop: "className" }] }, attrs: [{ name: "src", value: { kind: "literal", value: src } }, { name: "alt", value: { kind: "literal", value: options.title ?? "Image" } }], childIds: [] }]]),
  };
  return { doc, report };
}
