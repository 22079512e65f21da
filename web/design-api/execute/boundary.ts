// What crosses between the page and the snippet engine: JSON only, with two marks for what JSON
// lacks (undefined and helper results that stand for their id).

export const UNDEFINED_KEY = "\u0000undefined";
export const REF_KEY = "\u0000ref";

/** What a helper that makes something returns; it reads as its id wherever a string is expected. */
export class Ref {
  id!: string;
  kind!: string;
  name!: string;
  [key: string]: unknown;
  constructor(fields: { id: string; kind: string; name: string; [key: string]: unknown }) {
    Object.assign(this, fields);
  }
  toString(): string {
    return this.id;
  }
  valueOf(): string {
    return this.id;
  }
  [Symbol.toPrimitive](): string {
    return this.id;
  }
}

export function makeRef(fields: { id: string; kind: string; name: string; [key: string]: unknown }): Ref {
  return new Ref(fields);
}

/** JSON of a value, undefined and Refs marked; functions and symbols are left out as JSON leaves them. */
export function encodeValue(value: unknown): string {
  const seen = new WeakSet<object>();
  const walk = (v: unknown): unknown => {
    if (v === undefined) return { [UNDEFINED_KEY]: 1 };
    if (v === null || typeof v !== "object") return typeof v === "bigint" ? String(v) : v;
    if (seen.has(v)) throw new TypeError("The value refers to itself, so it cannot be passed on");
    seen.add(v);
    try {
      if (v instanceof Ref) return { ...Object.fromEntries(Object.entries(v).map(([k, x]) => [k, walk(x)])), [REF_KEY]: 1 };
      if (Array.isArray(v)) return v.map((x) => (typeof x === "function" || typeof x === "symbol" ? null : walk(x)));
      if (v instanceof Map) return Object.fromEntries([...v].map(([k, x]) => [String(k), walk(x)]));
      if (v instanceof Set) return [...v].map(walk);
      if (typeof (v as { toJSON?: unknown }).toJSON === "function") return walk((v as { toJSON(): unknown }).toJSON());
      const out: Record<string, unknown> = {};
      for (const [k, x] of Object.entries(v)) {
        if (typeof x === "function" || typeof x === "symbol") continue;
        out[k] = walk(x);
      }
      return out;
    } finally {
      seen.delete(v);
    }
  };
  return JSON.stringify(walk(value));
}

/** The value of parsed boundary JSON: marks turned back into undefined and Refs. */
export function reviveValue(value: unknown): unknown {
  if (value === null || typeof value !== "object") return value;
  if (Array.isArray(value)) return value.map(reviveValue);
  const record = value as Record<string, unknown>;
  const keys = Object.keys(record);
  if (keys.length === 1 && keys[0] === UNDEFINED_KEY) return undefined;
  const out: Record<string, unknown> = {};
  for (const k of keys) if (k !== REF_KEY) out[k] = reviveValue(record[k]);
  if (REF_KEY in record && typeof out.id === "string") return makeRef(out as { id: string; kind: string; name: string });
  return out;
}

export function decodeValue(json: string): unknown {
  return reviveValue(JSON.parse(json));
}
