// The expanded rows of the layer tree, remembered per design across reloads through
// layer keys, which outlive the ids a design gets each time it is read.

import type { DesignDocument } from "../../document/model";
import { identityKey } from "../../document/io";
import { createLogger } from "../../shell/log";
import type { DesignSession } from "../design/session";
import { allRowIds, layerKey, pagesInOrder } from "./tree";

export const EXPANDED_STORAGE_KEY = "plovik.layers.expanded";
export const MAX_REMEMBERED_DESIGNS = 100;

const log = createLogger("Storage");

type Remembered = Record<string, string[]>;

/** What local storage holds, with every entry that is not a list of strings dropped. */
export function readRemembered(text: string | null): Remembered {
  let value: unknown;
  try {
    value = text === null ? null : JSON.parse(text);
  } catch {
    return {};
  }
  if (!value || typeof value !== "object" || Array.isArray(value)) return {};
  const out: Remembered = {};
  for (const [key, keys] of Object.entries(value as Record<string, unknown>)) {
    if (Array.isArray(keys) && keys.every((k) => typeof k === "string")) out[key] = keys;
  }
  return out;
}

/** The remembered designs with this one put last, keeping the 99 most recently saved others. */
export function rememberDesign(remembered: Remembered, design: string, keys: string[]): Remembered {
  const others = Object.keys(remembered).filter((k) => k !== design).slice(-(MAX_REMEMBERED_DESIGNS - 1));
  const out: Remembered = {};
  for (const k of others) out[k] = remembered[k];
  out[design] = keys;
  return out;
}

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

/** A design is remembered under the key of where it is stored; an unsaved one is not remembered. */
export const designKeyOf = (session: Partial<Pick<DesignSession, "base">>) => (session.base ? identityKey(session.base) : null);

/** The expanded ids of this design from what was remembered; the first page alone when nothing matches. */
export function restoreExpanded(session: Partial<Pick<DesignSession, "base">>, doc: DesignDocument): Set<string> {
  const design = designKeyOf(session);
  const saved = design ? readRemembered(storage()?.getItem(EXPANDED_STORAGE_KEY) ?? null)[design] : undefined;
  const out = new Set<string>();
  if (saved && saved.length > 0) {
    const wanted = new Set(saved);
    for (const id of allRowIds(doc)) {
      const key = layerKey(doc, id);
      if (key !== undefined && wanted.has(key)) out.add(id);
    }
  }
  if (out.size === 0) {
    const first = pagesInOrder(doc)[0];
    if (first) out.add(first.id);
  }
  return out;
}

export function saveExpanded(session: Partial<Pick<DesignSession, "base">>, doc: DesignDocument, expanded: ReadonlySet<string>): void {
  const design = designKeyOf(session);
  const store = storage();
  if (!design || !store) return;
  const keys: string[] = [];
  for (const id of expanded) {
    const key = layerKey(doc, id);
    if (key !== undefined) keys.push(key);
  }
  try {
    const next = rememberDesign(readRemembered(store.getItem(EXPANDED_STORAGE_KEY)), design, keys);
    store.setItem(EXPANDED_STORAGE_KEY, JSON.stringify(next));
  } catch (error) {
    log.warn(`Could not save ${EXPANDED_STORAGE_KEY}`, error);
  }
}
