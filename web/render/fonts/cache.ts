// The download cache of online fonts, kept in the page's IndexedDB.

import { openDB, type IDBPDatabase } from "idb";
import type { DownloadedFontCache } from "./manager";

const STORE = "fonts";

export function indexedDbFontCache(name = "plovik-font-cache"): DownloadedFontCache {
  let db: Promise<IDBPDatabase> | null = null;
  const open = () => (db ??= openDB(name, 1, { upgrade: (d) => void d.createObjectStore(STORE) }));
  return {
    async read(key) {
      const value: unknown = await (await open()).get(STORE, key);
      return value instanceof Uint8Array ? value : value instanceof ArrayBuffer ? new Uint8Array(value) : null;
    },
    async write(key, bytes) {
      await (await open()).put(STORE, bytes.slice(), key);
    },
  };
}
