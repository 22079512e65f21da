// Printing a design document back as TSX source, in one fixed layout.
import { conditionText, negateCondition } from "../conditions";
import { deepEqual } from "../equal";
import type {
  Attr, ClassName, Component, Condition, DesignDocument, InstanceProp, Item, Literal, Node, NodeId, Page, Prop, VariantMap,
} from "../model";
import { escapeCommentEnd } from "../tsx/comments";

export interface PrintOptions {
  /** Write `data-pv="{id}"` first on every element and instance. */
  ids?: boolean;
  /** Children of nodes at this depth (the root is 1) and deeper are replaced by a comment listing their ids. */
  depth?: number;
  /** Orders a list of class names; keeps the order by default. */
  sortClasses?: (classes: string[]) => string[];
}

const WIDTH = 100;
const IDENTIFIER = /^[A-Za-z_$][\w$]*$/;

// ---------------------------------------------------------------------------
// Literals

/** A string literal in single quotes, unless it holds more single than double quotes. */
export function quote(s: string): string {
  const singles = (s.match(/'/g) ?? []).length;
  const doubles = (s.match(/"/g) ?? []).length;
  const q = singles > doubles ? '"' : "'";
  let out = q;
  for (const ch of s) {
    const code = ch.codePointAt(0)!;
    if (ch === q || ch === "\\") out += "\\" + ch;
    else if (ch === "\n") out += "\\n";
    else if (ch === "\r") out += "\\r";
    else if (ch === "\t") out += "\\t";
    else if (ch === "\b") out += "\\b";
    else if (ch === "\f") out += "\\f";
    else if (ch === "\v") out += "\\v";
    else if (code < 32 || code === 127) out += "\\x" + code.toString(16).padStart(2, "0");
    else if ((code >= 0xd800 && code <= 0xdfff) || (code > 127 && /\s/.test(ch))) out += "\\u" + code.toString(16).padStart(4, "0");
    else out += ch;
  }
  return out + q;
}

export function printNumber(n: number): string {
  if (Object.is(n, -0)) return "-0";
  return String(n);
}

export function printLiteral(v: Literal): string {
  if (typeof v === "string") return quote(v);
  if (typeof v === "number") return printNumber(v);
  return v ? "true" : "false";
}

const printKey = (k: string) => (IDENTIFIER.test(k) ? k : quote(k));

function docComment(text: string): string[] {
  const lines = escapeCommentEnd(text).split("\n");
  if (lines.length === 1) return [`/** ${lines[0]} */`];
  return ["/**", ...lines.map((l) => (l ? ` * ${l}` : " *")), " */"];
}

const indent = (lines: string[], by = "  ") => lines.map((l) => (l ? by + l : l));

// ---------------------------------------------------------------------------
// Layers

class LayerPrinter {
  constructor(
    readonly doc: DesignDocument,
    readonly options: PrintOptions,
  ) {}

  sort(classes: string[]): string[] {
    return this.options.sortClasses ? this.options.sortClasses([...classes]) : classes;
  }

  node(id: NodeId): Node | undefined {
    return this.doc.nodes.get(id);
  }

  /** The layer's lines at a width. */
  print(id: NodeId, width: number, depth: number): string[] {
    const one = this.oneLine(id, depth);
    if (one !== undefined && (one.length <= width || this.unbreakable(id))) return [one];
    return this.multiLine(id, width, depth);
  }

  unbreakable(id: NodeId): boolean {
    const n = this.node(id);
    return !n || n.kind === "text" || n.kind === "ref" || (n.kind === "comment" && !n.text.includes("\n"));
  }

  childIds(n: Node): NodeId[] {
    return n.kind === "element" || n.kind === "instance" || n.kind === "fragment" || n.kind === "if" ? n.childIds : [];
  }

  elided(ids: NodeId[]): string {
    return `{/* ${ids.length} ${ids.length === 1 ? "child" : "children"}: ${ids.join(", ")} */}`;
  }

  isElided(n: Node, depth: number): boolean {
    return this.options.depth !== undefined && depth >= this.options.depth && this.childIds(n).length > 0;
  }

  /** The one-line form, or undefined when the layer has none. */
  oneLine(id: NodeId, depth: number): string | undefined {
    const n = this.node(id);
    if (!n) return "";
    switch (n.kind) {
      case "text":
        return isPlainText(n.value) ? n.value : `{${quote(n.value)}}`;
      case "ref":
        return `{${n.prop}}`;
      case "comment":
        return n.text.includes("\n") ? undefined : `{/* ${escapeCommentEnd(n.text)} */}`;
      case "if":
        return this.ifOneLine(n, depth);
      default: {
        const attrs = this.attributes(n, WIDTH);
        if (attrs.some((a) => a.length !== 1)) return undefined;
        const open = this.tagName(n);
        const attrText = attrs.map((a) => " " + a[0]).join("");
        if (this.isElided(n, depth)) return `<${open}${attrText}>${this.elided(this.childIds(n))}</${open}>`;
        const kids = this.childIds(n);
        if (!kids.length) return n.kind === "fragment" ? "<></>" : `<${open}${attrText} />`;
        let notPlain = 0;
        const parts: string[] = [];
        for (const k of kids) {
          const c = this.node(k);
          if (!c || !(c.kind === "text" || c.kind === "ref" || c.kind === "comment")) return undefined;
          if (!(c.kind === "text" && isPlainText(c.value))) notPlain++;
          const line = this.oneLine(k, depth + 1);
          if (line === undefined) return undefined;
          parts.push(line);
        }
        if (notPlain > 1) return undefined;
        return `<${open}${attrText}>${parts.join("")}</${open}>`;
      }
    }
  }

  tagName(n: Node): string {
    if (n.kind === "element") return n.tag;
    if (n.kind === "instance") return n.of;
    return "";
  }

  multiLine(id: NodeId, width: number, depth: number): string[] {
    const n = this.node(id)!;
    if (n.kind === "comment") return ["{/*", ...indent(escapeCommentEnd(n.text).split("\n")), "*/}"];
    if (n.kind === "if") return this.ifMultiLine(n, width, depth);
    if (n.kind === "text" || n.kind === "ref") return [this.oneLine(id, depth)!];
    const tag = this.tagName(n);
    const attrs = this.attributes(n, width - 2);
    const kids = this.childIds(n);
    const selfClosing = kids.length === 0;
    const lines: string[] = [];
    const flat = attrs.every((a) => a.length === 1) ? `<${tag}${attrs.map((a) => " " + a[0]).join("")}${selfClosing ? (n.kind === "fragment" ? "></>" : " />") : ">"}` : undefined;
    if (flat !== undefined && flat.length <= width) lines.push(flat);
    else {
      lines.push(`<${tag}`);
      for (const a of attrs) lines.push(...indent(a));
      lines.push(selfClosing ? "/>" : ">");
    }
    if (selfClosing) return lines;
    if (this.isElided(n, depth)) lines.push("  " + this.elided(kids));
    else lines.push(...indent(this.flow(kids, width - 2, depth + 1)));
    lines.push(`</${tag}>`);
    return lines;
  }

  // ---- attributes ----

  attributes(n: Node, width: number): string[][] {
    const out: string[][] = [];
    if ((n.kind === "element" || n.kind === "instance") && this.options.ids) out.push([`data-pv="${n.id}"`]);
    if (n.kind === "element") {
      for (const a of n.attrs) out.push(this.attr(a, width));
      const cls = this.className(n.className);
      if (cls) out.push([cls]);
    } else if (n.kind === "instance") {
      for (const p of n.props) out.push(this.instanceProp(p, width));
    }
    return out;
  }

  attr(a: Attr, width: number): string[] {
    const v = a.value;
    if (v.kind === "prop") return [`${a.name}={${v.prop}}`];
    if (v.kind === "style") {
      if (!v.entries.length) return [`${a.name}={{}}`];
      const entries = v.entries.map(([k, val]) => `${printKey(k)}: ${printLiteral(val)}`);
      const one = `${a.name}={{ ${entries.join(", ")} }}`;
      if (one.length <= width) return [one];
      return [`${a.name}={{`, ...entries.map((e, i) => `  ${e}${i < entries.length - 1 ? "," : ""}`), "}}"];
    }
    return [literalAttr(a.name, v.value)];
  }

  instanceProp(p: InstanceProp, width: number): string[] {
    const v = p.value;
    if (v.kind === "prop") return [`${p.name}={${v.prop}}`];
    if (v.kind === "literal") {
      if (p.name === "className" && typeof v.value === "string") {
        return [literalAttr(p.name, this.sort(v.value.split(/\s+/).filter(Boolean)).join(" "))];
      }
      return [literalAttr(p.name, v.value)];
    }
    if (!this.node(v.id)) return [`${p.name}={null}`];
    const lines = this.print(v.id, width - 2, 1);
    if (lines.length === 1 && `${p.name}={${lines[0]}}`.length <= width) return [`${p.name}={${lines[0]}}`];
    return [`${p.name}={`, ...indent(lines), "}"];
  }

  className(c: ClassName): string | undefined {
    const classes = this.sort(c.classes);
    if (!c.parts.length) return classes.length ? `className="${classes.join(" ")}"` : undefined;
    if (c.parts.length === 1 && c.parts[0].kind === "prop" && !classes.length) return `className={${c.parts[0].prop}}`;
    const esc = (s: string) => s.replace(/\\/g, "\\\\").replace(/`/g, "\\`").replace(/\$\{/g, "\\${");
    const sortedString = (s: string) => this.sort(s.split(/\s+/).filter(Boolean)).join(" ");
    const pieces = classes.map(esc);
    for (const part of c.parts) {
      if (part.kind === "prop") pieces.push(`\${${part.prop}}`);
      else if (part.kind === "variant") pieces.push(`\${${part.map}[${part.prop}]}`);
      else {
        const test = part.equals !== undefined ? `${part.prop} === ${quote(part.equals)}` : part.prop;
        pieces.push(`\${${test} ? ${quote(sortedString(part.on))} : ${quote(sortedString(part.off))}}`);
      }
    }
    return `className={\`${pieces.join(" ")}\`}`;
  }

  // ---- conditions ----

  /** The chain of `if` nodes that are each the single child of the previous one. */
  ifChain(n: Extract<Node, { kind: "if" }>): { conds: Condition[]; last: Extract<Node, { kind: "if" }> } {
    const conds = [n.when];
    let last = n;
    for (;;) {
      if (last.childIds.length !== 1) break;
      const child = this.node(last.childIds[0]);
      if (!child || child.kind !== "if") break;
      conds.push(child.when);
      last = child;
    }
    return { conds, last };
  }

  condText(conds: Condition[]): string {
    // Every condition is followed by "&&", which binds tighter than "||".
    return conds.map((c) => (c.or?.length ? `(${conditionText(c, quote)})` : conditionText(c, quote))).join(" && ");
  }

  ifOneLine(n: Extract<Node, { kind: "if" }>, depth: number): string | undefined {
    const { conds, last } = this.ifChain(n);
    const cond = this.condText(conds);
    const kids = last.childIds;
    if (!kids.length) return `{${cond} && <></>}`;
    if (kids.length === 1) {
      const c = this.node(kids[0]);
      if (c?.kind === "text") return `{${cond} && ${quote(c.value)}}`;
      if (c?.kind === "ref") return `{${cond} && ${c.prop}}`;
      if (c && (c.kind === "element" || c.kind === "instance" || c.kind === "fragment")) {
        const one = this.oneLine(c.id, depth + 1);
        return one === undefined ? undefined : `{${cond} && ${one}}`;
      }
    }
    const parts: string[] = [];
    for (const k of kids) {
      const c = this.node(k);
      if (c && c.kind === "text" && !isPlainText(c.value)) return undefined;
      const one = this.oneLine(k, depth + 1);
      if (one === undefined) return undefined;
      parts.push(one);
    }
    // Inline children in a fragment only when reading them back gives the same children.
    const flowed = this.flow(kids, Number.MAX_SAFE_INTEGER, depth + 1);
    if (flowed.length !== 1) return undefined;
    return `{${cond} && <>${flowed[0]}</>}`;
  }

  ifMultiLine(n: Extract<Node, { kind: "if" }>, width: number, depth: number): string[] {
    const { conds, last } = this.ifChain(n);
    const cond = this.condText(conds);
    const kids = last.childIds;
    let content: string[];
    if (kids.length === 1) {
      const c = this.node(kids[0]);
      if (c?.kind === "text") content = [quote(c.value)];
      else if (c?.kind === "ref") content = [c.prop];
      else if (c && (c.kind === "element" || c.kind === "instance" || c.kind === "fragment")) content = this.print(c.id, width - 2, depth + 1);
      else content = ["<>", ...indent(this.flow(kids, width - 4, depth + 1)), "</>"];
    } else content = ["<>", ...indent(this.flow(kids, width - 4, depth + 1)), "</>"];
    return [`{${cond} && (`, ...indent(content), ")}"];
  }

  // ---- a condition and its opposite, written as a ternary ----

  /** The two `if` children of a fragment that holds a condition and its negation, as a reader makes of `c ? a : b`. */
  ternaryOf(id: NodeId): [Extract<Node, { kind: "if" }>, Extract<Node, { kind: "if" }>] | undefined {
    const n = this.node(id);
    if (!n || n.kind !== "fragment" || n.childIds.length !== 2) return undefined;
    const [a, b] = n.childIds.map((c) => this.node(c));
    if (a?.kind !== "if" || b?.kind !== "if") return undefined;
    return deepEqual(negateCondition(a.when), b.when) ? [a, b] : undefined;
  }

  branch(n: Extract<Node, { kind: "if" }>, width: number, depth: number): string[] {
    const kids = n.childIds;
    if (kids.length === 1) {
      const c = this.node(kids[0]);
      if (c?.kind === "text") return [quote(c.value)];
      if (c?.kind === "ref") return [c.prop];
      if (c && (c.kind === "element" || c.kind === "instance" || (c.kind === "fragment" && !this.ternaryOf(c.id)))) return this.print(c.id, width, depth);
    }
    if (!kids.length) return ["<></>"];
    const flowed = this.flow(kids, width - 2, depth);
    if (flowed.length === 1 && `<>${flowed[0]}</>`.length <= width) return [`<>${flowed[0]}</>`];
    return ["<>", ...indent(flowed), "</>"];
  }

  ternary(pair: [Extract<Node, { kind: "if" }>, Extract<Node, { kind: "if" }>], width: number, depth: number): string[] {
    const [a, b] = pair;
    const cond = conditionText(a.when, quote);
    const yes = this.branch(a, width - 2, depth + 1);
    const no = this.branch(b, width - 2, depth + 1);
    const one = `{${cond} ? ${yes[0]} : ${no[0]}}`;
    if (yes.length === 1 && no.length === 1 && one.length <= width) return [one];
    return [`{${cond} ? (`, ...indent(yes), ") : (", ...indent(no), ")}"];
  }

  // ---- flowing children ----

  flow(ids: NodeId[], width: number, depth: number): string[] {
    type Tok = { kind: "word" | "atom"; text: string; space: boolean } | { kind: "block"; lines: string[]; space: boolean };
    const toks: Tok[] = [];
    let pending = false;
    for (const id of ids) {
      const n = this.node(id);
      if (n && n.kind === "text" && isPlainText(n.value)) {
        const words = n.value.split(" ");
        words.forEach((w, i) => {
          if (i > 0) pending = true;
          if (!w) return;
          toks.push({ kind: "word", text: w, space: pending });
          pending = false;
        });
        continue;
      }
      const pair = this.ternaryOf(id);
      const lines = pair ? this.ternary(pair, width, depth) : this.print(id, width, depth);
      if (lines.length === 1) toks.push({ kind: "atom", text: lines[0], space: pending });
      else toks.push({ kind: "block", lines, space: pending });
      pending = false;
    }
    const out: string[] = [];
    let cur: string | null = null;
    let last: "word" | "atom" | "block" | null = null;
    const SP = "{' '}";
    for (const tok of toks) {
      if (tok.kind === "block") {
        if (tok.space) {
          if (cur !== null) cur += SP;
          else if (last === "block") out[out.length - 1] += SP;
          else out.push(SP);
        }
        if (cur !== null) out.push(cur);
        cur = null;
        out.push(...tok.lines);
        last = "block";
        continue;
      }
      if (cur === null) {
        if (last === "block") {
          if (tok.space) out[out.length - 1] += SP;
          cur = tok.text;
        } else cur = (tok.space ? SP : "") + tok.text;
      } else if (tok.space) {
        const candidate: string = `${cur} ${tok.text}`;
        if (candidate.length <= width) cur = candidate;
        else {
          if (tok.kind === "atom" || last === "atom") cur += SP;
          out.push(cur);
          cur = tok.text;
        }
      } else if (tok.kind === "atom" && last === "atom") {
        out.push(cur);
        cur = tok.text;
      } else cur += tok.text;
      last = tok.kind;
    }
    if (pending) {
      if (cur !== null) cur += SP;
      else if (last === "block") out[out.length - 1] += SP;
      else out.push(SP);
    }
    if (cur !== null) out.push(cur);
    return out;
  }
}

function literalAttr(name: string, value: Literal): string {
  if (value === true) return name;
  if (typeof value === "string") {
    const plain = !/["\u0000-\u001f\u007f]/.test(value) && !hasCharacterReference(value) && !/<\/script/i.test(value) && !value.includes("<!--");
    return plain ? `${name}="${value}"` : `${name}={${quote(value)}}`;
  }
  return `${name}={${printLiteral(value)}}`;
}

/** Whether the text holds what a reader would take for a character reference. */
function hasCharacterReference(s: string): boolean {
  return /&(#\d+|#[xX][0-9a-fA-F]+|[A-Za-z][A-Za-z0-9]*);/.test(s);
}

/** Text that prints bare between tags and reads back unchanged. */
export function isPlainText(s: string): boolean {
  if (!s) return false;
  if (/[{}<>]/.test(s)) return false;
  if (/[^\S ]/.test(s)) return false;
  if (/[\u0000-\u001f\u007f\u2028\u2029]/.test(s)) return false;
  if (s.includes("  ")) return false;
  return !hasCharacterReference(s);
}

// ---------------------------------------------------------------------------
// Components and documents

function propTypeText(p: Prop): string {
  const t = p.type;
  if (t.kind === "node") return "ReactNode";
  if (t.kind === "variant") return t.options.length ? t.options.map(quote).join(" | ") : "string";
  return t.kind;
}

function printPropsType(c: Component): string {
  const name = `${c.name}Props`;
  const members = c.props.map((p) => `${printKey(p.name)}${p.optional ? "?" : ""}: ${propTypeText(p)}`);
  const one = `type ${name} = { ${members.join("; ")} }`;
  if (!c.props.some((p) => p.comment) && one.length <= WIDTH) return one;
  const lines = [`type ${name} = {`];
  c.props.forEach((p, i) => {
    if (p.comment) lines.push(...indent(docComment(p.comment)));
    lines.push(`  ${members[i]}`);
  });
  lines.push("}");
  return lines.join("\n");
}

function printVariantMap(m: VariantMap, lp: LayerPrinter): string {
  const entries = Object.entries(m.classes).map(([k, v]) => `${printKey(k)}: ${quote(lp.sort(v.split(/\s+/).filter(Boolean)).join(" "))}`);
  if (!entries.length) return `const ${m.name} = {}`;
  const one = `const ${m.name} = { ${entries.join(", ")} }`;
  if (one.length <= WIDTH) return one;
  return [`const ${m.name} = {`, ...entries.map((e, i) => `  ${e}${i < entries.length - 1 ? "," : ""}`), "}"].join("\n");
}

function printFunction(c: Component, lp: LayerPrinter): string {
  const lines: string[] = [];
  if (c.comment) lines.push(...docComment(c.comment));
  if (!c.props.length) lines.push(`export function ${c.name}() {`);
  else {
    const params = c.props.map((p): string[] => {
      if (p.default === undefined) return [p.name];
      if (typeof p.default === "object") {
        const jsx = lp.node(p.default.instance) ? lp.print(p.default.instance, 96, 1) : ["null"];
        if (jsx.length === 1) return [`${p.name} = ${jsx[0]}`];
        return [`${p.name} = (`, ...indent(jsx), ")"];
      }
      return [`${p.name} = ${printLiteral(p.default)}`];
    });
    const head = `export function ${c.name}({ ${params.map((p) => p[0]).join(", ")} }: ${c.name}Props) {`;
    if (params.every((p) => p.length === 1) && head.length <= WIDTH) lines.push(head);
    else {
      lines.push(`export function ${c.name}({`);
      params.forEach((p, i) => {
        const pl = [...p];
        if (i < params.length - 1) pl[pl.length - 1] += ",";
        lines.push(...indent(pl));
      });
      lines.push(`}: ${c.name}Props) {`);
    }
  }
  if (c.rootId === null || !lp.node(c.rootId)) lines.push("  return null");
  else {
    const one = lp.print(c.rootId, 91, 1);
    if (one.length === 1) lines.push(`  return ${one[0]}`);
    else lines.push("  return (", ...indent(lp.print(c.rootId, 96, 1), "    "), "  )");
  }
  lines.push("}");
  return lines.join("\n");
}

function componentPieces(c: Component, lp: LayerPrinter, printedMaps: Set<string>): string[] {
  const pieces: string[] = [];
  if (!c.locked && c.props.length) pieces.push(printPropsType(c));
  for (const m of c.variantMaps) {
    if (printedMaps.has(m.name)) continue;
    printedMaps.add(m.name);
    pieces.push(printVariantMap(m, lp));
  }
  pieces.push(c.locked ? c.locked.source : printFunction(c, lp));
  return pieces;
}

function needsReactNode(doc: DesignDocument): boolean {
  const raws = doc.order.filter((e): e is Extract<typeof e, { kind: "raw" }> => e.kind === "raw");
  if (raws.some((r) => /import\s+type\s*\{[^}]*\bReactNode\b[^}]*\}/.test(r.source))) return false;
  for (const c of doc.components.values()) {
    if (c.locked && /\bReactNode\b/.test(c.locked.source)) return true;
    if (!c.locked && c.props.some((p) => p.type.kind === "node")) return true;
  }
  return raws.some((r) => /\bReactNode\b/.test(r.source));
}

// ---- the canvas ----

type Value = string | number | boolean | Value[] | { [k: string]: Value };

function canvasValue(doc: DesignDocument): Value {
  return {
    pages: doc.pages.map((p: Page) => {
      const page: Record<string, Value> = { name: p.name };
      if (p.kind === "components") page.kind = "components";
      page.items = p.items.map((it: Item) => {
        const item: Record<string, Value> = { render: { __name: it.component } as unknown as Value };
        if (it.name !== undefined) item.name = it.name;
        if (Object.keys(it.props).length) item.props = it.props as Record<string, Value>;
        if (it.modes !== undefined) item.modes = it.modes;
        item.x = it.x;
        item.y = it.y;
        if (it.width !== undefined) item.width = it.width;
        if (it.height !== undefined) item.height = it.height;
        return item;
      });
      return page;
    }),
  };
}

function valueOneLine(v: Value): string {
  if (typeof v === "string") return quote(v);
  if (typeof v === "number") return printNumber(v);
  if (typeof v === "boolean") return v ? "true" : "false";
  if (Array.isArray(v)) return `[${v.map(valueOneLine).join(", ")}]`;
  if ("__name" in v) return String((v as unknown as { __name: string }).__name);
  const entries = Object.entries(v).map(([k, x]) => `${printKey(k)}: ${valueOneLine(x)}`);
  return entries.length ? `{ ${entries.join(", ")} }` : "{}";
}

function valueLines(v: Value, width: number, used: number): string[] {
  const one = valueOneLine(v);
  if (one.length + used <= width || typeof v !== "object" || "__name" in (v as object)) return [one];
  if (Array.isArray(v)) {
    if (!v.length) return ["[]"];
    const lines = ["["];
    v.forEach((x, i) => {
      const inner = valueLines(x, width - 2, 0);
      if (i < v.length - 1) inner[inner.length - 1] += ",";
      lines.push(...indent(inner));
    });
    lines.push("]");
    return lines;
  }
  const entries = Object.entries(v);
  if (!entries.length) return ["{}"];
  const lines = ["{"];
  entries.forEach(([k, x], i) => {
    const key = `${printKey(k)}: `;
    const inner = valueLines(x, width - 2, key.length);
    inner[0] = key + inner[0];
    if (i < entries.length - 1) inner[inner.length - 1] += ",";
    lines.push(...indent(inner));
  });
  lines.push("}");
  return lines;
}

function printCanvas(doc: DesignDocument): string {
  const prefix = "export const canvas = ";
  const lines = valueLines(canvasValue(doc), WIDTH, prefix.length);
  lines[0] = prefix + lines[0];
  return lines.join("\n");
}

// ---- entry points ----

export function printSource(doc: DesignDocument, options: PrintOptions = {}): string {
  const lp = new LayerPrinter(doc, options);
  const pieces: string[] = [];
  if (needsReactNode(doc)) pieces.push("import type { ReactNode } from 'react'");
  const printedMaps = new Set<string>();
  const printed = new Set<string>();
  for (const entry of doc.order) {
    if (entry.kind === "raw") pieces.push(entry.source);
    else {
      const c = doc.components.get(entry.name);
      if (!c || printed.has(c.name)) continue;
      printed.add(c.name);
      pieces.push(...componentPieces(c, lp, printedMaps));
    }
  }
  for (const c of doc.components.values()) {
    if (printed.has(c.name)) continue;
    printed.add(c.name);
    pieces.push(...componentPieces(c, lp, printedMaps));
  }
  const rawCanvas = doc.order.some((e) => e.kind === "raw" && /export\s+const\s+canvas\b/.test(e.source));
  // A document without pages comes from source that did not parse; a canvas would only grow its raw text.
  if (!rawCanvas && doc.pages.length) pieces.push(printCanvas(doc));
  return pieces.join("\n\n") + "\n";
}

export function printComponent(doc: DesignDocument, name: string, options: PrintOptions = {}): string {
  const c = doc.components.get(name);
  if (!c) return "";
  const lp = new LayerPrinter(doc, options);
  return componentPieces(c, lp, new Set()).join("\n\n") + "\n";
}

export function printNode(doc: DesignDocument, id: NodeId, options: PrintOptions = {}): string {
  return new LayerPrinter(doc, options).print(id, WIDTH, 1).join("\n");
}
