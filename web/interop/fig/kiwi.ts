// One interpreting codec for kiwi messages. A file brings its own schema; turning that schema into
// JavaScript would run code shaped by the file, so the schema is walked as data instead. Records
// decode into objects without a prototype, so a field named like an Object member stays a field.

import { decodeBinarySchema, encodeBinarySchema, parseSchema, type Schema } from "kiwi-schema";
import { FIG_LIMITS, LimitExceeded } from "./limits";

export type KiwiRecord = Record<string, unknown>;

const PRIMITIVES = ["bool", "byte", "int", "uint", "float", "string", "int64", "uint64"] as const;
const P_BOOL = 0, P_BYTE = 1, P_INT = 2, P_UINT = 3, P_FLOAT = 4, P_STRING = 5, P_INT64 = 6, P_UINT64 = 7;
const K_ENUM = 0, K_STRUCT = 1, K_MESSAGE = 2;

interface FieldPlan {
  name: string;
  value: number;
  isArray: boolean;
  /** Index into PRIMITIVES, or -1 for a definition. */
  prim: number;
  def: number;
}

interface DefPlan {
  name: string;
  kind: number;
  fields: FieldPlan[];
  /** Message fields by their number. */
  byValue: Map<number, FieldPlan>;
  /** The same for small numbers, as a list. */
  dense: Array<FieldPlan | undefined>;
  enumNames: Map<number, string>;
  enumValues: Map<string, number>;
}

/** A page of a file as the fast scan finds it. */
export interface PageManifestEntry {
  sourceId: string;
  name: string;
  position: string;
  internalOnly: boolean;
}

/**
 * Records inherit nothing: their prototype is an empty object without a prototype of its own, so no
 * Object member (and no `__proto__` setter) is reachable through them, and a field of any name is
 * an own property. A constructor keeps V8's fast property layout, which `Object.create(null)` loses.
 */
const NullRecord = function NullRecord() {} as unknown as { new (): KiwiRecord; prototype: object };
NullRecord.prototype = Object.freeze(Object.create(null));

const int32 = new Int32Array(1);
const float32 = new Float32Array(int32.buffer);
const hasOwn = (o: object, k: string) => Object.prototype.hasOwnProperty.call(o, k);

class Reader {
  p = 0;
  depth = 0;
  constructor(readonly d: Uint8Array) {}

  byte(): number {
    if (this.p >= this.d.length) throw new Error("Index out of bounds");
    return this.d[this.p++];
  }

  uint(): number {
    const d = this.d;
    if (this.p < d.length && d[this.p] < 128) return d[this.p++];
    let value = 0, shift = 0, b: number;
    do {
      b = this.byte();
      value |= (b & 127) << shift;
      shift += 7;
    } while (b & 128 && shift < 35);
    return value >>> 0;
  }

  int(): number {
    const v = this.uint() | 0;
    return v & 1 ? ~(v >>> 1) : v >>> 1;
  }

  float(): number {
    const d = this.d, i = this.p;
    if (i >= d.length) throw new Error("Index out of bounds");
    const first = d[i];
    if (first === 0) {
      this.p = i + 1;
      return 0;
    }
    if (i + 4 > d.length) throw new Error("Index out of bounds");
    let bits = first | (d[i + 1] << 8) | (d[i + 2] << 16) | (d[i + 3] << 24);
    this.p = i + 4;
    bits = (bits << 23) | (bits >>> 9);
    int32[0] = bits;
    return float32[0];
  }

  uint64(): bigint {
    let value = 0n, shift = 0n, b: number;
    while ((b = this.byte()) & 128 && shift < 56n) {
      value |= BigInt(b & 127) << shift;
      shift += 7n;
    }
    return value | (BigInt(b) << shift);
  }

  int64(): bigint {
    const v = this.uint64();
    return v & 1n ? ~(v >> 1n) : v >> 1n;
  }

  string(): string {
    const d = this.d, start = this.p;
    let i = start;
    while (i < d.length && d[i] !== 0 && d[i] < 128) i++;
    if (i < d.length && d[i] === 0 && i - start < 4096) {
      this.p = i + 1;
      return i === start ? "" : String.fromCharCode.apply(null, d.subarray(start, i) as unknown as number[]);
    }
    let out = "";
    for (;;) {
      let c: number;
      const a = this.byte();
      if (a < 192) c = a;
      else {
        const b = this.byte();
        if (a < 224) c = ((a & 31) << 6) | (b & 63);
        else {
          const e = this.byte();
          if (a < 240) c = ((a & 15) << 12) | ((b & 63) << 6) | (e & 63);
          else c = ((a & 7) << 18) | ((b & 63) << 12) | ((e & 63) << 6) | (this.byte() & 63);
        }
      }
      if (c === 0) return out;
      if (c < 65536) out += String.fromCharCode(c);
      else {
        c -= 65536;
        out += String.fromCharCode((c >> 10) + 55296, (c & 1023) + 56320);
      }
    }
  }

  /** An array's length, which can never exceed the bytes that are left. */
  length(): number {
    const n = this.uint();
    if (n > this.d.length - this.p) throw new LimitExceeded("readBytes");
    return n;
  }

  enter(): void {
    if (++this.depth > FIG_LIMITS.nesting) throw new LimitExceeded("nesting");
  }
}

class Writer {
  d = new Uint8Array(1024);
  n = 0;

  private room(k: number): void {
    if (this.n + k <= this.d.length) return;
    let size = this.d.length * 2;
    while (size < this.n + k) size *= 2;
    const next = new Uint8Array(size);
    next.set(this.d.subarray(0, this.n));
    this.d = next;
  }

  byte(v: number): void {
    this.room(1);
    this.d[this.n++] = v;
  }

  bytes(v: Uint8Array): void {
    this.uint(v.length);
    this.room(v.length);
    this.d.set(v, this.n);
    this.n += v.length;
  }

  uint(v: number): void {
    if (!(v >= 0 && v <= 4294967295)) throw new Error(`Outside uint range: ${v}`);
    v = Math.trunc(v);
    do {
      const b = v & 127;
      v = Math.floor(v / 128);
      this.byte(v ? b | 128 : b);
    } while (v);
  }

  int(v: number): void {
    if (!(v >= -2147483648 && v <= 2147483647)) throw new Error(`Outside int range: ${v}`);
    v |= 0;
    this.uint(((v << 1) ^ (v >> 31)) >>> 0);
  }

  float(v: number): void {
    float32[0] = v;
    let bits = int32[0];
    bits = (bits >>> 23) | (bits << 9);
    if ((bits & 255) === 0) {
      this.byte(0);
      return;
    }
    this.room(4);
    this.d[this.n++] = bits;
    this.d[this.n++] = bits >> 8;
    this.d[this.n++] = bits >> 16;
    this.d[this.n++] = bits >> 24;
  }

  uint64(v: bigint): void {
    if (v < 0n || v > 0xffffffffffffffffn) throw new Error(`Outside uint64 range: ${v}`);
    for (let i = 0; v > 127n && i < 8; i++) {
      this.byte(Number(v & 127n) | 128);
      v >>= 7n;
    }
    this.byte(Number(v));
  }

  int64(v: bigint): void {
    if (v < -0x8000000000000000n || v > 0x7fffffffffffffffn) throw new Error(`Outside int64 range: ${v}`);
    this.uint64(v < 0n ? ~(v << 1n) : v << 1n);
  }

  string(v: string): void {
    for (let i = 0; i < v.length; i++) {
      const a = v.charCodeAt(i);
      let c = a;
      if (!(i + 1 === v.length || a < 55296 || a >= 56320)) c = (a << 10) + v.charCodeAt(++i) + (65536 - (55296 << 10) - 56320);
      if (c === 0) throw new Error("Cannot encode a string containing the null character");
      if (c < 128) this.byte(c);
      else {
        if (c < 2048) this.byte(((c >> 6) & 31) | 192);
        else {
          if (c < 65536) this.byte(((c >> 12) & 15) | 224);
          else {
            this.byte(((c >> 18) & 7) | 240);
            this.byte(((c >> 12) & 63) | 128);
          }
          this.byte(((c >> 6) & 63) | 128);
        }
        this.byte((c & 63) | 128);
      }
    }
    this.byte(0);
  }

  result(): Uint8Array {
    return this.d.slice(0, this.n);
  }
}

const guidText = (g: unknown): string | null => {
  const r = g as { sessionID?: unknown; localID?: unknown } | null;
  return r && typeof r.sessionID === "number" && typeof r.localID === "number" ? `${r.sessionID}:${r.localID}` : null;
};

export class KiwiCodec {
  private readonly defs: DefPlan[];
  private readonly byName = new Map<string, number>();

  constructor(readonly schema: Schema) {
    this.defs = schema.definitions.map((d, i) => {
      if (!this.byName.has(d.name)) this.byName.set(d.name, i);
      const kind = d.kind === "ENUM" ? K_ENUM : d.kind === "STRUCT" ? K_STRUCT : K_MESSAGE;
      return { name: d.name, kind, fields: [], byValue: new Map(), dense: [], enumNames: new Map(), enumValues: new Map() };
    });
    schema.definitions.forEach((d, i) => {
      const plan = this.defs[i];
      for (const f of d.fields) {
        if (plan.kind === K_ENUM) {
          plan.enumNames.set(f.value, f.name);
          plan.enumValues.set(f.name, f.value);
          continue;
        }
        const prim = (PRIMITIVES as readonly string[]).indexOf(f.type ?? "");
        const def = prim < 0 ? this.byName.get(f.type ?? "") ?? -1 : -1;
        if (prim < 0 && def < 0) throw new Error(`Invalid type ${f.type}`);
        const field: FieldPlan = { name: f.name, value: f.value, isArray: f.isArray, prim, def };
        plan.fields.push(field);
        if (plan.kind === K_MESSAGE && !plan.byValue.has(f.value)) {
          plan.byValue.set(f.value, field);
          if (f.value < 1024) plan.dense[f.value] = field;
        }
      }
    });
  }

  /** The codec of a binary schema as files carry it. */
  static fromBinary(bytes: Uint8Array): KiwiCodec {
    return new KiwiCodec(decodeBinarySchema(bytes));
  }

  static fromText(text: string): KiwiCodec {
    return new KiwiCodec(parseSchema(text));
  }

  /** The schema in its binary form. */
  binarySchema(): Uint8Array {
    return encodeBinarySchema(this.schema);
  }

  has(name: string): boolean {
    return this.byName.has(name);
  }

  /** Field names of a struct or message (enum value names for an enum). */
  fieldNames(name: string): string[] {
    const def = this.def(name);
    return def.kind === K_ENUM ? [...def.enumValues.keys()] : def.fields.map((f) => f.name);
  }

  private def(name: string): DefPlan {
    const i = this.byName.get(name);
    if (i === undefined) throw new Error(`Unknown type ${name}`);
    return this.defs[i];
  }

  decode(bytes: Uint8Array, root = "Message"): KiwiRecord {
    const r = new Reader(bytes);
    const def = this.def(root);
    if (def.kind === K_ENUM) throw new Error(`${root} is an enum`);
    return this.readRecord(def, r, true) as KiwiRecord;
  }

  encode(value: KiwiRecord, root = "Message"): Uint8Array {
    const w = new Writer();
    const def = this.def(root);
    if (def.kind === K_ENUM) throw new Error(`${root} is an enum`);
    this.writeRecord(def, value, w, 0);
    return w.result();
  }

  private readRecord(def: DefPlan, r: Reader, top = false): KiwiRecord {
    r.enter();
    const rec: KiwiRecord = new NullRecord();
    if (def.kind === K_STRUCT) {
      for (const f of def.fields) rec[f.name] = this.readField(f, r, false);
    } else {
      const dense = def.dense;
      for (;;) {
        const v = r.uint();
        if (v === 0) break;
        const f = v < 1024 ? dense[v] : def.byValue.get(v);
        if (!f) throw new Error("Attempted to parse invalid message");
        rec[f.name] = f.isArray ? this.readField(f, r, top && f.name === "nodeChanges") : this.readOne(f, r);
      }
    }
    r.depth--;
    return rec;
  }

  private readField(f: FieldPlan, r: Reader, nodes: boolean): unknown {
    if (!f.isArray) return this.readOne(f, r);
    const n = r.length();
    if (nodes && n > FIG_LIMITS.nodes) throw new LimitExceeded("nodes");
    if (f.prim === P_BYTE) {
      const out = r.d.slice(r.p, r.p + n);
      r.p += n;
      return out;
    }
    const out = new Array(n);
    for (let i = 0; i < n; i++) out[i] = this.readOne(f, r);
    return out;
  }

  private readOne(f: FieldPlan, r: Reader): unknown {
    switch (f.prim) {
      case P_BOOL: return !!r.byte();
      case P_BYTE: return r.byte();
      case P_INT: return r.int();
      case P_UINT: return r.uint();
      case P_FLOAT: return r.float();
      case P_STRING: return r.string();
      case P_INT64: return r.int64();
      case P_UINT64: return r.uint64();
    }
    const def = this.defs[f.def];
    if (def.kind === K_ENUM) return def.enumNames.get(r.uint());
    return this.readRecord(def, r);
  }

  private writeRecord(def: DefPlan, rec: KiwiRecord, w: Writer, depth: number): void {
    if (depth > FIG_LIMITS.nesting) throw new LimitExceeded("nesting");
    if (typeof rec !== "object" || rec === null) throw new Error(`Expected a record for ${def.name}`);
    if (def.kind === K_STRUCT) {
      for (const f of def.fields) {
        const v = hasOwn(rec, f.name) ? rec[f.name] : undefined;
        if (v === undefined || v === null) throw new Error(`Missing required field "${f.name}" in ${def.name}`);
        this.writeField(f, v, w, depth);
      }
      return;
    }
    for (const f of def.fields) {
      const v = hasOwn(rec, f.name) ? rec[f.name] : undefined;
      if (v === undefined || v === null) continue;
      w.uint(f.value);
      this.writeField(f, v, w, depth);
    }
    w.uint(0);
  }

  private writeField(f: FieldPlan, v: unknown, w: Writer, depth: number): void {
    if (!f.isArray) return this.writeOne(f, v, w, depth);
    if (f.prim === P_BYTE) {
      w.bytes(v instanceof Uint8Array ? v : Uint8Array.from(v as number[]));
      return;
    }
    if (!Array.isArray(v)) throw new Error(`Expected a list for ${f.name}`);
    w.uint(v.length);
    for (const item of v) this.writeOne(f, item, w, depth);
  }

  private writeOne(f: FieldPlan, v: unknown, w: Writer, depth: number): void {
    switch (f.prim) {
      case P_BOOL: return w.byte(v ? 1 : 0);
      case P_BYTE: return w.byte(Number(v) & 255);
      case P_INT: return w.int(Number(v));
      case P_UINT: return w.uint(Number(v));
      case P_FLOAT: return w.float(Number(v));
      case P_STRING: return w.string(String(v));
      case P_INT64: return w.int64(BigInt(v as bigint));
      case P_UINT64: return w.uint64(BigInt(v as bigint));
    }
    const def = this.defs[f.def];
    if (def.kind === K_ENUM) {
      const n = def.enumValues.get(String(v));
      if (n === undefined) throw new Error(`Invalid value "${String(v)}" for enum "${def.name}"`);
      return w.uint(n);
    }
    this.writeRecord(def, v as KiwiRecord, w, depth + 1);
  }

  // Skipping, for the page scan

  private skipField(f: FieldPlan, r: Reader): void {
    if (!f.isArray) return this.skipOne(f, r);
    const n = r.length();
    if (f.prim === P_BYTE) {
      r.p += n;
      return;
    }
    for (let i = 0; i < n; i++) this.skipOne(f, r);
  }

  private skipOne(f: FieldPlan, r: Reader): void {
    switch (f.prim) {
      case P_BOOL: case P_BYTE: r.byte(); return;
      case P_INT: case P_UINT: r.uint(); return;
      case P_FLOAT: r.float(); return;
      case P_STRING: {
        const d = r.d;
        let i = r.p;
        while (i < d.length && d[i] !== 0) i++;
        if (i >= d.length) throw new Error("Index out of bounds");
        r.p = i + 1;
        return;
      }
      case P_INT64: case P_UINT64: r.uint64(); return;
    }
    const def = this.defs[f.def];
    if (def.kind === K_ENUM) {
      r.uint();
      return;
    }
    r.enter();
    if (def.kind === K_STRUCT) for (const g of def.fields) this.skipField(g, r);
    else {
      for (;;) {
        const v = r.uint();
        if (v === 0) break;
        const g = def.byValue.get(v);
        if (!g) throw new Error("Attempted to parse invalid message");
        this.skipField(g, r);
      }
    }
    r.depth--;
  }

  /**
   * The pages of a message without decoding it: only the few fields that place and name a node
   * are read from each node change, every other field is skipped by its type.
   */
  scanPages(bytes: Uint8Array, root = "Message"): PageManifestEntry[] {
    const KEEP = new Set(["guid", "parentIndex", "phase", "type", "name", "internalOnly"]);
    const def = this.def(root);
    const r = new Reader(bytes);
    const nodes: KiwiRecord[] = [];
    for (;;) {
      const v = r.uint();
      if (v === 0) break;
      const f = def.byValue.get(v);
      if (!f) throw new Error("Attempted to parse invalid message");
      if (f.name !== "nodeChanges" || !f.isArray || f.def < 0) {
        this.skipField(f, r);
        continue;
      }
      const change = this.defs[f.def];
      const n = r.length();
      if (n > FIG_LIMITS.nodes) throw new LimitExceeded("nodes");
      for (let i = 0; i < n; i++) {
        const rec: KiwiRecord = new NullRecord();
        r.enter();
        for (;;) {
          const fv = r.uint();
          if (fv === 0) break;
          const g = change.byValue.get(fv);
          if (!g) throw new Error("Attempted to parse invalid message");
          if (KEEP.has(g.name)) rec[g.name] = this.readField(g, r, false);
          else this.skipField(g, r);
        }
        r.depth--;
        nodes.push(rec);
      }
    }
    return pageManifest(nodes);
  }
}

/** The live document's canvases in position order. */
export function pageManifest(nodes: KiwiRecord[]): PageManifestEntry[] {
  const live = nodes.filter((n) => n.phase !== "REMOVED");
  const documents = new Set(live.filter((n) => n.type === "DOCUMENT").map((n) => guidText(n.guid)).filter((g): g is string => g !== null));
  const pages: PageManifestEntry[] = [];
  for (const n of live) {
    if (n.type !== "CANVAS") continue;
    const parent = n.parentIndex as { guid?: unknown; position?: unknown } | undefined;
    const parentId = guidText(parent?.guid);
    const id = guidText(n.guid);
    if (!id || !parentId || !documents.has(parentId)) continue;
    pages.push({
      sourceId: id,
      name: typeof n.name === "string" && n.name ? n.name : "Page",
      position: typeof parent?.position === "string" ? parent.position : "",
      internalOnly: n.internalOnly === true,
    });
  }
  return pages.sort((a, b) => (a.position < b.position ? -1 : a.position > b.position ? 1 : 0));
}

export { guidText };
