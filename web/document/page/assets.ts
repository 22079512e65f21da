// Fetching the remote assets a page refers to, so it can be saved with them inside or beside it.

// The design share service and the Google Fonts file host are build settings.
export const SHARE_ADDRESS: string = (import.meta.env?.VITE_PLOVIK_SHARE_URL as string | undefined) ?? "https://share.plovik.com";
export const FONT_FILE_ADDRESS: string = (import.meta.env?.VITE_PLOVIK_FONT_FILES_URL as string | undefined) ?? "https://fonts.gstatic.com";

export const MAX_ASSET_BYTES = 33_554_432;
export const ASSET_TIMEOUT_MS = 30_000;

export type FetchAsset = (address: string, init: { signal: AbortSignal }) => Promise<Response>;

export interface Asset {
  bytes: Uint8Array;
  type: string;
}

const escapeRe = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

/** A sibling asset file of a page written in the "sibling-assets" mode, as the page refers to it. */
const SIBLING = "\\./[A-Za-z0-9_-]+\\.assets/[0-9a-f]{64}\\.[A-Za-z0-9]+";

/**
 * Asset references: an address that opens an attribute value (`="…"`, `={'…'}`), a property
 * value (`: '…'`) or a CSS `url(…)`. An address in running text is what a reader sees, and stays.
 */
function referencePattern(): RegExp {
  const share = SHARE_ADDRESS.replace(/\/+$/, "");
  const fonts = FONT_FILE_ADDRESS.replace(/\/+$/, "");
  const stop = "[^\\s\"'`<>)}]*";
  return new RegExp(`([=:]\\s*\\{?\\s*["'\`]|url\\(\\s*["']?)(${escapeRe(share)}/a/${stop}|${escapeRe(fonts)}/${stop}|${SIBLING})`, "g");
}

/** Whether an address is a sibling asset file ("./name.assets/…"). */
export const isSiblingAsset = (address: string) => new RegExp(`^${SIBLING}$`).test(address);

/** The asset addresses a page refers to, each once, in order of first appearance. */
export function findAssetAddresses(html: string): string[] {
  const found = new Set<string>();
  for (const m of html.matchAll(referencePattern())) if (m[2].startsWith("https://") || isSiblingAsset(m[2])) found.add(m[2]);
  return [...found];
}

/** The page with each asset reference that `replacements` names changed to its new address. */
export function replaceAssetReferences(html: string, replacements: ReadonlyMap<string, string>): string {
  if (!replacements.size) return html;
  const known = html.replace(referencePattern(), (whole, start: string, address: string) => {
    const next = replacements.get(address);
    return next === undefined ? whole : start + next;
  });
  // Addresses on other hosts (the files of a self-hosted font) change only where a style sheet refers to them.
  return known.replace(/url\(\s*(["']?)([^"')\s]+)\1\s*\)/g, (whole, quote: string, address: string) => {
    const next = replacements.get(address);
    return next === undefined ? whole : `url(${quote}${next}${quote})`;
  });
}

/** The body of an answer, refused with `tooLarge()` as soon as it passes `cap` bytes. */
export async function readCappedBody(response: Response, cap: number, tooLarge: () => Error): Promise<Uint8Array> {
  if (!response.body) {
    const bytes = new Uint8Array(await response.arrayBuffer());
    if (bytes.byteLength > cap) throw tooLarge();
    return bytes;
  }
  const reader = response.body.getReader();
  const chunks: Uint8Array[] = [];
  let total = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    total += value.byteLength;
    if (total > cap) {
      await reader.cancel().catch(() => undefined);
      throw tooLarge();
    }
    chunks.push(value);
  }
  const out = new Uint8Array(total);
  let at = 0;
  for (const c of chunks) {
    out.set(c, at);
    at += c.byteLength;
  }
  return out;
}

const readLimited = (response: Response) => readCappedBody(response, MAX_ASSET_BYTES, () => new Error("Asset exceeds 32 MB."));

/** Runs a request that gives up after 30 seconds. */
export async function withTimeout<T>(run: (signal: AbortSignal) => Promise<T>, onTimeout: () => Error): Promise<T> {
  const controller = new AbortController();
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<never>((_, reject) => {
    timer = setTimeout(() => {
      controller.abort();
      reject(onTimeout());
    }, ASSET_TIMEOUT_MS);
  });
  try {
    return await Promise.race([run(controller.signal), timeout]);
  } finally {
    clearTimeout(timer);
  }
}

export async function downloadAsset(address: string, fetchAsset: FetchAsset = (a, init) => fetch(a, init)): Promise<Asset> {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    throw new Error(`Asset download failed (bad address): ${address}`);
  }
  if (url.protocol !== "https:") throw new Error("Asset downloads require HTTPS.");
  return withTimeout(async (signal) => {
    const response = await fetchAsset(address, { signal });
    if (response.url && !response.url.startsWith("https://")) throw new Error("Asset downloads require HTTPS.");
    if (!response.ok) throw new Error(`Asset download failed (${response.status}): ${address}`);
    const announced = Number(response.headers.get("content-length") ?? "");
    if (Number.isFinite(announced) && announced > MAX_ASSET_BYTES) throw new Error("Asset exceeds 32 MB.");
    const bytes = await readLimited(response);
    const type = (response.headers.get("content-type") ?? "").split(";")[0].trim() || "application/octet-stream";
    return { bytes, type };
  }, () => new Error(`Asset download failed (time-out): ${address}`));
}

export function base64(bytes: Uint8Array): string {
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary);
}

export async function sha256Hex(bytes: Uint8Array): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", bytes as BufferSource);
  return [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, "0")).join("");
}

export function assetExtension(address: string): string {
  return /\.([A-Za-z0-9]+)(?=$|\?)/.exec(address)?.[1] ?? "bin";
}

export function assetBaseName(baseName: string | undefined): string {
  return baseName === undefined ? "design" : baseName.replace(/[^A-Za-z0-9_-]/g, "-");
}
