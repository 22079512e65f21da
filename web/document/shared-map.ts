// An insertion-ordered read-only map whose new versions share the old one's entries.
// Copying a Map of a few thousand nodes for every edit costs as much as the edit is
// worth many times over, so a version keeps a flat base that is never written and a
// small overlay of what changed since; the overlay is folded into a new base once it
// grows past about the square root of the base, which keeps both lookups and writes
// cheap while iteration still follows Map order exactly.

export class SharedMap<K, V> implements ReadonlyMap<K, V> {
  /** @internal */ readonly base: ReadonlyMap<K, V>;
  /** @internal Base keys with a new value; they keep their place. */
  readonly changed: ReadonlyMap<K, V>;
  /** @internal Base keys that are gone. */
  readonly removed: ReadonlySet<K>;
  /** @internal Keys after the base, in insertion order. */
  readonly added: ReadonlyMap<K, V>;
  readonly size: number;

  /** @internal */
  constructor(
    base: ReadonlyMap<K, V>,
    changed: ReadonlyMap<K, V>,
    removed: ReadonlySet<K>,
    added: ReadonlyMap<K, V>,
  ) {
    this.base = base;
    this.changed = changed;
    this.removed = removed;
    this.added = added;
    this.size = base.size - removed.size + added.size;
  }

  get(key: K): V | undefined {
    const a = this.added.get(key);
    if (a !== undefined || this.added.has(key)) return a;
    if (this.removed.has(key)) return undefined;
    const c = this.changed.get(key);
    if (c !== undefined || this.changed.has(key)) return c;
    return this.base.get(key);
  }

  has(key: K): boolean {
    if (this.added.has(key)) return true;
    return !this.removed.has(key) && this.base.has(key);
  }

  *entries(): MapIterator<[K, V]> {
    const { changed, removed } = this;
    for (const [k, v] of this.base) {
      if (removed.has(k)) continue;
      yield [k, changed.has(k) ? (changed.get(k) as V) : v];
    }
    yield* this.added;
  }

  *keys(): MapIterator<K> {
    for (const [k] of this.entries()) yield k;
  }

  *values(): MapIterator<V> {
    for (const [, v] of this.entries()) yield v;
  }

  [Symbol.iterator](): MapIterator<[K, V]> {
    return this.entries();
  }

  forEach(fn: (value: V, key: K, map: ReadonlyMap<K, V>) => void, thisArg?: unknown): void {
    for (const [k, v] of this.entries()) fn.call(thisArg, v, k, this);
  }

  get [Symbol.toStringTag](): string {
    return "SharedMap";
  }
}

/** Builds the next version of a map; the map it starts from stays as it was. */
export class MapWriter<K, V> {
  private base: ReadonlyMap<K, V>;
  private changed: Map<K, V>;
  private removed: Set<K>;
  private added: Map<K, V>;
  private readonly from: ReadonlyMap<K, V>;
  private dirty = false;

  constructor(from: ReadonlyMap<K, V>) {
    this.from = from;
    if (from instanceof SharedMap) {
      this.base = from.base;
      this.changed = new Map(from.changed);
      this.removed = new Set(from.removed);
      this.added = new Map(from.added);
    } else {
      // Documents are immutable, so a plain map handed in can serve as the base.
      this.base = from;
      this.changed = new Map();
      this.removed = new Set();
      this.added = new Map();
    }
  }

  get(key: K): V | undefined {
    const a = this.added.get(key);
    if (a !== undefined || this.added.has(key)) return a;
    if (this.removed.has(key)) return undefined;
    const c = this.changed.get(key);
    if (c !== undefined || this.changed.has(key)) return c;
    return this.base.get(key);
  }

  has(key: K): boolean {
    if (this.added.has(key)) return true;
    return !this.removed.has(key) && this.base.has(key);
  }

  get size(): number {
    return this.base.size - this.removed.size + this.added.size;
  }

  set(key: K, value: V): void {
    this.dirty = true;
    if (this.added.has(key) || this.removed.has(key) || !this.base.has(key)) {
      this.added.set(key, value);
    } else {
      this.changed.set(key, value);
    }
  }

  delete(key: K): void {
    if (this.added.has(key)) {
      this.added.delete(key);
      this.dirty = true;
    } else if (this.base.has(key) && !this.removed.has(key)) {
      this.removed.add(key);
      this.changed.delete(key);
      this.dirty = true;
    }
  }

  *entries(): IterableIterator<[K, V]> {
    for (const [k, v] of this.base) {
      if (this.removed.has(k)) continue;
      yield [k, this.changed.has(k) ? (this.changed.get(k) as V) : v];
    }
    yield* this.added;
  }

  /** The new version; the same map when nothing was written. */
  finish(): ReadonlyMap<K, V> {
    if (!this.dirty) return this.from;
    const overlay = this.changed.size + this.removed.size + this.added.size;
    if (overlay > 2 * Math.ceil(Math.sqrt(this.base.size)) + 16) {
      return new SharedMap(new Map(this.entries()), EMPTY_MAP, EMPTY_SET, EMPTY_MAP);
    }
    return new SharedMap(this.base, this.changed, this.removed, this.added);
  }
}

const EMPTY_MAP: ReadonlyMap<never, never> = new Map<never, never>();
const EMPTY_SET: ReadonlySet<never> = new Set<never>();
