// Opening a .fig archive: the container entry, its schema and message, the images, the thumbnail
// and the meta text, under the read limits.

import { decompressMessage, inflateCounted, isFigKiwi, readContainer, unzipCounted } from "./container";
import { KiwiCodec, type KiwiRecord, type PageManifestEntry } from "./kiwi";
import { FIG_LIMITS, FigTooLargeError, InflateBudget, LimitExceeded } from "./limits";

export interface FigArchive {
  nodeChanges: KiwiRecord[];
  blobs: Uint8Array[];
  figKiwiVersion: number;
  figSchemaDeflated: Uint8Array;
  images: Map<string, Uint8Array>;
  thumbnailPNG: Uint8Array | null;
  metaJSON: string | null;
  /** The decoded message itself, for the readers that want more than the node changes. */
  message: KiwiRecord;
}

export interface DecodedContainer {
  codec: KiwiCodec;
  message: KiwiRecord;
  messageBytes: Uint8Array;
  version: number;
  schemaDeflated: Uint8Array;
}

/** Schema and message of a container; a bad message reads as a damaged file. */
export function decodeContainer(bytes: Uint8Array, budget: InflateBudget, onPages?: (pages: PageManifestEntry[]) => void): DecodedContainer {
  const { version, chunks } = readContainer(bytes);
  const messageBytes = decompressMessage(chunks[1], budget);
  let codec: KiwiCodec;
  try {
    codec = KiwiCodec.fromBinary(inflateCounted(chunks[0], budget));
  } catch (error) {
    if (error instanceof LimitExceeded) throw error;
    throw new Error("Corrupted .fig file: its schema cannot be read");
  }
  if (!codec.has("Message")) throw new Error("Corrupted .fig file: its schema has no Message");
  if (onPages) {
    try {
      onPages(codec.scanPages(messageBytes));
    } catch (error) {
      if (error instanceof LimitExceeded) throw error;
      console.warn("Failed to scan FIG page manifest; continuing with full decode:", error);
    }
  }
  let message: KiwiRecord;
  try {
    message = codec.decode(messageBytes);
  } catch (error) {
    if (error instanceof LimitExceeded) throw error;
    throw new Error(`Corrupted .fig file: ${error instanceof Error ? error.message : String(error)}`);
  }
  return { codec, message, messageBytes, version, schemaDeflated: chunks[0].slice() };
}

const CANVAS_NAMES = new Set(["canvas.fig", "canvas"]);
const wantedEntry = (name: string) => CANVAS_NAMES.has(name) || name.startsWith("images/") || name === "thumbnail.png" || name === "meta.json";

/** Drops repeated plugin data entries and every relaunch entry, in place. */
function tidyPluginData(node: KiwiRecord): void {
  if (Array.isArray(node.pluginData)) {
    const seen = new Set<string>();
    node.pluginData = node.pluginData.filter((e) => {
      const r = e as KiwiRecord;
      const key = JSON.stringify([r?.pluginId ?? r?.pluginID, r?.key, r?.value]);
      if (seen.has(key)) return false;
      seen.add(key);
      return true;
    });
  }
  delete node.pluginRelaunchData;
}

/** The container entry of an archive (or the bytes, when they are a bare container) with its images and extras. */
function openArchive(bytes: Uint8Array, budget: InflateBudget): { container: Uint8Array; images: Map<string, Uint8Array>; thumbnailPNG: Uint8Array | null; metaJSON: string | null } {
  if (bytes.length > FIG_LIMITS.readBytes) throw new LimitExceeded("readBytes");
  let container: Uint8Array | undefined;
  const images = new Map<string, Uint8Array>();
  let thumbnailPNG: Uint8Array | null = null;
  let metaJSON: string | null = null;
  if (isFigKiwi(bytes)) container = bytes;
  else {
    const { entries, names } = unzipCounted(bytes, budget, wantedEntry);
    container = entries.get("canvas.fig") ?? entries.get("canvas");
    if (!container) {
      const all = unzipCounted(bytes, budget, (n) => !/\.(png|jpg|json)$/i.test(n));
      let best: Uint8Array | undefined;
      for (const data of all.entries.values()) if (!best || data.length > best.length) best = data;
      if (!best) throw new Error(`No canvas data found in .fig file. Entries: ${names.join(", ")}`);
      container = best;
    }
    for (const [name, data] of entries) {
      if (name.startsWith("images/") && name.length > 7) images.set(name.slice(7), data);
    }
    thumbnailPNG = entries.get("thumbnail.png") ?? null;
    const meta = entries.get("meta.json");
    metaJSON = meta ? new TextDecoder().decode(meta) : null;
  }
  return { container, images, thumbnailPNG, metaJSON };
}

/** Only the page list of a file: the message is scanned, not decoded. */
export function scanFigPages(bytes: Uint8Array, name = "This .fig file"): PageManifestEntry[] {
  return underLimits(name, () => {
    const budget = new InflateBudget();
    const { chunks } = readContainer(openArchive(bytes, budget).container);
    const message = decompressMessage(chunks[1], budget);
    return KiwiCodec.fromBinary(inflateCounted(chunks[0], budget)).scanPages(message);
  });
}

function parseArchiveInner(bytes: Uint8Array, onPages?: (pages: PageManifestEntry[]) => void): FigArchive {
  const budget = new InflateBudget();
  const { container, images, thumbnailPNG, metaJSON } = openArchive(bytes, budget);
  const decoded = decodeContainer(container, budget, onPages);
  const nodeChanges = Array.isArray(decoded.message.nodeChanges) ? (decoded.message.nodeChanges as KiwiRecord[]).filter((n) => n && typeof n === "object") : [];
  if (nodeChanges.length === 0) throw new Error("No nodes found in .fig file");
  for (const node of nodeChanges) tidyPluginData(node);
  const blobs = (Array.isArray(decoded.message.blobs) ? decoded.message.blobs : []).map((b) => {
    const data = (b as KiwiRecord | null)?.bytes;
    return data instanceof Uint8Array ? data : new Uint8Array(0);
  });
  return { nodeChanges, blobs, figKiwiVersion: decoded.version, figSchemaDeflated: decoded.schemaDeflated, images, thumbnailPNG, metaJSON, message: decoded.message };
}

/** Runs a read and turns a limit into the sentence naming the file. */
export function underLimits<T>(name: string, read: () => T): T {
  try {
    return read();
  } catch (error) {
    if (error instanceof LimitExceeded || error instanceof RangeError) throw new FigTooLargeError(name);
    throw error instanceof Error ? error : new Error(String(error));
  }
}

export function parseFigArchive(bytes: Uint8Array, onPages?: (pages: PageManifestEntry[]) => void, name = "This .fig file"): FigArchive {
  return underLimits(name, () => parseArchiveInner(bytes, onPages));
}
