// Images, masks and fonts an import stores: keyed by a SHA-256 of their bytes so that two different
// files never share a key, shown under placeholder addresses until the sink has stored them.

export type AssetSink = (bytes: Uint8Array, mimeType: string, key: string) => Promise<string>;

/** Never resolves: reserved for examples, so a placeholder left behind cannot reach anyone. */
export const PLACEHOLDER_HOST = "plovik-asset.invalid";

const EXTENSIONS: Record<string, string> = {
  "image/png": "png", "image/jpeg": "jpg", "image/gif": "gif", "image/webp": "webp", "image/avif": "avif", "image/svg+xml": "svg",
  "font/woff2": "woff2", "font/woff": "woff", "font/ttf": "ttf", "font/otf": "otf",
};

export interface Asset {
  url: string;
  bytes: Uint8Array;
  mimeType: string;
}

export async function contentHash(bytes: Uint8Array): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", bytes as BufferSource);
  return [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, "0")).join("");
}

export class AssetTable {
  readonly entries = new Map<string, Asset>();

  /** The placeholder address of the asset under key, adding it once. */
  add(key: string, bytes: Uint8Array, mimeType: string): string {
    const known = this.entries.get(key);
    if (known) return known.url;
    const url = `https://${PLACEHOLDER_HOST}/${this.entries.size + 1}.${EXTENSIONS[mimeType] ?? "bin"}`;
    this.entries.set(key, { url, bytes, mimeType });
    return url;
  }

  /** Stores every asset through the sink, six at a time, and answers placeholder → stored address. */
  async upload(sink: AssetSink, parallel = 6): Promise<Map<string, string>> {
    const out = new Map<string, string>();
    const queue = [...this.entries];
    const worker = async () => {
      for (let next = queue.shift(); next; next = queue.shift()) {
        const [key, asset] = next;
        out.set(asset.url, await sink(asset.bytes, asset.mimeType, key));
      }
    };
    await Promise.all(Array.from({ length: Math.min(parallel, queue.length) }, worker));
    return out;
  }
}

/** Sniffs an image's MIME type from its first bytes; anything unknown counts as PNG. */
export function sniffImage(bytes: Uint8Array): string {
  const b = bytes;
  const ascii = (from: number, to: number) => String.fromCharCode(...b.subarray(from, to));
  if (b[0] === 0x89 && b[1] === 0x50 && b[2] === 0x4e && b[3] === 0x47) return "image/png";
  if (b[0] === 0xff && b[1] === 0xd8) return "image/jpeg";
  if (ascii(0, 3) === "GIF") return "image/gif";
  if (ascii(0, 2) === "RI" && ascii(8, 10) === "WE") return "image/webp";
  if (ascii(4, 8) === "ftyp") return "image/avif";
  const head = new TextDecoder().decode(b.subarray(0, 256)).trimStart();
  if (head.startsWith("<svg") || head.startsWith("<?xml")) return "image/svg+xml";
  return "image/png";
}
