// The "fig-kiwi" container and the ZIP archive around it, both ways. Every decompression of one
// read draws on one budget and is fed in small slices, so a bomb stops at the limit instead of
// filling memory first.

import { Inflate, Unzip, UnzipInflate, deflateSync, zipSync, type Zippable } from "fflate";
import { Decompress as ZstdDecompress } from "fzstd";
import { FIG_LIMITS, InflateBudget, LimitExceeded } from "./limits";

const MAGIC = "fig-kiwi";
const SLICE = 16 * 1024;

export interface FigContainer {
  version: number;
  chunks: Uint8Array[];
}

export function isFigKiwi(bytes: Uint8Array): boolean {
  if (bytes.length < 8) return false;
  for (let i = 0; i < 8; i++) if (bytes[i] !== MAGIC.charCodeAt(i)) return false;
  return true;
}

export function isZstandard(bytes: Uint8Array): boolean {
  return bytes.length >= 4 && bytes[0] === 0x28 && bytes[1] === 0xb5 && bytes[2] === 0x2f && bytes[3] === 0xfd;
}

export function readContainer(bytes: Uint8Array): FigContainer {
  if (!isFigKiwi(bytes) || bytes.length < 12) throw new Error("Invalid fig-kiwi container");
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const version = view.getUint32(8, true);
  const chunks: Uint8Array[] = [];
  let at = 12;
  while (at + 4 <= bytes.length) {
    const n = view.getUint32(at, true);
    const remaining = bytes.length - at - 4;
    if (n > remaining) throw new Error(`Corrupted .fig file: chunk at offset ${at} declares length ${n} but only ${remaining} bytes remain`);
    chunks.push(bytes.subarray(at + 4, at + 4 + n));
    at += 4 + n;
  }
  if (chunks.length < 2) throw new Error("Invalid fig-kiwi container");
  return { version, chunks };
}

export function writeContainer(schemaDeflated: Uint8Array, messageDeflated: Uint8Array, version: number): Uint8Array {
  const out = new Uint8Array(12 + 4 + schemaDeflated.length + 4 + messageDeflated.length);
  const view = new DataView(out.buffer);
  for (let i = 0; i < 8; i++) out[i] = MAGIC.charCodeAt(i);
  view.setUint32(8, version, true);
  view.setUint32(12, schemaDeflated.length, true);
  out.set(schemaDeflated, 16);
  const at = 16 + schemaDeflated.length;
  view.setUint32(at, messageDeflated.length, true);
  out.set(messageDeflated, at + 4);
  return out;
}

function join(parts: Uint8Array[], total: number): Uint8Array {
  if (parts.length === 1) return parts[0];
  const out = new Uint8Array(total);
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

/** Raw DEFLATE, counted against the budget as it inflates. */
export function inflateCounted(data: Uint8Array, budget: InflateBudget): Uint8Array {
  const parts: Uint8Array[] = [];
  let total = 0;
  let ended = false;
  const inflater = new Inflate((chunk, final) => {
    budget.take(chunk.length);
    parts.push(chunk);
    total += chunk.length;
    if (final) ended = true;
  });
  for (let at = 0; at < data.length; at += SLICE) inflater.push(data.subarray(at, at + SLICE), at + SLICE >= data.length);
  if (data.length === 0) inflater.push(data, true);
  if (!ended) throw new Error("unexpected EOF");
  return join(parts, total);
}

/** Zstandard, counted the same way; a frame asking for a window past the budget is refused first. */
export function zstdCounted(data: Uint8Array, budget: InflateBudget): Uint8Array {
  const window = zstdWindow(data);
  if (window !== null && window > budget.limit - budget.used) throw new LimitExceeded("inflatedBytes");
  const parts: Uint8Array[] = [];
  let total = 0;
  const stream = new ZstdDecompress((chunk) => {
    budget.take(chunk.length);
    parts.push(chunk);
    total += chunk.length;
  });
  for (let at = 0; at < data.length; at += SLICE) stream.push(data.subarray(at, at + SLICE), at + SLICE >= data.length);
  return join(parts, total);
}

/** The window (or, for a single-segment frame, the content size) the first frame declares. */
function zstdWindow(d: Uint8Array): number | null {
  if (!isZstandard(d) || d.length < 6) return null;
  const flags = d[4];
  const single = (flags >> 5) & 1;
  const fcf = flags >> 6;
  if (!single) {
    const base = 2 ** (10 + (d[5] >> 3));
    return base + (base / 8) * (d[5] & 7);
  }
  const dictBytes = [0, 1, 2, 4][flags & 3];
  const at = 5 + dictBytes;
  const size = [1, 2, 4, 8][fcf];
  let v = 0;
  for (let i = size - 1; i >= 0; i--) v = v * 256 + (d[at + i] ?? 0);
  return fcf === 1 ? v + 256 : v;
}

/** The message chunk: Zstandard by its magic, else raw DEFLATE. */
export function decompressMessage(chunk: Uint8Array, budget: InflateBudget): Uint8Array {
  try {
    return isZstandard(chunk) ? zstdCounted(chunk, budget) : inflateCounted(chunk, budget);
  } catch (error) {
    if (error instanceof LimitExceeded) throw error;
    throw new Error("Failed to decompress fig-kiwi data chunk");
  }
}

export interface ArchiveEntries {
  entries: Map<string, Uint8Array>;
  names: string[];
}

/**
 * The entries of a ZIP archive, inflated as they stream past; `wanted` chooses which are kept,
 * every name is listed.
 */
export function unzipCounted(bytes: Uint8Array, budget: InflateBudget, wanted: (name: string) => boolean): ArchiveEntries {
  const entries = new Map<string, Uint8Array>();
  const names: string[] = [];
  let failure: unknown = null;
  const unzip = new Unzip((file) => {
    names.push(file.name);
    if (names.length > FIG_LIMITS.entries) {
      failure ??= new LimitExceeded("entries");
      return;
    }
    if (!wanted(file.name) || failure) return;
    const parts: Uint8Array[] = [];
    let total = 0;
    file.ondata = (error, chunk, final) => {
      if (failure) return;
      if (error) {
        failure = error;
        return;
      }
      try {
        budget.take(chunk.length);
      } catch (limit) {
        failure = limit;
        file.terminate();
        return;
      }
      parts.push(chunk);
      total += chunk.length;
      if (final) entries.set(file.name, join(parts, total));
    };
    file.start();
  });
  unzip.register(UnzipInflate);
  try {
    for (let at = 0; at < bytes.length && !failure; at += SLICE) unzip.push(bytes.subarray(at, at + SLICE), at + SLICE >= bytes.length);
  } catch (error) {
    failure ??= error;
  }
  if (failure instanceof LimitExceeded) throw failure;
  if (failure) throw new Error("Corrupted .fig file: the archive cannot be read");
  return { entries, names };
}

export interface ArchiveInput {
  schemaDeflated: Uint8Array;
  kiwiData: Uint8Array;
  thumbnailPNG: Uint8Array;
  metaJSON: string;
  images: Map<string, Uint8Array> | Record<string, Uint8Array>;
  figKiwiVersion: number;
}

/** The archive: the container, thumbnail and images stored, the meta text deflated. */
export function buildArchive(input: ArchiveInput): Uint8Array {
  const messageDeflated = deflateSync(input.kiwiData);
  const container = writeContainer(input.schemaDeflated, messageDeflated, input.figKiwiVersion);
  const files: Zippable = {
    "canvas.fig": [container, { level: 0 }],
    "thumbnail.png": [input.thumbnailPNG, { level: 0 }],
    "meta.json": [new TextEncoder().encode(input.metaJSON), { level: 6 }],
  };
  const images = input.images instanceof Map ? [...input.images] : Object.entries(input.images);
  for (const [hash, data] of images) files[`images/${hash}`] = [data, { level: 0 }];
  return zipSync(files);
}
