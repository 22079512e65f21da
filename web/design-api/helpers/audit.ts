// AuditTokens: repeated arbitrary values in classes, each put on a theme token or a scale step.

import { formatHex, formatHex8 } from "culori";
import type { ElementNode, InstanceNode, Operation, Token } from "../../document/model";
import { subtreeNodes } from "../../document/walk";
import { HelperError } from "../execute/errors";
import { apply, record, resolveTarget, type RunState } from "../execute/state";
import { readColour } from "./checks";
import { layerClasses } from "./find";
import { optionsOf } from "./shared";

type Kind = "colour" | "fontSize" | "radius" | "spacing";
type Layer = ElementNode | InstanceNode;

const COLOUR_ROOTS = new Set(["bg", "text", "border", "border-t", "border-r", "border-b", "border-l", "border-x", "border-y", "ring", "outline", "fill", "stroke", "decoration", "accent", "caret", "from", "via", "to", "divide", "placeholder"]);
const RADIUS_ROOTS = new Set(["rounded", ...["t", "r", "b", "l", "tl", "tr", "br", "bl", "s", "e", "ss", "se", "es", "ee"].map((s) => `rounded-${s}`)]);
const SPACING_ROOTS = new Set(["p", "px", "py", "pt", "pr", "pb", "pl", "ps", "pe", "m", "mx", "my", "mt", "mr", "mb", "ml", "ms", "me", "gap", "gap-x", "gap-y", "space-x", "space-y"]);
const PREFIX: Record<Kind, string> = { colour: "--color-", fontSize: "--text-", radius: "--radius-", spacing: "--spacing-" };
const FONT_STEPS: Record<number, string> = { 12: "xs", 14: "sm", 16: "base", 18: "lg", 20: "xl", 24: "2xl", 30: "3xl", 36: "4xl", 48: "5xl", 60: "6xl", 72: "7xl", 96: "8xl", 128: "9xl" };
const RADIUS_STEPS: Record<number, string> = { 2: "xs", 4: "sm", 6: "md", 8: "lg", 12: "xl", 16: "2xl", 24: "3xl", 32: "4xl" };

export interface TokenFinding {
  kind: Kind;
  value: string;
  token: string | null;
  new: boolean;
  key: string;
  uses: number;
  layers: string[];
  rewrites: Array<{ from: string; to: string }>;
}

/** The variant prefix (up to the last ":" outside brackets and parentheses) and the base of a class. */
function splitVariant(cls: string): [string, string] {
  let depth = 0;
  let cut = -1;
  for (let i = 0; i < cls.length; i++) {
    const c = cls[i];
    if (c === "[" || c === "(") depth++;
    else if (c === "]" || c === ")") depth = Math.max(0, depth - 1);
    else if (c === ":" && depth === 0) cut = i;
  }
  return [cls.slice(0, cut + 1), cls.slice(cut + 1)];
}

function lengthPx(value: string): number | null {
  const m = /^(\d+(?:\.\d+)?|\.\d+)(px|rem|em)$/.exec(value.trim());
  if (!m) return value.trim() === "0" ? 0 : null;
  return Number(m[1]) * (m[2] === "px" ? 1 : 16);
}

const colourText = (c: { r: number; g: number; b: number; alpha: number }) => (c.alpha >= 1 ? formatHex({ mode: "rgb", r: c.r, g: c.g, b: c.b }) : formatHex8({ mode: "rgb", r: c.r, g: c.g, b: c.b, alpha: c.alpha }));
const pxText = (n: number) => `${Number(n.toFixed(4))}px`;

function classify(cls: string): { kind: Kind; value: string; variant: string; minus: string; root: string } | null {
  const [variant, base] = splitVariant(cls);
  const m = /^(-?)([a-z][a-z0-9-]*?)-\[(.+)\]$/.exec(base);
  if (!m) return null;
  const [, minus, root, raw] = m;
  const value = raw.replace(/_/g, " ");
  if (!minus && COLOUR_ROOTS.has(root)) {
    const c = readColour(value);
    if (c) return { kind: "colour", value: colourText(c), variant, minus, root };
  }
  const px = lengthPx(value);
  if (px === null) return null;
  if (!minus && root === "text") return { kind: "fontSize", value: pxText(px), variant, minus, root };
  if (!minus && RADIUS_ROOTS.has(root)) return { kind: "radius", value: pxText(px), variant, minus, root };
  if (SPACING_ROOTS.has(root)) return { kind: "spacing", value: pxText(px), variant, minus, root };
  return null;
}

function family(root: string): string {
  if (["bg", "from", "via", "to"].includes(root)) return "surface";
  if (root === "text") return "ink";
  if (root.startsWith("border") || root === "ring" || root === "divide") return "line";
  return "paint";
}

function sameValue(kind: Kind, a: string, b: string): boolean {
  if (kind === "colour") {
    const c = readColour(a);
    return !!c && colourText(c) === b;
  }
  const px = lengthPx(a);
  return px !== null && pxText(px) === b;
}

function layersIn(state: RunState, scope: unknown): Layer[] {
  const doc = state.doc;
  const ids = new Set<string>();
  if (scope === undefined) for (const id of doc.nodes.keys()) ids.add(id);
  else {
    const addRoot = (name: string) => {
      const root = doc.components.get(name)?.rootId;
      if (root) for (const n of subtreeNodes(doc.nodes, root)) ids.add(n.id);
    };
    for (const t of Array.isArray(scope) ? scope : [scope]) {
      const r = resolveTarget(state, "AuditTokens", t);
      if (r.kind === "node") for (const n of subtreeNodes(doc.nodes, r.node.id)) ids.add(n.id);
      else if (r.kind === "page") for (const i of r.page.items) addRoot(i.component);
      else addRoot(r.kind === "screen" ? r.item.component : r.component.name);
    }
  }
  return [...ids].map((id) => doc.nodes.get(id)!).filter((n): n is Layer => n.kind === "element" || n.kind === "instance");
}

export function auditTokens(state: RunState, scope: unknown = undefined, options: unknown = undefined): TokenFinding[] {
  if (options === undefined && scope && typeof scope === "object" && !Array.isArray(scope) && !("id" in scope)) {
    options = scope;
    scope = undefined;
  }
  const opts = optionsOf("AuditTokens", options);
  const min = opts.min ?? 2;
  if (typeof min !== "number" || !Number.isInteger(min) || min < 1) throw new HelperError("AuditTokens: min is a whole number of uses, such as 2");
  const groups = new Map<string, { kind: Kind; value: string; uses: number; layers: string[]; classes: Map<string, ReturnType<typeof classify> & object>; firstRoot: string }>();
  for (const layer of layersIn(state, scope)) {
    for (const cls of layerClasses(layer)) {
      const c = classify(cls);
      if (!c) continue;
      const key = `${c.kind}|${c.value}`;
      let g = groups.get(key);
      if (!g) groups.set(key, (g = { kind: c.kind, value: c.value, uses: 0, layers: [], classes: new Map(), firstRoot: c.root }));
      g.uses++;
      if (!g.layers.includes(layer.id)) g.layers.push(layer.id);
      g.classes.set(cls, c);
    }
  }
  const kept = [...groups.values()].filter((g) => g.uses >= min).sort((a, b) => b.uses - a.uses);
  const tokens = state.doc.theme.tokens;
  const named = new Set(tokens.map((t) => t.name));
  const added: Token[] = [];
  const findings = kept.map((g): TokenFinding => {
    const prefix = PREFIX[g.kind];
    const existing = tokens.find((t) => t.name.startsWith(prefix) && t.name.length > prefix.length && sameValue(g.kind, t.value, g.value));
    let key: string;
    let token: string | null;
    let fresh = false;
    const px = lengthPx(g.value) ?? 0;
    const scale = g.kind === "spacing" ? (px % 2 === 0 ? String(px / 4) : null) : g.kind === "radius" ? RADIUS_STEPS[px] ?? null : g.kind === "fontSize" ? FONT_STEPS[px] ?? null : null;
    if (existing) {
      key = existing.name.slice(prefix.length);
      token = existing.name;
    } else if (scale !== null) {
      key = scale;
      token = null;
    } else {
      if (g.kind === "colour") {
        const fam = family(g.firstRoot);
        let n = 1;
        while (named.has(`${prefix}${fam}-${n}`)) n++;
        key = `${fam}-${n}`;
      } else {
        const base = `${String(Number(px.toFixed(4))).replace(".", "_")}${g.kind === "spacing" ? "px" : ""}`;
        key = base;
        for (let n = 2; named.has(`${prefix}${key}`); n++) key = `${base}-${n}`;
      }
      token = `${prefix}${key}`;
      fresh = true;
      named.add(token);
      added.push({ name: token, value: g.value });
    }
    const rewrites = [...g.classes].map(([from, c]) => ({ from, to: `${c.variant}${c.minus}${c.root}-${key}` }));
    return { kind: g.kind, value: g.value, token, new: fresh, key, uses: g.uses, layers: g.layers, rewrites };
  });
  if (opts.apply === true && findings.length > 0) {
    const ops: Operation[] = [];
    if (added.length) ops.push({ op: "theme", set: { ...state.doc.theme, tokens: [...tokens, ...added] } });
    const map = new Map(findings.flatMap((f) => f.rewrites.map((r) => [r.from, r.to] as const)));
    const touched = new Set(findings.flatMap((f) => f.layers));
    for (const id of touched) {
      const layer = state.doc.nodes.get(id) as Layer;
      const next = layerClasses(layer).map((c) => map.get(c) ?? c);
      if (layer.kind === "element") ops.push({ op: "patch", id, set: { className: { classes: next, parts: layer.className.parts } } });
      else ops.push({ op: "patch", id, set: { props: layer.props.map((p) => (p.name === "className" ? { ...p, value: { kind: "literal" as const, value: next.join(" ") } } : p)) } });
    }
    apply(state, ops);
    record(state, `Put ${findings.length} repeated value${findings.length === 1 ? "" : "s"} on tokens (${added.length} new) in ${touched.size} layer${touched.size === 1 ? "" : "s"}`, "");
  }
  return findings;
}
