// After a save to a design file in the desktop host, the file is described for the desktop: keywords
// and a description made from the saved document, written as file attributes, and the design's
// thumbnail as the file's picture in the file manager.

import type { DesignDocument } from "../../document/model";
import { documentNodes } from "../../document/walk";
import { invokeHost } from "../../shell/bridge";
import { HOST_COMMANDS } from "../../shell/host-commands";
import { createLogger } from "../../shell/log";

const log = createLogger("DesignIO");

export const KEYWORD_LIMIT = 200;
export const DESCRIPTION_LIMIT = 8000;

function distinct(values: Iterable<string>): string[] {
  const out = new Set<string>();
  for (const value of values) {
    const trimmed = value.trim();
    if (trimmed !== "") out.add(trimmed);
  }
  return [...out];
}

/** The title, every page name, every component name and every literal `data-name`, in that order. */
export function designKeywords(doc: DesignDocument): string[] {
  const names: string[] = [];
  for (const node of documentNodes(doc)) {
    if (node.kind !== "element") continue;
    for (const attr of node.attrs) if (attr.name === "data-name" && attr.value.kind === "literal" && typeof attr.value.value === "string") names.push(attr.value.value);
  }
  return distinct([doc.head.title, ...doc.pages.map((p) => p.name), ...doc.components.keys(), ...names]).slice(0, KEYWORD_LIMIT);
}

/** Every text of the design once, a line each. */
export function designDescription(doc: DesignDocument): string {
  return distinct(documentNodes(doc).flatMap((n) => (n.kind === "text" ? [n.value] : []))).join("\n").slice(0, DESCRIPTION_LIMIT);
}

export const isDesignFileName = (path: string): boolean => /\.html?$/i.test(path);

/** Draws the picture of a design as a PNG data URL. */
export type DesignIconDrawer = (doc: DesignDocument) => Promise<string>;

const drawIcon: DesignIconDrawer = async (doc) => (await import("../../render/design-icon")).drawDesignIcon(doc);

async function describeOnce(path: string, doc: DesignDocument, call: typeof invokeHost, icon: DesignIconDrawer): Promise<void> {
  try {
    await call(HOST_COMMANDS.tagDesignFile, { path, keywords: designKeywords(doc), description: designDescription(doc) });
    await call(HOST_COMMANDS.setDesignIcon, { path, png: await icon(doc) });
  } catch (error) {
    log.warn("Could not describe the design in Finder:", error);
  }
}

/** Per file, the description being written and the newest document saved meanwhile. */
const describing = new Map<string, { next: DesignDocument | null; done: Promise<void> }>();

/**
 * Describes a saved design file; a failure is only logged, the save stands. Saves that come while
 * the file is being described are described once more afterwards, with the newest document.
 */
export function describeDesignFile(path: string, doc: DesignDocument, call: typeof invokeHost = invokeHost, icon: DesignIconDrawer = drawIcon): Promise<void> {
  if (!isDesignFileName(path)) return Promise.resolve();
  const busy = describing.get(path);
  if (busy) {
    busy.next = doc;
    return busy.done;
  }
  const entry: { next: DesignDocument | null; done: Promise<void> } = { next: null, done: Promise.resolve() };
  describing.set(path, entry);
  entry.done = (async () => {
    try {
      for (let current: DesignDocument | null = doc; current; current = entry.next) {
        entry.next = null;
        await describeOnce(path, current, call, icon);
      }
    } finally {
      describing.delete(path);
    }
  })();
  return entry.done;
}
