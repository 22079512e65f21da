// The demo's local storage: empty and in memory for the page's life, so a demo never reads or
// changes what the app keeps; every key that was there is announced as removed.

export class MemoryStorage implements Storage {
  private items = new Map<string, string>();
  get length(): number {
    return this.items.size;
  }
  clear(): void {
    this.items.clear();
  }
  getItem(key: string): string | null {
    return this.items.get(String(key)) ?? null;
  }
  key(index: number): string | null {
    return [...this.items.keys()][index] ?? null;
  }
  removeItem(key: string): void {
    this.items.delete(String(key));
  }
  setItem(key: string, value: string): void {
    this.items.set(String(key), String(value));
  }
}

/** Puts an empty in-memory storage in place of the window's local storage; gives it. */
export function replaceLocalStorage(win: Window): MemoryStorage {
  let before: string[] = [];
  try {
    before = Object.keys(win.localStorage);
  } catch {
    // No storage to take keys from.
  }
  const memory = new MemoryStorage();
  Object.defineProperty(win, "localStorage", { value: memory, configurable: true });
  for (const key of before) win.dispatchEvent(new StorageEvent("storage", { key, oldValue: null, newValue: null }));
  return memory;
}

/** Writes a key and tells the page's listeners, as another window's write would. */
export function writeAnnounced(win: Window, key: string, value: string): void {
  const oldValue = win.localStorage.getItem(key);
  win.localStorage.setItem(key, value);
  win.dispatchEvent(new StorageEvent("storage", { key, oldValue, newValue: value }));
}
