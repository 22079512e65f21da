// Images the user put on the canvas before they are uploaded: their type, their
// address on the asset service, their first displayed size, and the local copies the
// canvas shows until the upload is reachable.

import { MAX_ASSET_BYTES } from "../../document/page/assets";

/** The asset service; a build setting of the deployment. */
export const ASSET_BASE: string = (import.meta.env?.VITE_PLOVIK_ASSETS_URL as string | undefined) ?? "https://assets.plovik.com";

/** Callers refuse files larger than this. */
export const MAX_IMAGE_BYTES = MAX_ASSET_BYTES;

const EXTENSIONS: Record<string, string> = {
  "image/png": "png",
  "image/jpeg": "jpg",
  "image/webp": "webp",
  "image/gif": "gif",
  "image/avif": "avif",
  "image/svg+xml": "svg",
};

const TYPE_OF_EXTENSION: Record<string, string> = {
  png: "image/png", jpg: "image/jpeg", jpeg: "image/jpeg", webp: "image/webp", gif: "image/gif", avif: "image/avif", svg: "image/svg+xml",
};

/** The image type of a file, or null when it is not one the canvas takes. */
export function imageType(file: { type: string; name: string }): string | null {
  const type = file.type.split(";")[0].trim().toLowerCase();
  if (type) return type in EXTENSIONS ? type : null;
  const dot = file.name.lastIndexOf(".");
  return dot >= 0 ? TYPE_OF_EXTENSION[file.name.slice(dot + 1).toLowerCase()] ?? null : null;
}

export function assetExtension(type: string): string {
  return EXTENSIONS[type] ?? "bin";
}

/** The address of some bytes on the asset service: named by their SHA-256. */
export async function assetAddress(bytes: BufferSource, type: string, base = ASSET_BASE): Promise<string> {
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
  const hex = [...digest].map((b) => b.toString(16).padStart(2, "0")).join("");
  return `${base}/a/${hex}.${assetExtension(type)}`;
}

/** A new image's size: its natural size fitted into 800 pixels on the longer side, never enlarged. */
export function displayedImageSize(natural: { width: number; height: number } | null | undefined): { width: number; height: number } {
  if (!natural || !(natural.width > 0) || !(natural.height > 0)) return { width: 240, height: 160 };
  const f = Math.min(1, 800 / Math.max(natural.width, natural.height));
  return { width: Math.max(1, Math.round(natural.width * f)), height: Math.max(1, Math.round(natural.height * f)) };
}

type Probe = (address: string) => Promise<boolean>;

const reloadProbe: Probe = async (address) => {
  try {
    return (await fetch(address, { cache: "reload" })).ok;
  } catch {
    return false;
  }
};

/** Where an image shown from a local copy came from. */
const ORIGINAL = "data-pv-asset";

export interface AssetImages {
  /** Shows these bytes for the address until the upload is reachable. */
  add(address: string, blob: Blob): void;
  attach(world: Element): void;
  detach(): void;
  /** Points every image of a local address at its local copy; runs on every change of the world. */
  apply(): void;
  /** The upload is done: the images load the real address once it answers. */
  uploaded(address: string): Promise<void>;
}

export function createAssetImages(options: { probe?: Probe; base?: string } = {}): AssetImages {
  const probe = options.probe ?? reloadProbe;
  const base = options.base ?? ASSET_BASE;
  const local = new Map<string, string>();
  const retried = new Set<string>();
  let world: Element | null = null;

  const images = () => (world ? [...world.querySelectorAll("img")] : []);

  const onError = (e: Event) => {
    const img = e.target as HTMLImageElement | null;
    if (!img || img.tagName !== "IMG") return;
    const address = img.getAttribute("src") ?? "";
    if (!address.startsWith(`${base}/a/`) || retried.has(address)) return;
    retried.add(address);
    void probe(address).then((ok) => {
      if (!ok) return;
      for (const other of images()) if (other.getAttribute("src") === address) other.setAttribute("src", address);
    });
  };

  const restore = (address: string) => {
    for (const img of images()) {
      if (img.getAttribute(ORIGINAL) !== address) continue;
      img.removeAttribute(ORIGINAL);
      img.setAttribute("src", address);
    }
  };

  const assets: AssetImages = {
    add(address, blob) {
      const previous = local.get(address);
      if (previous) URL.revokeObjectURL(previous);
      local.set(address, URL.createObjectURL(blob));
      assets.apply();
    },
    attach(el) {
      assets.detach();
      world = el;
      // Load errors do not bubble, so they are caught on the way down.
      el.addEventListener("error", onError, true);
      assets.apply();
    },
    detach() {
      world?.removeEventListener("error", onError, true);
      world = null;
    },
    apply() {
      for (const img of images()) {
        const src = img.getAttribute("src") ?? "";
        const original = img.getAttribute(ORIGINAL);
        // The renderer wrote a new address over a local copy.
        const address = original !== null && !src.startsWith("blob:") ? src : original ?? src;
        if (original !== null && address !== original) img.removeAttribute(ORIGINAL);
        const url = local.get(address);
        if (!url) continue;
        if (img.getAttribute(ORIGINAL) !== address) img.setAttribute(ORIGINAL, address);
        if (src !== url) img.setAttribute("src", url);
      }
    },
    async uploaded(address) {
      const url = local.get(address);
      if (!url || !(await probe(address)) || local.get(address) !== url) return;
      local.delete(address);
      URL.revokeObjectURL(url);
      restore(address);
    },
  };
  return assets;
}
