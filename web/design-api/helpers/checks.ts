// Lint, CheckAccessibility and ApplyFix: findings with stable ids, and the class changes that mend them.

import { extendTailwindMerge } from "tailwind-merge";
import { differenceEuclidean, parse, wcagContrast, formatHex, type Color } from "culori";
import type { DesignDocument, ElementNode, Item, Node, Operation, Theme } from "../../document/model";
import { hasChildren } from "../../document/model";
import { lintDocument } from "../../document/lint";
import { classEngineFor, type ClassEngine } from "../../document/class-engine";
import { printTheme, resolveVars } from "../../document/theme";
import { propValueIds, subtreeNodes } from "../../document/walk";
import { HelperError } from "../execute/errors";
import { apply, describeNode, note, record, resolveTarget, warn, type RunState } from "../execute/state";
import { boundsUnavailable, budgetOf, CHECK_BOUNDS_MS, measureLayers, screenOfComponent, type BoundsHost, type Measured } from "./bounds";
import { boxedLayers, fixedHeightScreens, pastBottom } from "./layout";
import { optionsOf } from "./shared";

export interface Fix {
  layer: string;
  replace?: string;
  add: string;
}

export interface Finding {
  findingId: string;
  id?: string;
  severity: "error" | "warning" | "info";
  code: string;
  message: string;
  fix?: Fix;
  [field: string]: unknown;
}


/** 32-bit FNV-1a over UTF-16 code units, in base 36, six characters. */
export function findingId(layer: string | undefined, code: string, subject: string): string {
  let h = 2166136261;
  const text = `${code}|${subject}`;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 16777619) >>> 0;
  }
  return `${layer ?? "file"}:${h.toString(36).padStart(6, "0").slice(-6)}`;
}

/** The fixes of the findings of this call, by finding id. */
const registries = new WeakMap<RunState, Map<string, Fix>>();
function registry(state: RunState): Map<string, Fix> {
  let r = registries.get(state);
  if (!r) registries.set(state, (r = new Map()));
  return r;
}
const register = (state: RunState, findings: Finding[]) => {
  for (const f of findings) if (f.fix) registry(state).set(f.findingId, f.fix);
};

const engines = new WeakMap<Theme, Promise<ClassEngine>>();
function engineOf(doc: DesignDocument): Promise<ClassEngine> {
  let e = engines.get(doc.theme);
  if (!e) engines.set(doc.theme, (e = classEngineFor(printTheme(doc.theme))));
  return e;
}

/** The nodes a list of targets stands for: a layer its subtree, a screen, component or page their roots' subtrees. */
function targetSet(state: RunState, helper: string, targets: unknown): Set<string> | null {
  if (targets === undefined) return null;
  const list = Array.isArray(targets) ? targets : [targets];
  const ids = new Set<string>();
  const addRoot = (component: string) => {
    const root = state.doc.components.get(component)?.rootId;
    if (root) for (const n of subtreeNodes(state.doc.nodes, root)) ids.add(n.id);
  };
  for (const t of list) {
    const r = resolveTarget(state, helper, t);
    if (r.kind === "node") for (const n of subtreeNodes(state.doc.nodes, r.node.id)) ids.add(n.id);
    else if (r.kind === "screen") addRoot(r.item.component);
    else if (r.kind === "component") addRoot(r.component.name);
    else for (const i of r.page.items) addRoot(i.component);
  }
  return ids;
}

const EXTERNAL = /https?:\/\/[^\s)"'\]]+/;

export async function lint(state: RunState, host: BoundsHost, targets: unknown = undefined, options: unknown = undefined): Promise<Finding[]> {
  if (options === undefined && targets && typeof targets === "object" && !Array.isArray(targets) && "layout" in targets) {
    options = targets;
    targets = undefined;
  }
  const opts = optionsOf("Lint", options);
  const set = targetSet(state, "Lint", targets);
  const doc = state.doc;
  const found: Finding[] = [];
  for (const d of await lintDocument(doc)) {
    if (set && (!d.nodeId || !set.has(d.nodeId))) continue;
    const cls = /^`([^`]+)`/.exec(d.message)?.[1];
    const message = !d.nodeId && d.line > 0 ? `${d.message} (line ${d.line} of the file)` : d.message;
    const finding: Finding = { findingId: findingId(d.nodeId, d.code, cls ?? d.message), ...(d.nodeId ? { id: d.nodeId } : {}), severity: d.severity, code: d.code, message };
    if (cls && d.fix && d.nodeId) finding.fix = { layer: d.nodeId, replace: cls, add: d.fix };
    found.push(finding);
  }
  for (const node of doc.nodes.values()) {
    if (node.kind !== "element" || (set && !set.has(node.id))) continue;
    const src = node.tag === "img" ? node.attrs.find((a) => a.name === "src" && a.value.kind === "literal") : undefined;
    const texts = [src && src.value.kind === "literal" ? String(src.value.value) : "", ...node.className.classes];
    for (const text of texts) {
      const address = EXTERNAL.exec(text)?.[0];
      if (!address) continue;
      found.push({ findingId: findingId(node.id, "lint/external-image", ""), id: node.id, severity: "warning", code: "lint/external-image", message: `The image ${address} lives on another site and can change or disappear. Copy it to Plovik with UploadImage("${address}") and use the URL it returns.` });
      break;
    }
  }
  const fixed = fixedHeightScreens(doc, set);
  const CHECKED = "Lint checked classes and tokens, viewport variants, screen units, fixed, alt text and image sources";
  if (fixed.length === 0) note(state, `${CHECKED}.`);
  else {
    const skipped = (why: string) => {
      note(state, `${CHECKED}.`);
      note(state, `Lint skipped layers past the bottom of a fixed-height screen: ${why}.`);
    };
    const unavailable = opts.layout === false ? null : boundsUnavailable(state, host);
    if (opts.layout === false) skipped("Lint was called with {layout: false}");
    else if (unavailable !== null) {
      if (budgetOf(state).stopped === null) warn(state, `Lint: the layout check (layers past the bottom of a fixed-height screen) needs a renderer and did not run, because ${unavailable}`);
      skipped(unavailable);
    } else {
      try {
        const layers = fixed.flatMap((item) => boxedLayers(doc, doc.components.get(item.component)!.rootId!).map((n) => ({ id: n.id, item })));
        const boxes = await measureLayers(state, host, doc, layers, CHECK_BOUNDS_MS, `the bounds for Lint took more than ${CHECK_BOUNDS_MS / 1000} s`);
        note(state, `${CHECKED}, and layers past the bottom of a fixed-height screen.`);
        for (const item of fixed) {
          for (const p of pastBottom(doc, item, boxes)) found.push({ findingId: findingId(p.id, p.code, ""), id: p.id, severity: "warning", code: p.code, message: p.message });
        }
      } catch (error) {
        const message = error instanceof Error ? error.message : String(error);
        warn(state, `Lint: the layout check (layers past the bottom of a fixed-height screen) failed: ${message}`);
        skipped(message);
      }
    }
  }
  register(state, found);
  return found;
}

// ---------------------------------------------------------------------------
// Accessibility

interface Entry {
  node: ElementNode;
  /** The instance it is the root of, else its own id: what it is measured and counted by. */
  key: string;
  /** Its own classes first, then its element ancestors' outward. */
  chain: string[][];
  text: string;
  modes: Record<string, string>;
}

const TAP_TAGS = new Set(["button", "a", "input", "select", "textarea", "summary"]);
const TAP_ROLES = new Set(["button", "link", "checkbox", "switch", "tab", "menuitem", "radio", "option"]);

function attr(node: ElementNode, name: string): string | undefined {
  const a = node.attrs.find((x) => x.name === name);
  return a && a.value.kind === "literal" ? String(a.value.value) : undefined;
}

function walkEntries(doc: DesignDocument, start: Node, ancestors: string[][], modes: Record<string, string>, out: Entry[], depth = 0, startKey: string | null = null): void {
  if (depth > 24) return;
  const visit = (node: Node, chain: string[][]) => {
    if (chain.length > 500) return;
    if (node.kind === "element") {
      const text = node.childIds.map((id) => doc.nodes.get(id)).filter((n) => n?.kind === "text").map((n) => (n as { value: string }).value).join(" ").replace(/\s+/g, " ").trim();
      const own = [node.className.classes, ...chain];
      out.push({ node, key: node === start && startKey ? startKey : node.id, chain: own, text, modes });
      for (const id of node.childIds) {
        const c = doc.nodes.get(id);
        if (c) visit(c, own);
      }
    } else if (node.kind === "instance") {
      const root = doc.components.get(node.of)?.rootId;
      const r = root ? doc.nodes.get(root) : undefined;
      if (r) walkEntries(doc, r, chain, modes, out, depth + 1, node.id);
      for (const id of [...propValueIds(node), ...node.childIds]) {
        const c = doc.nodes.get(id);
        if (c) walkEntries(doc, c, chain, modes, out, depth + 1);
      }
    } else if (hasChildren(node)) {
      for (const id of node.childIds) {
        const c = doc.nodes.get(id);
        if (c) visit(c, chain);
      }
    }
  };
  visit(start, ancestors);
}

type Rgba = { r: number; g: number; b: number; alpha: number };

function themeVars(engine: ClassEngine, doc: DesignDocument, classes: string[], modes: Record<string, string>): Map<string, string> {
  const vars = new Map<string, string>();
  const css = engine.css(classes);
  const block = /@layer theme \{([\s\S]*?)\n\}/.exec(css)?.[1] ?? "";
  for (const m of block.matchAll(/(--[\w-]+):\s*([^;]+);/g)) vars.set(m[1], m[2].replace(/\s+/g, " ").trim());
  for (const t of doc.theme.tokens) vars.set(t.name, t.value);
  for (const set of doc.theme.modes) {
    const chosen = modes[set.attribute] ?? set.defaultValue;
    const mode = set.modes.find((m) => m.value === chosen);
    if (mode) for (const t of mode.overrides) vars.set(t.name, t.value);
  }
  return vars;
}

export function readColour(text: string): Rgba | null {
  const mix = /^color-mix\(in \w+,\s*(.+?)\s+([\d.]+)%,\s*transparent\)$/.exec(text);
  if (mix) {
    const base = readColour(mix[1]);
    return base ? { ...base, alpha: base.alpha * (Number(mix[2]) / 100) } : null;
  }
  const c = parse(text) as Color | undefined;
  if (!c) return null;
  const rgb = (c.mode === "rgb" ? c : (parse(formatHex(c) ?? "") as Color)) as { r: number; g: number; b: number; alpha?: number };
  if (!rgb || rgb.r === undefined) return null;
  return { r: rgb.r, g: rgb.g, b: rgb.b, alpha: c.alpha ?? 1 };
}

const over = (top: Rgba, bottom: Rgba): Rgba => ({ r: top.r * top.alpha + bottom.r * (1 - top.alpha), g: top.g * top.alpha + bottom.g * (1 - top.alpha), b: top.b * top.alpha + bottom.b * (1 - top.alpha), alpha: 1 });
const hex = (c: Rgba) => formatHex({ mode: "rgb", r: c.r, g: c.g, b: c.b });

function pixels(text: string): number | null {
  const t = text.trim();
  let m = /^([\d.]+)(px|rem)$/.exec(t);
  if (m) return Number(m[1]) * (m[2] === "rem" ? 16 : 1);
  m = /^calc\(\s*([\d.]+)(px|rem)\s*\*\s*([\d.]+)\s*\)$/.exec(t);
  if (m) return Number(m[1]) * (m[2] === "rem" ? 16 : 1) * Number(m[3]);
  if (/^[\d.]+$/.test(t)) return Number(t);
  return null;
}

/** The first base declaration of these properties in a class list. */
function declared(engine: ClassEngine, classes: string[], properties: string[]): string | undefined {
  let found: string | undefined;
  for (const cls of classes) {
    const rec = engine.classify(cls);
    if (rec.variant !== "base") continue;
    for (const d of rec.declarations) if (properties.includes(d.property)) found = d.value;
  }
  return found;
}

function contrastOf(engine: ClassEngine, vars: Map<string, string>, entry: Entry): { reason: string } | { ratio: number; colour: string; background: string; size: number; weight: number } {
  const resolve = (v: string) => resolveVars(v, (n) => vars.get(n), 20);
  const layers: Rgba[] = [];
  for (const classes of entry.chain) {
    if (classes.some((c) => /^(bg-linear-|bg-radial-|bg-conic-|bg-gradient-)/.test(c))) return { reason: "it sits on a background image or gradient" };
    const image = declared(engine, classes, ["background-image"]);
    if (image && resolve(image) !== "none") return { reason: "it sits on a background image or gradient" };
    const bg = declared(engine, classes, ["background-color"]);
    if (!bg) continue;
    const c = readColour(resolve(bg));
    if (!c) return { reason: `its background ${bg} cannot be read` };
    layers.push(c);
    if (c.alpha >= 1) break;
  }
  let background: Rgba = { r: 1, g: 1, b: 1, alpha: 1 };
  for (const layer of layers.reverse()) background = over(layer, background);
  let colour: Rgba = { r: 0, g: 0, b: 0, alpha: 1 };
  const first = (props: string[]) => {
    for (const classes of entry.chain) {
      const v = declared(engine, classes, props);
      if (v) return v;
    }
    return undefined;
  };
  const text = first(["color"]);
  if (text) {
    const c = readColour(resolve(text));
    if (!c) return { reason: `its text colour ${text} cannot be read` };
    colour = c.alpha < 1 ? over(c, background) : c;
  }
  const sizeText = first(["font-size"]);
  const size = (sizeText && pixels(resolve(sizeText))) || 16;
  const weightText = first(["font-weight"]);
  const weight = (weightText && Number(resolve(weightText))) || 400;
  const ratio = Math.round(wcagContrast(hex(colour)!, hex(background)!) * 100) / 100;
  return { ratio, colour: hex(colour)!, background: hex(background)!, size, weight };
}

const closeness = differenceEuclidean("oklab");
const BUILT_IN_INKS: ReadonlyArray<[string, Rgba]> = [["black", { r: 0, g: 0, b: 0, alpha: 1 }], ["white", { r: 1, g: 1, b: 1, alpha: 1 }]];

/**
 * The text colour class that gives the contrast needed on this background: the theme's colour token
 * nearest the current text colour among those that reach it, else black or white; null when none does.
 */
function contrastFix(doc: DesignDocument, vars: Map<string, string>, colour: string, background: string, needed: number): string | null {
  const ground = readColour(background)!;
  const reaches = (c: Rgba) => Math.round(wcagContrast(hex(c.alpha < 1 ? over(c, ground) : c)!, background) * 100) / 100 >= needed;
  const tokens: Array<[string, Rgba]> = [];
  for (const t of doc.theme.tokens) {
    if (!t.name.startsWith("--color-")) continue;
    const c = readColour(resolveVars(vars.get(t.name) ?? t.value, (n) => vars.get(n), 20));
    if (c && reaches(c)) tokens.push([t.name.slice("--color-".length), c]);
  }
  const near = (c: Rgba) => closeness(hex(c)!, colour);
  tokens.sort((a, b) => near(a[1]) - near(b[1]) || a[0].localeCompare(b[0]));
  if (tokens.length) return `text-${tokens[0][0]}`;
  const inks = BUILT_IN_INKS.filter(([, c]) => reaches(c)).sort((a, b) => wcagContrast(hex(b[1])!, background) - wcagContrast(hex(a[1])!, background));
  return inks.length ? `text-${inks[0][0]}` : null;
}

function sideFromClasses(engine: ClassEngine, vars: Map<string, string>, classes: string[], props: [string, string]): number | null {
  const values = props.map((p) => declared(engine, classes, [p])).map((v) => (v ? pixels(resolveVars(v, (n) => vars.get(n), 20)) : null));
  const known = values.filter((v): v is number => v !== null);
  return known.length ? Math.max(...known) : null;
}

const isTappable = (node: ElementNode) => (TAP_TAGS.has(node.tag) && !(node.tag === "input" && attr(node, "type") === "hidden")) || TAP_ROLES.has(attr(node, "role") ?? "");

interface Start {
  start: Node;
  ancestors: string[][];
  modes: Record<string, string>;
  /** The screen it is drawn on, when there is one. */
  item: Item | null;
}

/** The measured boxes of the tap targets of the entries, or why they are read from classes. */
async function measureTapTargets(state: RunState, host: BoundsHost, starts: readonly Start[]): Promise<Map<string, Measured> | string> {
  const reason = boundsUnavailable(state, host);
  if (reason !== null) return reason;
  const layers: Array<{ id: string; item: Item }> = [];
  for (const s of starts) {
    if (!s.item) continue;
    const entries: Entry[] = [];
    walkEntries(state.doc, s.start, s.ancestors, s.modes, entries);
    for (const e of entries) if (isTappable(e.node)) layers.push({ id: e.key, item: s.item });
  }
  if (layers.length === 0) return new Map();
  try {
    return await measureLayers(state, host, state.doc, layers, CHECK_BOUNDS_MS, `the bounds for CheckAccessibility took more than ${CHECK_BOUNDS_MS / 1000} s`);
  } catch (error) {
    return `measuring them failed: ${error instanceof Error ? error.message : String(error)}`;
  }
}

async function accessibilityFindings(state: RunState, entriesOf: readonly Start[], level: "AA" | "AAA", measured: ReadonlyMap<string, Measured> | null): Promise<Finding[]> {
  const doc = state.doc;
  const engine = await engineOf(doc);
  const entries: Entry[] = [];
  for (const e of entriesOf) walkEntries(doc, e.start, e.ancestors, e.modes, entries);
  const seen = new Set<string>();
  const out: Finding[] = [];
  const allClasses = [...new Set(entries.flatMap((e) => e.chain.flat()))];
  const varsByModes = new Map<string, Map<string, string>>();
  for (const entry of entries) {
    if (seen.has(entry.key)) continue;
    seen.add(entry.key);
    const key = JSON.stringify(entry.modes);
    if (!varsByModes.has(key)) varsByModes.set(key, themeVars(engine, doc, allClasses, entry.modes));
    const vars = varsByModes.get(key)!;
    const node = entry.node;
    const label = describeNode(doc, node);
    if (entry.text) {
      const c = contrastOf(engine, vars, entry);
      if ("reason" in c) {
        out.push({ findingId: findingId(node.id, "a11y/contrast-unchecked", ""), id: node.id, severity: "info", code: "a11y/contrast-unchecked", message: `The contrast of ${label} was not checked: ${c.reason}. Look at it in a Screenshot.` });
      } else {
        const large = c.size >= 24 || (c.size >= 18.66 && c.weight >= 700);
        const needAA = large ? 3 : 4.5;
        const needAAA = large ? 4.5 : 7;
        const failsAA = c.ratio < needAA;
        if (failsAA || (level === "AAA" && c.ratio < needAAA)) {
          const shown = failsAA ? "AA" : level;
          const needed = failsAA ? needAA : needAAA;
          out.push({
            findingId: findingId(node.id, "a11y/contrast", level), id: node.id, severity: failsAA ? "warning" : "info", code: "a11y/contrast",
            message: `${label} has a contrast of ${c.ratio}:1 (${c.colour} on ${c.background}); WCAG ${shown} asks for ${needed}:1 at ${Math.round(c.size)} px. Make the text or its background darker or lighter.`,
            ratio: c.ratio, needed, colour: c.colour, background: c.background,
          });
          const add = contrastFix(doc, vars, c.colour, c.background, needed);
          if (add) out[out.length - 1].fix = { layer: node.id, add };
        }
      }
    }
    if (node.tag === "img" && attr(node, "alt") === undefined && !["presentation", "none"].includes(attr(node, "role") ?? "")) {
      out.push({ findingId: findingId(node.id, "a11y/img-alt", ""), id: node.id, severity: "warning", code: "a11y/img-alt", message: `${label} has no alt text. Add alt that says what it shows with Update("${node.id}", {attrs: {alt: "…"}}), or alt="" when it is only decoration.` });
    }
    const tappable = isTappable(node);
    if (tappable) {
      const box = measured?.get(entry.key)?.box;
      const w = box ? Math.round(box.width) : sideFromClasses(engine, vars, node.className.classes, ["width", "min-width"]);
      const h = box ? Math.round(box.height) : sideFromClasses(engine, vars, node.className.classes, ["height", "min-height"]);
      const add = [h !== null && h < 44 ? "min-h-11" : null, w !== null && w < 44 ? "min-w-11" : null].filter(Boolean).join(" ");
      if (add) {
        // The root of an instance whose component takes classes is mended on that instance alone.
        const instance = entry.key !== node.id ? doc.nodes.get(entry.key) : undefined;
        const on = instance?.kind === "instance" && doc.components.get(instance.of)?.props.some((p) => p.name === "className") ? instance : node;
        out.push({
          findingId: findingId(on.id, "a11y/tap-target", ""), id: on.id, severity: "warning", code: "a11y/tap-target",
          message: `${describeNode(doc, on)} is ${w ?? "?"} × ${h ?? "?"} px${box ? "" : " by its classes"}; a tap target needs 44 × 44 px. The fix adds ${add}.`,
          size: { width: w, height: h }, fix: { layer: on.id, add },
        });
      }
    }
  }
  return out;
}

export async function checkAccessibility(state: RunState, host: BoundsHost, targets: unknown = undefined, options: unknown = undefined, quiet = false): Promise<Finding[]> {
  const opts = optionsOf("CheckAccessibility", options);
  const level = opts.level ?? "AA";
  if (level !== "AA" && level !== "AAA") throw new HelperError('CheckAccessibility: level is "AA" or "AAA"');
  const doc = state.doc;
  const starts: Start[] = [];
  const screenStart = (component: string, modes: Record<string, string>, item: Item | null = screenOfComponent(doc, component)) => {
    const root = doc.components.get(component)?.rootId;
    const node = root ? doc.nodes.get(root) : undefined;
    if (node) starts.push({ start: node, ancestors: [], modes, item });
  };
  const modesOf = (component: string) => doc.pages.flatMap((p) => p.items).find((i) => i.component === component)?.modes ?? {};
  let count = 0;
  if (targets === undefined) {
    const page = doc.pages.find((p) => p.id === state.pageId);
    for (const item of page?.items ?? []) screenStart(item.component, item.modes ?? {}, item);
    count = page?.items.length ?? 0;
  } else {
    for (const t of Array.isArray(targets) ? targets : [targets]) {
      const r = resolveTarget(state, "CheckAccessibility", t);
      count++;
      if (r.kind === "screen") screenStart(r.item.component, r.item.modes ?? {}, r.item);
      else if (r.kind === "component") screenStart(r.component.name, modesOf(r.component.name));
      else if (r.kind === "page") for (const item of r.page.items) screenStart(item.component, item.modes ?? {}, item);
      else {
        const ancestors: string[][] = [];
        for (let at = r.node.parentId ? doc.nodes.get(r.node.parentId) : undefined; at && ancestors.length < 500; at = at.parentId ? doc.nodes.get(at.parentId) : undefined) if (at.kind === "element") ancestors.push(at.className.classes);
        starts.push({ start: r.node, ancestors, modes: modesOf(r.node.component), item: screenOfComponent(doc, r.node.component) });
      }
    }
  }
  if (!quiet) record(state, `Checked accessibility of ${count} target${count === 1 ? "" : "s"}`, "");
  const measured = await measureTapTargets(state, host, starts);
  if (typeof measured === "string" && !quiet) {
    warn(state, measured.startsWith("measuring them failed") ? `CheckAccessibility: tap target sizes come from the classes only, because ${measured}` : `CheckAccessibility: tap target sizes come from the classes only; measuring them needs a renderer, and ${measured}`);
  }
  const found = await accessibilityFindings(state, starts, level, typeof measured === "string" ? null : measured);
  register(state, found);
  return found;
}

const mergers = new WeakMap<Theme, (...c: string[]) => string>();
const GROUPS = new Set(["color", "font", "text", "radius", "shadow", "spacing", "leading", "tracking", "font-weight", "blur", "ease", "animate", "aspect", "breakpoint", "container", "perspective", "drop-shadow", "inset-shadow", "text-shadow"]);
function mergerFor(theme: Theme) {
  let m = mergers.get(theme);
  if (!m) {
    const groups: Record<string, string[]> = {};
    for (const t of theme.tokens) {
      const hit = /^--([a-z]+(?:-[a-z]+)?)-(.+)$/.exec(t.name);
      if (!hit) continue;
      const ns = GROUPS.has(hit[1]) ? hit[1] : GROUPS.has(hit[1].split("-")[0]) ? hit[1].split("-")[0] : null;
      if (ns) (groups[ns] ??= []).push(ns === hit[1] ? hit[2] : `${hit[1].split("-").slice(1).join("-")}-${hit[2]}`);
    }
    m = extendTailwindMerge({ extend: { theme: groups } });
    mergers.set(theme, m);
  }
  return m;
}

async function fixFor(state: RunState, host: BoundsHost, id: string): Promise<Fix> {
  const kept = registry(state).get(id);
  if (kept) return kept;
  const at = id.lastIndexOf(":");
  const layer = at > 0 ? id.slice(0, at) : "";
  const node = layer && layer !== "file" ? state.doc.nodes.get(layer) : undefined;
  if (node) {
    const again = [...(await lint(state, host, layer)), ...(await checkAccessibility(state, host, layer, undefined, true))];
    const hit = again.find((f) => f.findingId === id);
    if (hit?.fix) return hit.fix;
    if (hit) throw new HelperError(`ApplyFix: ${id} has no ready fix. ${hit.message}`);
  }
  throw new HelperError(`ApplyFix: there is no finding ${id} now. Lint or CheckAccessibility again.`);
}

export async function applyFix(state: RunState, host: BoundsHost, findings: unknown): Promise<string[]> {
  const list = Array.isArray(findings) ? findings : [findings];
  if (list.length === 0) throw new HelperError("ApplyFix takes a finding id, a finding, or a list of them");
  const fixes: Array<[string, Fix]> = [];
  for (const item of list) {
    if (typeof item === "string" && item) fixes.push([item, await fixFor(state, host, item)]);
    else if (item && typeof item === "object") {
      const o = item as Record<string, unknown>;
      const fix = (o.fix ?? (typeof o.layer === "string" && typeof o.add === "string" ? o : null)) as Fix | null;
      if (!fix || typeof fix.layer !== "string" || typeof fix.add !== "string") throw new HelperError(`ApplyFix: that finding has no fix${typeof o.message === "string" ? `: ${o.message}` : ""}`);
      fixes.push([typeof o.findingId === "string" ? o.findingId : fix.layer, fix]);
    } else throw new HelperError("ApplyFix takes a finding id, a finding, or a list of them");
  }
  const keys: string[] = [];
  for (const [key, fix] of fixes) {
    const node = state.doc.nodes.get(fix.layer);
    if (!node) throw new HelperError(`ApplyFix: the layer ${fix.layer} is gone. Lint again for new findings.`);
    const label = describeNode(state.doc, node);
    const ops: Operation[] = [];
    if (node.kind === "element") {
      const classes = node.className.classes;
      if (fix.replace) {
        if (classes.includes(fix.replace)) ops.push({ op: "patch", id: node.id, set: { className: { classes: classes.flatMap((c) => (c === fix.replace ? fix.add.split(/\s+/).filter(Boolean) : [c])), parts: node.className.parts } } });
        else {
          const parts = node.className.parts.map((p) => (p.kind === "toggle" ? { ...p, on: swapIn(p.on, fix), off: swapIn(p.off, fix) } : p));
          if (JSON.stringify(parts) !== JSON.stringify(node.className.parts)) ops.push({ op: "patch", id: node.id, set: { className: { classes, parts } } });
          const c = state.doc.components.get(node.component);
          const used = new Set(node.className.parts.filter((p) => p.kind === "variant").map((p) => (p as { map: string }).map));
          if (c) {
            const maps = c.variantMaps.map((m) => (used.has(m.name) ? { ...m, classes: Object.fromEntries(Object.entries(m.classes).map(([k, v]) => [k, swapIn(v as string, fix)])) } : m));
            if (JSON.stringify(maps) !== JSON.stringify(c.variantMaps)) ops.push({ op: "component", name: c.name, set: { ...c, variantMaps: maps } });
          }
          if (ops.length === 0) throw new HelperError(`ApplyFix: \`${fix.replace}\` is no longer on ${label}. Lint again for new findings.`);
        }
      } else {
        const merged = mergerFor(state.doc.theme)(classes.join(" "), fix.add).split(/\s+/).filter(Boolean);
        ops.push({ op: "patch", id: node.id, set: { className: { classes: merged, parts: node.className.parts } } });
      }
    } else if (node.kind === "instance") {
      const prop = node.props.find((p) => p.name === "className");
      const current = prop && prop.value.kind === "literal" ? String(prop.value.value) : "";
      if (!current && fix.replace) throw new HelperError(`ApplyFix: ${label} has no classes to change.`);
      const words = current.split(/\s+/).filter(Boolean);
      if (fix.replace && !words.includes(fix.replace)) throw new HelperError(`ApplyFix: \`${fix.replace}\` is no longer on ${label}. Lint again for new findings.`);
      const next = fix.replace ? words.flatMap((c) => (c === fix.replace ? fix.add.split(/\s+/) : [c])).join(" ") : mergerFor(state.doc.theme)(current, fix.add);
      ops.push({ op: "patch", id: node.id, set: { props: [...node.props.filter((p) => p.name !== "className"), { name: "className", value: { kind: "literal", value: next } }] } });
    } else throw new HelperError(`ApplyFix: ${label} has no classes to change.`);
    apply(state, ops);
    record(state, fix.replace ? `Fixed ${label}: ${fix.replace} to ${fix.add}` : `Fixed ${label}: added ${fix.add}`, node.component);
    keys.push(key);
  }
  return keys;
}

function swapIn(text: string, fix: Fix): string {
  return text.split(/\s+/).filter(Boolean).flatMap((c) => (c === fix.replace ? fix.add.split(/\s+/) : [c])).join(" ");
}
