// A capture travelling inside clipboard HTML as a Base64 block between two markers.

import type { Capture } from "./types";

export function base64Bytes(text: string): Uint8Array {
  const binary = atob(text.replace(/\s+/g, ""));
  const out = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) out[i] = binary.charCodeAt(i);
  return out;
}

export interface Snapshot {
  capture: Capture;
  images: Record<string, string>;
  fonts: Record<string, string>;
}

export function readSnapshotHTML(html: string): Snapshot | null {
  const open = "(plovik-snapshot)";
  const start = html.indexOf(open);
  if (start < 0) return null;
  const end = html.indexOf("(/plovik-snapshot)", start + open.length);
  if (end < 0) return null;
  try {
    const json = new TextDecoder().decode(base64Bytes(html.slice(start + open.length, end).trim()));
    const value = JSON.parse(json) as Partial<Snapshot>;
    if (!value || typeof value !== "object" || !value.capture || typeof value.capture !== "object" || !(value.capture as Capture).root) return null;
    return { capture: value.capture as Capture, images: value.images ?? {}, fonts: value.fonts ?? {} };
  } catch {
    return null;
  }
}
