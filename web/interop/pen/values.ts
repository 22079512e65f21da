// The value forms of .pen files shared by the writer and the reader: colour texts, camelCase
// enum names, image data URLs and their sniffed types.

import type { Colour } from "../../render/scene";
import { imageContentHash } from "../../render/content-hash";

export const PEN_VERSION = "2.8";

const channel = (c: number) => Math.min(255, Math.max(0, Math.round(c * 255))).toString(16).toUpperCase().padStart(2, "0");

/** "#RRGGBB", with "AA" only when alpha is below 1. */
export function colourText(c: Colour, alpha = c.a): string {
  return `#${channel(c.r)}${channel(c.g)}${channel(c.b)}${alpha < 1 ? channel(alpha) : ""}`;
}

/** A hex colour text (#RGB, #RGBA, #RRGGBB, #RRGGBBAA); null for anything else. */
export function parseColourText(text: string): Colour | null {
  const m = /^#([0-9a-f]{3,8})$/i.exec(text.trim());
  if (!m) return null;
  let hex = m[1];
  if (hex.length === 3 || hex.length === 4) hex = [...hex].map((h) => h + h).join("");
  if (hex.length !== 6 && hex.length !== 8) return null;
  const at = (i: number) => parseInt(hex.slice(i, i + 2), 16) / 255;
  return { r: at(0), g: at(2), b: at(4), a: hex.length === 8 ? at(6) : 1 };
}

/** "ANGLE_AND_LENGTH" → "angleAndLength". */
export function camel(name: string): string {
  return name.toLowerCase().replace(/_([a-z])/g, (_, c: string) => c.toUpperCase());
}

/** "angleAndLength" → "ANGLE_AND_LENGTH" (also "angle-and-length" and "angle_and_length"). */
export function upperSnake(name: string): string {
  return name.replace(/([a-z0-9])([A-Z])/g, "$1_$2").replace(/[-\s]/g, "_").toUpperCase();
}

/** The image's type from its first bytes; anything unknown counts as PNG. */
export function sniffPenImage(bytes: Uint8Array): string {
  const ascii = (from: number, to: number) => String.fromCharCode(...bytes.subarray(from, to));
  if (bytes[0] === 0x89 && bytes[1] === 0x50 && bytes[2] === 0x4e && bytes[3] === 0x47) return "image/png";
  if (bytes[0] === 0xff && bytes[1] === 0xd8) return "image/jpeg";
  if (ascii(0, 3) === "GIF") return "image/gif";
  if (ascii(8, 12) === "WEBP") return "image/webp";
  if (ascii(4, 8) === "ftyp") return "image/avif";
  return "image/png";
}

function base64(bytes: Uint8Array): string {
  let out = "";
  for (let i = 0; i < bytes.length; i += 0x8000) out += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(out);
}

export function imageDataUrl(bytes: Uint8Array): string {
  return `data:${sniffPenImage(bytes)};base64,${base64(bytes)}`;
}

/** The bytes of a base64 data URL; null for any other address or data that does not decode. */
export function dataUrlBytes(url: unknown): Uint8Array | null {
  if (typeof url !== "string") return null;
  const m = /^data:[^,;]*(?:;[^,;]*)*;base64,(.*)$/is.exec(url);
  if (!m) return null;
  try {
    const text = atob(m[1].replace(/\s+/g, ""));
    const out = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) out[i] = text.charCodeAt(i);
    return out;
  } catch {
    return null;
  }
}

export { imageContentHash };
