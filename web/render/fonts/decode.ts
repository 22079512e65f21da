// Font files to plain sfnt bytes: WOFF2 through the wawoff2 decoder, WOFF decoded here, TrueType,
// OpenType and collections as they are.

export type FontKind = "woff2" | "woff" | "sfnt" | null;

export function fontKind(bytes: Uint8Array): FontKind {
  if (bytes.length < 4) return null;
  const tag = String.fromCharCode(bytes[0], bytes[1], bytes[2], bytes[3]);
  if (tag === "wOF2") return "woff2";
  if (tag === "wOFF") return "woff";
  if ((bytes[0] === 0 && bytes[1] === 1 && bytes[2] === 0 && bytes[3] === 0) || tag === "OTTO" || tag === "true" || tag === "ttcf") return "sfnt";
  return null;
}

type Woff2Decoder = (bytes: Uint8Array) => Promise<Uint8Array>;
let woff2: Promise<Woff2Decoder> | null = null;

function loadWoff2(): Promise<Woff2Decoder> {
  woff2 ??= import("wawoff2/decompress.js")
    .then((m) => (m.default ?? m) as Woff2Decoder)
    .catch((e: unknown) => {
      woff2 = null;
      const status = (e as { status?: number }).status;
      throw new Error(`Could not load the WOFF2 decoder (${status ?? (e instanceof Error ? e.message : String(e))})`);
    });
  return woff2;
}

async function inflate(bytes: Uint8Array): Promise<Uint8Array> {
  const stream = new Blob([bytes as BlobPart]).stream().pipeThrough(new DecompressionStream("deflate"));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

/** A WOFF file's sfnt: each table inflated when stored smaller than its size, the directory rebuilt. */
export async function decodeWoff(bytes: Uint8Array): Promise<Uint8Array> {
  if (fontKind(bytes) !== "woff" || bytes.length < 44) throw new Error("Not a WOFF font");
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const flavor = view.getUint32(4);
  const count = view.getUint16(12);
  if (44 + count * 20 > bytes.length) throw new Error("Truncated WOFF table directory");
  const tables: Array<{ tag: number; checksum: number; data: Uint8Array }> = [];
  for (let i = 0; i < count; i++) {
    const at = 44 + i * 20;
    const tag = view.getUint32(at);
    const offset = view.getUint32(at + 4);
    const compLength = view.getUint32(at + 8);
    const origLength = view.getUint32(at + 12);
    const checksum = view.getUint32(at + 16);
    if (offset + compLength > bytes.length) throw new Error("Truncated WOFF table");
    const stored = bytes.subarray(offset, offset + compLength);
    const data = compLength < origLength ? await inflate(stored) : stored;
    if (data.length !== origLength) throw new Error("Truncated WOFF table");
    tables.push({ tag, checksum, data });
  }
  const headerSize = 12 + count * 16;
  const padded = (n: number) => (n + 3) & ~3;
  const total = tables.reduce((n, t) => n + padded(t.data.length), headerSize);
  const out = new Uint8Array(total);
  const o = new DataView(out.buffer);
  let power = 1;
  let log = 0;
  while (power * 2 <= count) {
    power *= 2;
    log++;
  }
  o.setUint32(0, flavor);
  o.setUint16(4, count);
  o.setUint16(6, power * 16);
  o.setUint16(8, log);
  o.setUint16(10, count * 16 - power * 16);
  let offset = headerSize;
  tables.forEach((t, i) => {
    const at = 12 + i * 16;
    o.setUint32(at, t.tag);
    o.setUint32(at + 4, t.checksum);
    o.setUint32(at + 8, offset);
    o.setUint32(at + 12, t.data.length);
    out.set(t.data, offset);
    offset += padded(t.data.length);
  });
  return out;
}

/** Plain sfnt bytes of any supported font file; throws for anything else. */
export async function decodeFont(bytes: Uint8Array): Promise<Uint8Array> {
  switch (fontKind(bytes)) {
    case "sfnt":
      return bytes;
    case "woff":
      return decodeWoff(bytes);
    case "woff2": {
      const decode = await loadWoff2();
      try {
        return new Uint8Array(await decode(bytes));
      } catch {
        throw new Error("ConvertWOFF2ToTTF failed");
      }
    }
    default:
      throw new Error("Not a font file");
  }
}
