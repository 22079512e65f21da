// An insertion-ordered read-only map whose new versions share almost everything with
// the old one. Copying a Map of a few thousand nodes for every edit would cost far
// more than the edit, so entries live in slots of a 32-way trie in insertion order:
// changing a value copies one path of the trie, adding appends a slot, deleting
// empties one. A registry shared by all versions of one lineage says in which slots
// a key has lived; a slot counts for a version only when it holds that key there.

const BITS = 5;
const WIDTH = 1 << BITS;
const MASK = WIDTH - 1;

type Slot<K, V> = readonly [K, V] | undefined;
type Trie = unknown[];

/** Slot numbers a key has had in one lineage, newest last. */
type Registry<K> = Map<K, number | number[]>;

interface Shape<K> {
  root: Trie;
  shift: number;
  length: number;
  holes: number;
  registry: Registry<K>;
}

function slotAt<K, V>(root: Trie, shift: number, i: number): Slot<K, V> {
  let node: Trie | undefined = root;
  for (let s = shift; s > 0 && node; s -= BITS) node = node[(i >>> s) & MASK] as Trie | undefined;
  return node?.[i & MASK] as Slot<K, V>;
}

/** The slot where a key lives in this shape, or -1. */
function find<K>(shape: Shape<K>, key: K): number {
  const seqs = shape.registry.get(key);
  if (seqs === undefined) return -1;
  if (typeof seqs === "number") {
    return seqs < shape.length && slotAt<K, unknown>(shape.root, shape.shift, seqs)?.[0] === key ? seqs : -1;
  }
  for (let i = seqs.length - 1; i >= 0; i--) {
    const s = seqs[i];
    if (s < shape.length && slotAt<K, unknown>(shape.root, shape.shift, s)?.[0] === key) return s;
  }
  return -1;
}

function collect<K, V>(node: Trie, shift: number, out: [K, V][]): void {
  if (shift === 0) {
    for (const slot of node) if (slot !== undefined) out.push(slot as [K, V]);
    return;
  }
  for (const child of node) if (child !== undefined) collect(child as Trie, shift - BITS, out);
}

export class SharedMap<K, V> implements ReadonlyMap<K, V> {
  /** @internal */ readonly shape: Shape<K>;
  readonly size: number;
  private list?: [K, V][];

  /** @internal */
  constructor(shape: Shape<K>) {
    this.shape = shape;
    this.size = shape.length - shape.holes;
  }

  get(key: K): V | undefined {
    const s = find(this.shape, key);
    return s < 0 ? undefined : slotAt<K, V>(this.shape.root, this.shape.shift, s)![1];
  }

  has(key: K): boolean {
    return find(this.shape, key) >= 0;
  }

  // A version never changes, so its entry list can be kept once it was built.
  private all(): [K, V][] {
    if (!this.list) {
      const out: [K, V][] = [];
      collect(this.shape.root, this.shape.shift, out);
      this.list = out;
    }
    return this.list;
  }

  *entries(): MapIterator<[K, V]> {
    for (const [k, v] of this.all()) yield [k, v];
  }

  *keys(): MapIterator<K> {
    for (const e of this.all()) yield e[0];
  }

  *values(): MapIterator<V> {
    for (const e of this.all()) yield e[1];
  }

  [Symbol.iterator](): MapIterator<[K, V]> {
    return this.entries();
  }

  forEach(fn: (value: V, key: K, map: ReadonlyMap<K, V>) => void, thisArg?: unknown): void {
    for (const [k, v] of this.all()) fn.call(thisArg, v, k, this);
  }

  get [Symbol.toStringTag](): string {
    return "SharedMap";
  }
}

/** Builds the next version of a map; the map it starts from stays as it was. */
export class MapWriter<K, V> {
  private readonly from: ReadonlyMap<K, V>;
  // Made on the first write: a plain map handed in is only copied when it changes.
  private shape?: Shape<K>;
  // Trie nodes made by this writer, which it may change in place.
  private readonly owned = new Set<Trie>();

  constructor(from: ReadonlyMap<K, V>) {
    this.from = from;
  }

  private start(): Shape<K> {
    if (this.shape) return this.shape;
    if (this.from instanceof SharedMap) {
      this.shape = { ...(this.from.shape as Shape<K>) };
    } else {
      this.shape = { root: [], shift: 0, length: 0, holes: 0, registry: new Map() };
      for (const [k, v] of this.from) this.append(k, v);
    }
    return this.shape;
  }

  get size(): number {
    return this.shape ? this.shape.length - this.shape.holes : this.from.size;
  }

  get(key: K): V | undefined {
    if (!this.shape) return this.from.get(key);
    const s = find(this.shape, key);
    return s < 0 ? undefined : slotAt<K, V>(this.shape.root, this.shape.shift, s)![1];
  }

  has(key: K): boolean {
    return this.shape ? find(this.shape, key) >= 0 : this.from.has(key);
  }

  set(key: K, value: V): void {
    const shape = this.start();
    const s = find(shape, key);
    if (s >= 0) this.put(s, [key, value]);
    else this.append(key, value);
  }

  delete(key: K): void {
    if (!this.has(key)) return;
    const shape = this.start();
    this.put(find(shape, key), undefined);
    shape.holes++;
  }

  entries(): IterableIterator<[K, V]> {
    if (!this.shape) return this.from.entries();
    const out: [K, V][] = [];
    collect(this.shape.root, this.shape.shift, out);
    return out[Symbol.iterator]();
  }

  /** The new version; the same map when nothing was written. */
  finish(): ReadonlyMap<K, V> {
    if (!this.shape) return this.from;
    const { holes, length } = this.shape;
    if (holes > WIDTH && holes * 2 > length) {
      // Mostly empty slots: start a fresh lineage with the live entries packed.
      const live = [...this.entries()];
      this.owned.clear();
      this.shape = { root: [], shift: 0, length: 0, holes: 0, registry: new Map() };
      for (const [k, v] of live) this.append(k, v);
    }
    this.owned.clear();
    const done = new SharedMap<K, V>({ ...this.shape });
    // Later writes start again from the version just made.
    this.shape = { ...this.shape };
    return done;
  }

  private own(node: Trie | undefined): Trie {
    if (node && this.owned.has(node)) return node;
    const copy = node ? node.slice() : [];
    this.owned.add(copy);
    return copy;
  }

  private put(i: number, slot: Slot<K, V>): void {
    const shape = this.shape!;
    shape.root = this.own(shape.root);
    let node = shape.root;
    for (let s = shape.shift; s > 0; s -= BITS) {
      const j = (i >>> s) & MASK;
      const child = this.own(node[j] as Trie | undefined);
      node[j] = child;
      node = child;
    }
    node[i & MASK] = slot;
  }

  private append(key: K, value: V): void {
    const shape = this.shape!;
    if (shape.length === 1 << (shape.shift + BITS)) {
      const root: Trie = [shape.root];
      this.owned.add(root);
      shape.root = root;
      shape.shift += BITS;
    }
    const s = shape.length;
    this.put(s, [key, value]);
    shape.length++;
    const seqs = shape.registry.get(key);
    if (seqs === undefined) shape.registry.set(key, s);
    else if (typeof seqs === "number") shape.registry.set(key, [seqs, s]);
    else seqs.push(s);
  }
}
