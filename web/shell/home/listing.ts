// The designs Home lists for the current storage provider: what the provider answers,
// merged with the browser's mirror of it, and kept fresh every minute and on every
// storage event of that provider.

import { createStore } from "zustand/vanilla";
import type { ListedDocument, ListingEntry, MirrorRecord, SyncEngine } from "../../document/storage";
import { errorReason } from "../kit/error-text";

export interface HomeDocument {
  id: string;
  providerId: string;
  name: string;
  updatedAt: string;
  archivedAt?: string;
  thumbnailURL?: string;
  previewUpdatedAt?: string;
}

/** What a provider lists: its documents, with an archive time and a thumbnail address where it keeps them. */
export type RemoteDocument = Pick<ListedDocument, "id" | "name" | "updatedAt"> & { archivedAt?: string; thumbnailURL?: string };

export type HomeListing =
  | { state: "loading" }
  | { state: "ready"; documents: HomeDocument[] }
  | { state: "failed"; message: string; documents: HomeDocument[] };

export const REFRESH_INTERVAL_MS = 60_000;

export interface MergeResult {
  documents: HomeDocument[];
  /** Listed documents the mirror does not know: to be written to it as synced. */
  index: ListingEntry[];
  /** Deleted or synced rows the provider no longer lists: to be purged. */
  purge: MirrorRecord[];
}

const newestFirst = (a: HomeDocument, b: HomeDocument) => (a.updatedAt < b.updatedAt ? 1 : a.updatedAt > b.updatedAt ? -1 : 0);

function preview(row: MirrorRecord | undefined): Pick<HomeDocument, "previewUpdatedAt"> {
  return row?.hasThumb && row.thumbUpdatedAt ? { previewUpdatedAt: row.thumbUpdatedAt } : {};
}

function fromRow(row: MirrorRecord): HomeDocument {
  return { id: row.id, providerId: row.providerId, name: row.name, updatedAt: row.updatedAt, ...preview(row) };
}

/** The local rows that are not deleted, as Home shows them when the provider cannot be asked. */
export function localDocuments(rows: readonly MirrorRecord[]): HomeDocument[] {
  return rows.filter((r) => !r.tombstoned).map(fromRow).sort(newestFirst);
}

/**
 * Merges a provider's listing with the mirror's rows of that provider: a deleted row hides its
 * document; a row not yet synced wins over the listing (keeping its archive time); every
 * other document takes the row's preview. Newest first.
 */
export function mergeListing(providerId: string, rows: readonly MirrorRecord[], remote: readonly RemoteDocument[]): MergeResult {
  const byId = new Map(rows.map((r) => [r.id, r]));
  const listed = new Set(remote.map((d) => d.id));
  const out = new Map<string, HomeDocument>();
  const index: ListingEntry[] = [];
  for (const d of remote) {
    const row = byId.get(d.id);
    if (row?.tombstoned) continue;
    if (!row) index.push({ id: d.id, providerId, name: d.name, updatedAt: d.updatedAt });
    out.set(d.id, {
      id: d.id,
      providerId,
      name: d.name,
      updatedAt: d.updatedAt,
      ...(d.archivedAt ? { archivedAt: d.archivedAt } : {}),
      ...(d.thumbnailURL ? { thumbnailURL: d.thumbnailURL } : {}),
      ...preview(row),
    });
  }
  for (const row of rows) {
    if (row.tombstoned || row.syncStatus === "synced") continue;
    const archivedAt = out.get(row.id)?.archivedAt;
    const thumbnailURL = out.get(row.id)?.thumbnailURL;
    out.set(row.id, { ...fromRow(row), ...(archivedAt ? { archivedAt } : {}), ...(thumbnailURL ? { thumbnailURL } : {}) });
  }
  const purge = rows.filter((r) => (r.tombstoned || r.syncStatus === "synced") && !listed.has(r.id));
  return { documents: [...out.values()].sort(newestFirst), index, purge };
}

const FIELDS = ["id", "providerId", "name", "updatedAt", "archivedAt", "thumbnailURL", "previewUpdatedAt"] as const satisfies ReadonlyArray<keyof HomeDocument>;

/**
 * A new listing with the documents shown before kept where they did not change, and the list
 * shown before where nothing did: Home draws again only the cards of changed designs.
 */
export function keepUnchanged(before: readonly HomeDocument[], after: HomeDocument[]): HomeDocument[] {
  const shown = new Map(before.map((d) => [d.id, d]));
  let same = before.length === after.length;
  const out = after.map((d, i) => {
    const old = shown.get(d.id);
    const kept = old && FIELDS.every((f) => old[f] === d[f]) ? old : d;
    if (kept !== before[i]) same = false;
    return kept;
  });
  return same ? (before as HomeDocument[]) : out;
}

export interface ListingDeps {
  engine: SyncEngine;
  /** The provider Home shows now. */
  current(): string;
  /** The signed-in account, which takes unowned rows the provider listed; null signed out. */
  owner(): string | null;
  /** The provider's documents (its adapter's listing, with archive times where it keeps them). */
  list(providerId: string): Promise<RemoteDocument[]>;
}

export const homeListing = createStore<HomeListing>(() => ({ state: "loading" }));

/** The documents last shown, for the thumbnails and for a failure that keeps them. */
export function shownDocuments(listing: HomeListing = homeListing.getState()): HomeDocument[] {
  return listing.state === "loading" ? [] : listing.documents;
}

/** Loads the current provider's documents into `homeListing`; a provider that stopped being current meanwhile changes nothing. */
export async function refreshListing(deps: ListingDeps): Promise<void> {
  const p = deps.current();
  const { mirror, events } = deps.engine;
  // The provider is asked while the mirror is read: its answer usually takes the longer.
  const asked = (async () => deps.list(p))().then(
    (remote) => ({ remote }),
    (error: unknown) => ({ error }),
  );
  const rows = (await mirror.listMetas(true)).filter((r) => r.providerId === p);
  const answer = await asked;
  let remote: RemoteDocument[];
  if ("remote" in answer) remote = answer.remote;
  else {
    const { error } = answer;
    if (deps.current() !== p) return;
    const local = localDocuments(rows);
    const before = shownDocuments();
    // A failure after a good listing keeps what the user already sees.
    homeListing.setState({ state: "failed", message: errorReason(error) || "The storage did not answer.", documents: local.length > 0 ? local : before }, true);
    return;
  }
  const owner = deps.owner();
  if (owner !== null) {
    const listed = new Set(remote.map((d) => d.id));
    let adopted = 0;
    for (const r of rows) {
      if (r.ownerId !== null || !listed.has(r.id)) continue;
      await mirror.updateMeta(r.id, { ownerId: owner });
      adopted++;
    }
    if (adopted > 0) events.emit({ providerId: p, kind: "changed" });
  }
  const merged = mergeListing(p, rows, remote);
  // Shown first: the mirror's new rows and purges change nothing Home shows.
  if (deps.current() === p) {
    const before = homeListing.getState();
    const documents = keepUnchanged(shownDocuments(before), merged.documents);
    if (before.state !== "ready" || before.documents !== documents) homeListing.setState({ state: "ready", documents }, true);
  }
  await mirror.upsertIndexMetas(merged.index);
  for (const r of merged.purge) await mirror.purge(r.id, r.revision);
}

/** Refreshes now, every minute and on every storage event of the current provider; gives the stop. */
export function followListing(deps: ListingDeps, refresh: () => Promise<void> = () => refreshListing(deps)): () => void {
  // Refreshes that ask while one runs fold into one more after it.
  let running: Promise<void> | null = null;
  let again = false;
  const run = (): void => {
    if (running) {
      again = true;
      return;
    }
    running = refresh()
      .catch(() => undefined)
      .finally(() => {
        running = null;
        if (again) {
          again = false;
          run();
        }
      });
  };
  run();
  const timer = setInterval(run, REFRESH_INTERVAL_MS);
  const unsubscribe = deps.engine.events.subscribe((event) => {
    if (event.providerId === deps.current()) run();
  });
  return () => {
    clearInterval(timer);
    unsubscribe();
  };
}
