// The picture of a design card: its thumbnail address, else the copy kept in the mirror,
// else the provider's own thumbnail, each cached for the next time.

import type { SyncEngine } from "../../document/storage";
import type { HomeDocument } from "./listing";

export interface PreviewDeps {
  engine: SyncEngine;
  current(): string;
  fetchBytes(address: string): Promise<Uint8Array>;
}

const EPOCH = new Date(0).toISOString();

type ThumbnailAdapter = { getThumbnail?(id: string): Promise<Uint8Array | null> };

/** The image bytes of a card's preview, or null when there is none. */
export async function loadPreview(doc: HomeDocument, deps: PreviewDeps): Promise<Uint8Array | null> {
  const { mirror, providers } = deps.engine;
  if (doc.thumbnailURL) {
    let bytes: Uint8Array | null = null;
    try {
      bytes = await deps.fetchBytes(doc.thumbnailURL);
    } catch {
      bytes = null;
    }
    if (bytes && bytes.byteLength > 0) {
      if (deps.current() === doc.providerId) await mirror.writeThumb(doc.id, bytes, doc.previewUpdatedAt ?? doc.updatedAt).catch(() => false);
      return bytes;
    }
  }
  const local = await mirror.readThumb(doc.id);
  if (local && local.byteLength > 0) return local;
  let adapter: ThumbnailAdapter;
  try {
    adapter = providers.adapter(doc.providerId) as ThumbnailAdapter;
  } catch {
    return null;
  }
  const own = await adapter.getThumbnail?.(doc.id).catch(() => null);
  if (own && own.byteLength > 0) {
    await mirror.writeThumb(doc.id, own, EPOCH).catch(() => false);
    return own;
  }
  return null;
}

export async function fetchBytes(address: string): Promise<Uint8Array> {
  const answer = await fetch(address);
  if (!answer.ok) throw new Error(`The thumbnail did not load (${answer.status})`);
  return new Uint8Array(await answer.arrayBuffer());
}
