// Links between a design's screens and frames of the Paper and Pencil apps: the link kept on the
// screen's root element, the content hashes compared, the state of each side, and the .pen frame
// objects that pass to and from Pencil.

export const SYNC_APPS = ["paper", "pencil"] as const;
export type SyncApp = (typeof SYNC_APPS)[number];
export const SYNC_APP_NAMES: Record<SyncApp, string> = { paper: "Paper", pencil: "Pencil" };

export interface SyncLink {
  app: SyncApp;
  file: string;
  node: string;
  remote: string;
  local: string;
}

export type SyncState = { state: "both" | "plovik" | "theirs" | "same" } | { state: "error"; message: string };

export const SYNC_TEXTS = {
  noFrame: "The .pen export has no frame.",
} as const;

/** The link as URL query text, keys in the order app, file, node, remote, local. */
export function formatSyncLink(link: SyncLink): string {
  const q = new URLSearchParams();
  q.set("app", link.app);
  q.set("file", link.file);
  q.set("node", link.node);
  q.set("remote", link.remote);
  q.set("local", link.local);
  return q.toString();
}

/** A link, or null when the app is not one of the two or the file or node is empty. */
export function parseSyncLink(value: string | null | undefined): SyncLink | null {
  if (!value) return null;
  const q = new URLSearchParams(value);
  const app = q.get("app");
  const file = q.get("file") ?? "";
  const node = q.get("node") ?? "";
  if (!SYNC_APPS.includes(app as SyncApp) || file === "" || node === "") return null;
  return { app: app as SyncApp, file, node, remote: q.get("remote") ?? "", local: q.get("local") ?? "" };
}

const OFFSET = 14695981039346656037n;
const PRIME = 1099511628211n;
const MASK = (1n << 64n) - 1n;

/** 64-bit FNV-1a over the UTF-8 bytes, as 16 lower-case hex digits. */
export function contentHash(text: string): string {
  let h = OFFSET;
  for (const b of new TextEncoder().encode(text)) h = ((h ^ BigInt(b)) * PRIME) & MASK;
  return h.toString(16).padStart(16, "0");
}

/** The hash of a screen's HTML without its link attributes or the white space between tags. */
export function screenHash(html: string): string {
  const cleaned = html
    .replace(/\sdata-pv-sync\s*=\s*("[^"]*"|'[^']*')/g, "")
    .replace(/>\s+</g, "><")
    .trim();
  return contentHash(cleaned);
}

function stable(value: unknown): string {
  if (value === undefined || value === null) return "null";
  if (Array.isArray(value)) return `[${value.map((v) => (v === undefined ? "null" : stable(v))).join(",")}]`;
  if (typeof value === "object") {
    const entries = Object.entries(value as Record<string, unknown>).filter(([, v]) => v !== undefined).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
    return `{${entries.map(([k, v]) => `${JSON.stringify(k)}:${stable(v)}`).join(",")}}`;
  }
  return JSON.stringify(value) ?? "null";
}

/** The hash of a Pencil frame object without its place. */
export function pencilHash(frame: Record<string, unknown>): string {
  const { x: _x, y: _y, ...rest } = frame;
  return contentHash(stable(rest));
}

export function syncState(link: SyncLink, local: string, remote: string | Error): SyncState {
  if (remote instanceof Error) return { state: "error", message: remote.message };
  const localChanged = local !== link.local;
  const remoteChanged = remote !== link.remote;
  return { state: localChanged && remoteChanged ? "both" : localChanged ? "plovik" : remoteChanged ? "theirs" : "same" };
}

/** The first frame of a .pen export without `id`, `x` and `y`. */
export function penFrameOf(penText: string): Record<string, unknown> {
  let file: unknown;
  try {
    file = JSON.parse(penText);
  } catch {
    throw new Error(SYNC_TEXTS.noFrame);
  }
  const first = (file as { children?: unknown[] } | null)?.children?.[0];
  if (!first || typeof first !== "object" || Array.isArray(first)) throw new Error(SYNC_TEXTS.noFrame);
  const { id: _id, x: _x, y: _y, ...frame } = first as Record<string, unknown>;
  return frame;
}

/** A .pen text of one frame at 0, 0 with the variables it uses. */
export function penDocumentOf(frame: Record<string, unknown>, variables?: Record<string, unknown>): string {
  const { x: _x, y: _y, ...rest } = frame;
  return JSON.stringify({ version: "2.8", children: [rest], ...(variables ? { variables } : {}) }, null, 2);
}
