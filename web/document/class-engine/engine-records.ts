// The class engine's ground: the theme it reads through, and each class text described once as a record of
// the slots it sets, with what comparing and completing values under that theme needs.

import { resolveVars } from "../theme/css-values";
import { CSS_PROPERTY, type ThemeFacts } from "./emit";
import { type Lookup } from "./quantity";
import { makeReaders, readSlots, type Decl } from "./read-css";
import { isToken, sameValue, type SlotValue } from "./slots";
import { type Compiler, type DesignSystem } from "./tailwind";
import { ClassInfo, describe, mix } from "./class-info";
import { STATES, escapeClass, tokenNamespaces } from "./slot-tables";
import { ThemeValues } from "./theme-values";
import { AstNode, Candidate, ClassRecord, NamespaceEntry } from "./types";

export class EngineRecords {
  protected readonly values: Map<string, { value: string; isDefault: boolean }>;
  protected readonly lookup: Lookup;
  protected readonly readers: ReturnType<typeof makeReaders>;
  readonly spacing: number;
  protected readonly facts: ThemeFacts;

  constructor(protected readonly design: DesignSystem, protected readonly compiler: Compiler, protected readonly theme: ThemeValues) {
    this.values = theme.values;
    this.lookup = theme.lookup;
    this.readers = theme.readers;
    this.spacing = theme.spacing;
    this.facts = theme.facts;
  }

  namespace(ns: string): NamespaceEntry[] {
    return this.theme.namespace(ns);
  }

  token(name: string): string | undefined {
    const v = this.lookup(name);
    return v === undefined ? undefined : resolveVars(v, this.lookup).trim();
  }


  // Class records, cached per class text, with what reading and writing need of each.
  readonly infos = new Map<string, ClassInfo>();
  classCount = 0;
  infoOf(cls: string): ClassInfo {
    let info = this.infos.get(cls);
    if (!info) this.infos.set(cls, (info = describe(this.classifyUncached(cls), mix(++this.classCount))));
    return info;
  }
  classify(cls: string): ClassRecord {
    return this.infoOf(cls).rec;
  }

  classifyUncached(cls: string): ClassRecord {
    let candidate: Candidate | null = null;
    let ast: AstNode[] = [];
    try {
      candidate = this.design.parseCandidate(cls)[0] ?? null;
      ast = candidate ? this.design.candidatesToAst([cls])[0] ?? [] : [];
    } catch {
      candidate = null;
      ast = [];
    }
    const selector = "." + escapeClass(cls);
    const own: Decl[] = [];
    const declarations: Decl[] = [];
    const walk = (nodes: AstNode[], inOwn: boolean) => {
      for (const n of nodes) {
        if (n.kind === "declaration") {
          const d = { property: n.property, value: n.value ?? "" };
          declarations.push(d);
          if (inOwn) own.push(d);
        } else if (n.kind === "rule") walk(n.nodes, n.selector === selector);
        else if (n.kind === "at-rule") {
          if (n.name !== "@property") walk(n.nodes, false);
        } else if (n.kind === "context" || n.kind === "at-root") walk(n.nodes, false);
      }
    };
    walk(ast, false);
    const known = ast.length > 0;
    // Every record has the same fields from the start, so records share one layout whatever they turn out to be.
    const record: ClassRecord = { raw: cls, variant: undefined, slots: new Map(), known, candidate, declarations };
    if (!candidate || !known) return record;
    const variants = candidate.variants;
    if (!candidate.important && variants.length === 1 && variants[0].kind === "static" && STATES.has(variants[0].root)) {
      const rest = this.classify(cls.slice(variants[0].root.length + 1));
      if (rest.variant === "base") {
        record.variant = variants[0].root;
        record.slots = rest.slots;
      }
      return record;
    }
    if (candidate.important) return record;
    if (variants.length === 0) record.variant = "base";
    else if (variants.length === 1) {
      const v = variants[0];
      if (v.kind === "functional" && (v.root === "@" || v.root === "@min" || v.root === "@max") && v.value && !v.modifier) {
        record.variant = this.design.printVariant(v);
      }
    }
    if (record.variant) record.slots = readSlots(own, this.readers);
    return record;
  }

  /** Equality that also compares a token by the value it resolves to, read as the slot reads it. */
  equalFor(slot: string, a: SlotValue | undefined, b: SlotValue | undefined): boolean {
    if ((slot === "outline.width" || slot === "outline.offset") && (a ?? 0) === 0 && (b ?? 0) === 0) return true;
    if (sameValue(a, b)) return true;
    if (a === undefined || b === undefined) return false;
    if (!isToken(a) && !isToken(b)) return false;
    return sameValue(this.resolvedFor(slot, a), this.resolvedFor(slot, b));
  }

  /** A token's value read as the slot reads it; any other value as it is. */
  resolvedFor(slot: string, v: SlotValue): SlotValue {
    if (!isToken(v)) return v;
    const text = this.token(v.token);
    const prop = CSS_PROPERTY[slot];
    if (text === undefined || !prop || !this.readers[prop]) return v;
    const slots = new Map<string, SlotValue>();
    this.readers[prop](text, (s, val) => slots.set(s, val));
    return slots.get(slot) ?? v;
  }

  completeToken(slot: string, name: string): string {
    if (name.startsWith("--")) return name;
    const candidates = tokenNamespaces(slot).map((ns) => `${ns}-${name}`);
    return candidates.find((c) => this.values.has(c)) ?? candidates[0] ?? `--${name}`;
  }

  normaliseValue(slot: string, v: unknown): SlotValue | undefined {
    if (v === undefined || v === null) return undefined;
    if (isToken(v)) return v.token.startsWith("--") ? v : { token: this.completeToken(slot, v.token) };
    if (slot === "backgroundImage" && typeof v === "string") {
      return v.replace(/url\(([^)]*)\)/g, (_m, inner: string) => `url(${inner.trim().replace(/\s+/g, "%20")})`);
    }
    return v as SlotValue;
  }

  /** The declarations Tailwind generates for classes, by the rules and at-rules they sit in and by property; later ones win. */
  cssOf(classes: readonly string[]): Map<string, string> {
    const out = new Map<string, string>();
    const walk = (nodes: AstNode[], place: string, top: boolean) => {
      for (const n of nodes) {
        if (n.kind === "declaration") out.set(`${place}\u0000${n.property}`, n.value ?? "");
        else if (n.kind === "rule") walk(n.nodes, top ? place : `${place} ${n.selector}`, false);
        else if (n.kind === "at-rule") {
          if (n.name !== "@property") walk(n.nodes, `${place} ${n.name} ${n.params}`, top);
        } else if (n.kind === "context" || n.kind === "at-root") walk(n.nodes, place, top);
      }
    };
    try {
      for (const ast of this.design.candidatesToAst(classes as string[])) walk(ast, "", true);
    } catch {
      // a class Tailwind cannot build adds nothing
    }
    return out;
  }
}
