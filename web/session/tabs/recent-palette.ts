// The recent-designs list in the command palette: local designs inside the desktop host and
// designs of the Plovik cloud; entries of other stores, or of a shape not known, are left out.

import { designFileName } from "../../document/io/names";
import { CLOUD_PROVIDER } from "../../document/storage/providers";
import { registerPaletteSections } from "../../shell/palette/providers";
import type { PaletteEntry, PaletteSection } from "../../shell/palette/rank";
import { recentDocuments } from "../design/recent";
import { designServices } from "../design/services";
import { openCloudDesign, openDesign } from "./open";

const text = (value: unknown): string | null => (typeof value === "string" && value !== "" ? value : null);

/** The palette entries of a stored recent list; `inHost` lets local files in. */
export function recentEntries(list: readonly unknown[], inHost: boolean, open: { file(path: string): unknown; cloud(id: string): unknown }): PaletteEntry[] {
  const entries: PaletteEntry[] = [];
  const seen = new Set<string>();
  for (const raw of list) {
    if (!raw || typeof raw !== "object") continue;
    const entry = raw as Record<string, unknown>;
    const path = text(entry.path);
    const provider = text(entry.providerId);
    const document = text(entry.documentId);
    let item: PaletteEntry | null = null;
    if (path && entry.kind !== "storage") {
      if (!inHost) continue;
      const id = text(entry.id) ?? `local:${path}`;
      item = { id: `recent:${id}`, label: text(entry.name) ?? designFileName(path), detail: "Local", run: () => open.file(path) };
    } else if (provider === CLOUD_PROVIDER && document && entry.kind !== "local") {
      const id = text(entry.id) ?? `storage:${provider}:${document}`;
      item = { id: `recent:${id}`, label: text(entry.name) ?? "Untitled", detail: "On Plovik", run: () => open.cloud(document) };
    }
    if (item && !seen.has(item.id)) {
      seen.add(item.id);
      entries.push(item);
    }
  }
  return entries;
}

export function recentDesignsSection(): PaletteSection {
  const entries = recentEntries(recentDocuments(), designServices().inHost, {
    file: (path) => openDesign({ kind: "file", file: path }),
    cloud: (id) => openCloudDesign(id),
  });
  return { title: "Recent designs", entries, limit: 8, idle: true };
}

export function registerRecentDesignsPalette(): () => void {
  return registerPaletteSections(() => [recentDesignsSection()]);
}
