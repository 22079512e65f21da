// A render scene rebuilt as a design document: frames as components placed on the canvas, main
// components and sets as components with props and variant maps, instances bound to them.

import { createClassEngine, type ClassEngine } from "../../document/class-engine";
import { newId } from "../../document/ids";
import type { Component, DesignDocument, Item, Literal, Node, NodeId, Page, Prop, VariantMap } from "../../document/model";
import { absolutePosition, childrenOf, getPages, type SceneGraph, type SceneNode } from "../../render/scene";
import { AssetTable, contentHash, sniffImage, type AssetSink } from "./assets";
import { emitTree, styleClasses, type Emitter } from "./emit";
import { emptyInterimStyle, layerPath, type ConversionContext, type Interim, type InterimElement, type InterimStyle } from "./interim";
import { convertLayer } from "./layer";
import { componentName, identifier, propName, unique } from "./names";
import { ReportBuilder, type ImportReport } from "./report";
import { buildFonts, buildTheme, type FontFile, type FontUse } from "./theme";

export interface SceneToDocumentOptions {
  sink?: AssetSink;
  title?: string;
  source?: "fig" | "pen" | null;
  engine?: ClassEngine;
  fontFile?: FontFile;
  fontSmoothing?: Map<string, string>;
}

export interface ImportedDesign {
  doc: DesignDocument;
  report: ImportReport;
}

interface VariantProp {
  name: string;
  prop: string;
  options: string[];
  default: string;
}

interface Plan {
  name: string;
  main: SceneNode;
  variants: SceneNode[];
  variantProps: VariantProp[];
  /** Variant node id → prop → value. */
  values: Map<string, Record<string, string>>;
  /** Text layer id of the main component → string prop. */
  textProps: Map<string, { prop: string; default: string }>;
  template?: Interim;
  variantMaps: VariantMap[];
}

const MAX_COMPONENT_CHAIN = 32;

function mainOf(scene: SceneGraph, node: SceneNode): SceneNode | null {
  let n: SceneNode | undefined = node;
  for (let i = 0; n && n.type === "INSTANCE" && i < MAX_COMPONENT_CHAIN; i++) n = n.componentId ? scene.nodes.get(n.componentId) : undefined;
  return n && n.type === "COMPONENT" ? n : null;
}

function walkScene(scene: SceneGraph, node: SceneNode, visit: (n: SceneNode) => void): void {
  visit(node);
  for (const c of childrenOf(scene, node)) walkScene(scene, c, visit);
}

function variantValues(node: SceneNode): Record<string, string> {
  if (Object.keys(node.componentPropertyValues).length > 0) return Object.fromEntries(Object.entries(node.componentPropertyValues).map(([k, v]) => [k, String(v)]));
  const out: Record<string, string> = {};
  for (const pair of node.name.split(",")) {
    const [k, v] = pair.split("=");
    if (k !== undefined && v !== undefined) out[k.trim()] = v.trim();
  }
  return out;
}

function sameShape(a: Interim, b: Interim): boolean {
  if (a.kind !== b.kind) return false;
  if (a.kind === "element" && b.kind === "element") {
    if (a.tag !== b.tag || a.children.length !== b.children.length) return false;
    const attrs = (e: InterimElement) => JSON.stringify(Object.entries(e.attrs).filter(([k]) => k !== "data-name").sort());
    return attrs(a) === attrs(b) && a.children.every((c, i) => sameShape(c, b.children[i]));
  }
  if (a.kind === "text" && b.kind === "text") return a.value === b.value;
  return JSON.stringify(a) === JSON.stringify(b);
}

type StyleKey = string;

function styleEntries(style: InterimStyle): Map<StyleKey, string> {
  const out = new Map<StyleKey, string>();
  for (const [k, v] of Object.entries(style.props)) out.set(`prop:${k}`, JSON.stringify(v));
  for (const [k, v] of Object.entries(style.css)) out.set(`css:${k}`, v);
  if (style.hidden) out.set("hidden", "true");
  return out;
}

function styleOf(entries: Iterable<[StyleKey, string]>): InterimStyle {
  const style = emptyInterimStyle();
  for (const [k, v] of entries) {
    if (k.startsWith("prop:")) style.props[k.slice(5)] = JSON.parse(v);
    else if (k.startsWith("css:")) style.css[k.slice(4)] = v;
    else if (k === "hidden") style.hidden = true;
  }
  return style;
}

const RESETS: Record<string, unknown> = {
  width: "auto", height: "auto", minWidth: 0, minHeight: 0, position: "static", inset: { top: "auto", right: "auto", bottom: "auto", left: "auto" },
  margin: 0, padding: 0, borderWidth: { top: 0, right: 0, bottom: 0, left: 0 }, gap: 0, rowGap: 0, columnGap: 0, flexGrow: 0, alignSelf: "auto",
  background: "transparent", backgroundImage: "none", opacity: 1, blend: "normal", blur: 0, backdropBlur: 0, rotate: 0, radius: 0, shadows: [], overflow: "visible",
};

export async function sceneGraphToDocument(scene: SceneGraph, options: SceneToDocumentOptions = {}): Promise<ImportedDesign> {
  const report = new ReportBuilder();
  const assets = new AssetTable();
  const pages = getPages(scene);

  // Roots of every page, sections opened up, and the main components their instances reach.
  const rootsOf = new Map<SceneNode, SceneNode[]>();
  const mains = new Set<SceneNode>();
  const textUse = new Map<string, FontUse>();
  const bindings = new Map<string, Set<string>>();
  const gather = (n: SceneNode) => {
    for (const [field, variable] of Object.entries(n.boundVariables)) {
      if (!bindings.has(variable)) bindings.set(variable, new Set());
      bindings.get(variable)!.add(field);
    }
    if (n.type === "TEXT") {
      const add = (family: string, weight: number, italic: boolean, count: number) => {
        const use = textUse.get(family) ?? { family, weights: new Set<number>(), italic: false, count: 0 };
        use.weights.add(Math.round(weight));
        use.italic ||= italic;
        use.count += count;
        textUse.set(family, use);
      };
      add(n.fontFamily, n.fontWeight, n.italic, n.text.length);
      for (const run of n.styleRuns) if (run.style.fontFamily || run.style.fontWeight || run.style.italic !== undefined) add(run.style.fontFamily ?? n.fontFamily, run.style.fontWeight ?? n.fontWeight, run.style.italic ?? n.italic, run.length);
    }
    if (n.type === "INSTANCE") {
      const main = mainOf(scene, n);
      if (main && !mains.has(main)) {
        mains.add(main);
        walkScene(scene, main, gather);
      }
    }
  };
  for (const page of pages) {
    const roots: SceneNode[] = [];
    const open = (n: SceneNode) => (n.type === "SECTION" ? childrenOf(scene, n).forEach(open) : roots.push(n));
    childrenOf(scene, page).forEach(open);
    rootsOf.set(page, roots);
    for (const r of roots) walkScene(scene, r, gather);
  }
  const uses = [...textUse.values()];
  const mainFamily = [...uses].sort((a, b) => b.count - a.count)[0]?.family ?? "Inter";

  const theme = buildTheme(scene, report, mainFamily, bindings);
  const store = async (bytes: Uint8Array, mimeType: string) => assets.add(`font:${await contentHash(bytes)}`, bytes, mimeType);
  const fonts = await buildFonts(uses, report, options.fontFile, store, theme.byVariable, scene);
  const tokens = [...theme.tokens];
  for (const t of fonts.tokens) {
    const at = tokens.findIndex((x) => x.name === t.name);
    if (at >= 0) tokens.splice(at, 1);
    tokens.push(t);
  }
  const themeCss = ["@theme {", ...tokens.map((t) => `  ${t.name}: ${t.value};`), "}", ...theme.modes.flatMap((m) => m.modes.filter((v) => v.overrides.length > 0).flatMap((v) => [`[data-${m.attribute}="${v.value}"] {`, ...v.overrides.map((o) => `  ${o.name}: ${o.value};`), "}"]))].join("\n");
  const engine = options.engine ?? (await createClassEngine(themeCss));

  const imageTypes = new Map<string, string>();
  const imageKeys = new Map<string, string>();
  for (const [hash, bytes] of scene.images) {
    imageTypes.set(hash, sniffImage(bytes));
    imageKeys.set(hash, await contentHash(bytes));
  }

  // Plans for every main component reached; a variant's plan is its set's.
  const names = new Set<string>();
  const plans = new Map<SceneNode, Plan>();
  const planOf = (main: SceneNode): Plan => {
    const parent = main.parentId ? scene.nodes.get(main.parentId) : undefined;
    const owner = parent?.type === "COMPONENT_SET" ? parent : main;
    let plan = plans.get(owner);
    if (plan) return plan;
    const variants = owner.type === "COMPONENT_SET" ? childrenOf(scene, owner).filter((c) => c.type === "COMPONENT") : [owner];
    const values = new Map<string, Record<string, string>>();
    const byName = new Map<string, VariantProp>();
    const propNames = new Set<string>(["className", "children"]);
    if (owner.type === "COMPONENT_SET") {
      for (const v of variants) {
        const raw = variantValues(v);
        const mapped: Record<string, string> = {};
        for (const [k, val] of Object.entries(raw)) {
          let vp = byName.get(k);
          if (!vp) byName.set(k, (vp = { name: k, prop: unique(propName(k, "variant"), propNames), options: [], default: "" }));
          const id = identifier(val, "value");
          if (!vp.options.includes(id)) vp.options.push(id);
          mapped[vp.prop] = id;
        }
        values.set(v.id, mapped);
      }
      for (const vp of byName.values()) vp.default = values.get(variants[0]?.id ?? "")?.[vp.prop] ?? vp.options[0];
    }
    plan = { name: unique(componentName(owner.name, "Component"), names), main: variants[0] ?? owner, variants, variantProps: [...byName.values()], values, textProps: new Map(), variantMaps: [] };
    plans.set(owner, plan);
    // A text that some instance changes becomes a string prop of the component.
    const texts: Array<{ node: SceneNode; path: number[] }> = [];
    const visit = (n: SceneNode, path: number[]) => {
      if (n.type === "TEXT") texts.push({ node: n, path });
      childrenOf(scene, n).forEach((c, i) => visit(c, [...path, i]));
    };
    visit(plan.main, []);
    for (const n of scene.nodes.values()) {
      if (n.type !== "INSTANCE" || mainOf(scene, n) !== plan.main) continue;
      for (const t of texts) {
        let at: SceneNode | undefined = n;
        for (const i of t.path) at = at ? childrenOf(scene, at)[i] : undefined;
        if (at?.type === "TEXT" && at.text !== t.node.text && !plan.textProps.has(t.node.id)) plan.textProps.set(t.node.id, { prop: unique(propName(t.node.name, "text"), propNames), default: t.node.text });
      }
    }
    return plan;
  };

  const building = new Set<Plan>();
  const ctx: ConversionContext = {
    scene, engine, colourSpace: options.source === "fig" ? scene.documentColorSpace : "srgb", source: options.source ?? null, assets, report,
    tokens: theme.byVariable, fontTokens: fonts.fontTokens, mainFamily, imageTypes, imageKeys,
    writesBasis: engine.write([], { flexGrow: 1 } as never).includes("flex-1"),
    fontSmoothing: options.fontSmoothing ?? new Map(),
    instance: (node, sizeInto) => bindInstance(node, sizeInto),
  };

  const templateOf = (plan: Plan): Interim | null => {
    if (plan.template) return plan.template;
    if (building.has(plan)) return null;
    building.add(plan);
    const trees = plan.variants.map((v) => withTextRefs(plan, v, convertLayer(ctx, v, "component-root", null)));
    plan.template = mergeVariants(plan, trees);
    building.delete(plan);
    return plan.template;
  };

  const withTextRefs = (plan: Plan, variant: SceneNode, tree: Interim): Interim => {
    if (plan.textProps.size === 0 || variant !== plan.main) return tree;
    const swap = (t: Interim): Interim => {
      if (t.kind !== "element") return t;
      const prop = plan.textProps.get(t.meta.source);
      if (prop && t.tag === "p") return { ...t, children: [{ kind: "ref", prop: prop.prop }] };
      return { ...t, children: t.children.map(swap) };
    };
    return swap(tree);
  };

  const mergeVariants = (plan: Plan, trees: Interim[]): Interim => {
    if (trees.length === 1) return trees[0];
    const prop = plan.variantProps[0];
    if (!prop || !trees.every((t) => sameShape(t, trees[0]))) {
      return { kind: "fragment", children: trees.map((t, i) => ({ kind: "if", when: { prop: prop?.prop ?? "variant", op: "eq", value: plan.values.get(plan.variants[i].id)?.[prop?.prop ?? ""] ?? String(i) }, children: [t] })) };
    }
    const taken = new Set(plan.variantMaps.map((m) => m.name));
    const merge = (nodes: InterimElement[], layer: string | null): InterimElement => {
      const entries = nodes.map((n) => styleEntries(n.style));
      const keys = new Set(entries.flatMap((e) => [...e.keys()]));
      const base = new Map<StyleKey, string>();
      const varying = new Map<VariantProp, StyleKey[]>();
      for (const key of keys) {
        const vals = entries.map((e) => e.get(key));
        if (vals.every((v) => v === vals[0])) {
          if (vals[0] !== undefined) base.set(key, vals[0]);
          continue;
        }
        // The prop whose values explain the key: the same value always gives the same setting.
        const explains = plan.variantProps.find((vp) => {
          const seen = new Map<string, string | undefined>();
          return nodes.every((_, i) => {
            const value = plan.values.get(plan.variants[i].id)?.[vp.prop] ?? "";
            if (seen.has(value) && seen.get(value) !== vals[i]) return false;
            seen.set(value, vals[i]);
            return true;
          });
        }) ?? prop;
        varying.set(explains, [...(varying.get(explains) ?? []), key]);
      }
      const first = nodes[0];
      const parts = [...first.parts];
      for (const [vp, ks] of varying) {
        const classes: Record<string, string> = {};
        nodes.forEach((n, i) => {
          const value = plan.values.get(plan.variants[i].id)?.[vp.prop] ?? "";
          const own = entries[i];
          classes[value] = styleClasses(engine, styleOf(ks.filter((k) => own.has(k)).map((k) => [k, own.get(k)!]))).join(" ");
        });
        const name = unique(propName(`${plan.name} ${layer ? componentName(layer, "") : ""} ${componentName(vp.name, "Variant")}`, "variant"), taken);
        plan.variantMaps.push({ name, prop: vp.prop, classes });
        parts.push({ kind: "variant", map: name, prop: vp.prop });
      }
      return { ...first, style: styleOf(base), parts, children: first.children.map((c, i) => (c.kind === "element" ? merge(nodes.map((n) => n.children[i] as InterimElement), c.meta.name) : c)) };
    };
    return merge(trees as InterimElement[], null);
  };

  const bindInstance = (node: SceneNode, sizeInto: (style: InterimStyle) => void): Interim | null => {
    const path = layerPath(scene, node);
    const main = mainOf(scene, node.type === "COMPONENT" ? { ...node, type: "INSTANCE", componentId: null } : node) ?? (node.type === "COMPONENT" ? node : null);
    if (!main) {
      const reason = "instance of a missing component";
      report.detach(`${path} (${node.name || "a missing component"}): ${reason}`);
      return null;
    }
    const plan = planOf(main);
    const template = templateOf(plan);
    if (!template) {
      report.detach(`${path} (${plan.name}): instance inside its own component`);
      return null;
    }
    const own = convertLayer({ ...ctx, instance: () => null }, node, "component-root", null);
    const props: Record<string, Literal> = {};
    const fail = (reason: string): Interim => {
      report.detach(`${path} (${plan.name}): ${reason}`);
      return { kind: "fragment", children: [{ kind: "comment", text: `detached from ${plan.name}` }, convertLayer({ ...ctx, instance: () => null }, node, "child", null)] };
    };
    const mainTree = plan.variants.length > 1 ? withTextRefs(plan, plan.main, convertLayer({ ...ctx, instance: () => null }, main, "component-root", null)) : template;
    const compare = (t: Interim, o: Interim): string | null => {
      if (t.kind === "ref") {
        if (o.kind !== "text") return `${t.prop} has styled text`;
        props[t.prop] = o.value;
        return null;
      }
      if (t.kind !== o.kind) return "the layers differ";
      if (t.kind === "element" && o.kind === "element") {
        if (t.tag !== o.tag) return `${o.meta.name} changed kind`;
        if (o.children.length > t.children.length) return "the instance has extra layers";
        if (o.children.length < t.children.length) return "a layer is missing";
        if (t !== mainTree && JSON.stringify([...styleEntries(t.style)]) !== JSON.stringify([...styleEntries(o.style)])) return `${o.meta.name || "a layer"} differs`;
        if (t.children.length === 1 && t.children[0].kind === "ref") return compare(t.children[0], o.children.length === 1 ? o.children[0] : o);
        for (let i = 0; i < t.children.length; i++) {
          const r = compare(t.children[i], o.children[i]);
          if (r) return r;
        }
        return null;
      }
      return JSON.stringify(t) === JSON.stringify(o) ? null : "the layers differ";
    };
    const reason = compare(mainTree, own);
    if (reason) return fail(reason);
    for (const [k, v] of Object.entries(props)) if (v === plan.textProps.get([...plan.textProps.keys()].find((id) => plan.textProps.get(id)!.prop === k)!)?.default) delete props[k];
    const variant = plan.values.get(main.id) ?? {};
    for (const vp of plan.variantProps) if (variant[vp.prop] && variant[vp.prop] !== vp.default) props[vp.prop] = variant[vp.prop];
    // The root writes what differs from the component's root; what it lacks is reset.
    const className = emptyInterimStyle();
    sizeInto(className);
    const important: string[] = [];
    if (mainTree.kind === "element" && own.kind === "element") {
      const t = styleEntries(mainTree.style);
      const o = styleEntries(own.style);
      for (const [k, v] of o) if (t.get(k) !== v && k.startsWith("prop:") && !(k.slice(5) in className.props)) className.props[k.slice(5)] = JSON.parse(v);
      for (const k of t.keys()) {
        if (o.has(k) || !k.startsWith("prop:")) continue;
        const prop = k.slice(5);
        if (prop in className.props) continue;
        if (prop in RESETS) {
          className.props[prop] = RESETS[prop];
          important.push(prop);
        } else report.loss(path, `the instance drops ${prop}`);
      }
    }
    return { kind: "instance", component: plan.name, props, className, important, meta: { source: node.id, name: node.name, key: `INSTANCE:${node.name}`, losses: [] } };
  };

  // Pages: frames become components of their own, components and instances items of theirs.
  const frames: Array<{ name: string; tree: Interim }> = [];
  const docPages: Page[] = [];
  const itemIds = new Set<string>();
  const itemId = () => newId((id) => itemIds.has(id));
  for (const page of pages) {
    const items: Item[] = [];
    for (const root of rootsOf.get(page) ?? []) {
      const at = absolutePosition(scene, root);
      if (root.type === "COMPONENT" || root.type === "COMPONENT_SET") {
        const plan = planOf(root.type === "COMPONENT_SET" ? (childrenOf(scene, root).find((c) => c.type === "COMPONENT") ?? root) : root);
        templateOf(plan);
        const placed = root.type === "COMPONENT_SET" ? plan.variants : [root];
        for (const v of placed) {
          const p = absolutePosition(scene, v);
          const props: Record<string, Literal> = {};
          for (const vp of plan.variantProps) {
            const value = plan.values.get(v.id)?.[vp.prop];
            if (value && value !== vp.default) props[vp.prop] = value;
          }
          items.push({ id: itemId(), component: plan.name, props, x: Math.round(p.x), y: Math.round(p.y) });
        }
        continue;
      }
      if (root.type === "INSTANCE") {
        const bound = bindInstance(root, () => {});
        if (bound && bound.kind === "instance") {
          items.push({ id: itemId(), component: bound.component, props: bound.props, x: Math.round(at.x), y: Math.round(at.y) });
          continue;
        }
      }
      const name = unique(componentName(root.name, "Frame"), names);
      frames.push({ name, tree: convertLayer(ctx, root, "frame-root", null) });
      const item: Item = { id: itemId(), component: name, props: {}, x: Math.round(at.x), y: Math.round(at.y) };
      if (root.layoutMode === "NONE" || root.primaryAxisSizing !== "HUG") item.width = Math.round(root.width);
      if (root.layoutMode === "NONE" || root.counterAxisSizing !== "HUG") item.height = Math.round(root.height);
      items.push(item);
    }
    docPages.push({ id: newId(), name: page.name, kind: "canvas", items });
  }
  // Templates may reach further components; build until none is added.
  for (let before = -1; before !== plans.size; ) {
    before = plans.size;
    for (const plan of [...plans.values()]) templateOf(plan);
  }

  const nodes = new Map<NodeId, Node>();
  const em: Emitter = { engine, nodes, newId: () => newId((id) => nodes.has(id)) };
  const components = new Map<string, Component>();
  const order: DesignDocument["order"] = [];
  const classNameProp: Prop = { name: "className", type: { kind: "string" }, optional: true, default: "" };
  for (const plan of plans.values()) {
    const props: Prop[] = [
      ...plan.variantProps.map((vp): Prop => ({ name: vp.prop, type: { kind: "variant", options: vp.options }, optional: true, default: vp.default })),
      ...[...plan.textProps.values()].map((t): Prop => ({ name: t.prop, type: { kind: "string" }, optional: true, default: t.default })),
      classNameProp,
    ];
    const rootId = emitTree(em, plan.template!, plan.name, null, [{ kind: "prop", prop: "className" }]);
    components.set(plan.name, { name: plan.name, props, variantMaps: plan.variantMaps, rootId });
    order.push({ kind: "component", name: plan.name });
  }
  for (const frame of frames) {
    const rootId = emitTree(em, frame.tree, frame.name, null, [{ kind: "prop", prop: "className" }]);
    components.set(frame.name, { name: frame.name, props: [classNameProp], variantMaps: [], rootId });
    order.push({ kind: "component", name: frame.name });
  }
  if (plans.size > 0) {
    const taken = new Set(docPages.map((p) => p.name));
    let pageName = "Components";
    for (let n = 2; taken.has(pageName); n++) pageName = `Components ${n}`;
    const items: Item[] = [];
    let x = 0;
    let y = 0;
    let row = 0;
    for (const plan of plans.values()) {
      const w = plan.main.width;
      const h = plan.main.height;
      if (x > 0 && x + w > 2400) {
        x = 0;
        y += row + 80;
        row = 0;
      }
      items.push({ id: itemId(), component: plan.name, props: {}, x: Math.round(x), y: Math.round(y) });
      x += w + 80;
      row = Math.max(row, h);
    }
    docPages.push({ id: newId(), name: pageName, kind: "canvas", items });
  }
  let doc: DesignDocument = {
    format: 1,
    head: { title: options.title ?? pages[0]?.name ?? "Imported design", lang: "en", fonts: fonts.fonts, extra: [] },
    theme: { tokens, modes: theme.modes, extraCss: "" },
    components,
    order,
    pages: docPages,
    nodes,
  };
  if (assets.entries.size > 0 && options.sink) doc = replaceUrls(doc, await assets.upload(options.sink));
  return { doc, report: report.result() };
}

/** Every placeholder address replaced by the address the sink stored it under. */
function replaceUrls(doc: DesignDocument, urls: Map<string, string>): DesignDocument {
  const swap = (text: string) => {
    let out = text;
    for (const [from, to] of urls) if (out.includes(from)) out = out.split(from).join(to);
    return out;
  };
  const nodes = new Map<NodeId, Node>();
  for (const [id, node] of doc.nodes) {
    if (node.kind === "element") nodes.set(id, { ...node, className: { ...node.className, classes: node.className.classes.map(swap) }, attrs: node.attrs.map((a) => (a.value.kind === "literal" && typeof a.value.value === "string" ? { ...a, value: { kind: "literal", value: swap(a.value.value) } } : a)) });
    else if (node.kind === "instance") nodes.set(id, { ...node, props: node.props.map((p) => (p.value.kind === "literal" && typeof p.value.value === "string" ? { ...p, value: { kind: "literal", value: swap(p.value.value) } } : p)) });
    else nodes.set(id, node);
  }
  const components = new Map([...doc.components].map(([k, c]) => [k, { ...c, variantMaps: c.variantMaps.map((m) => ({ ...m, classes: Object.fromEntries(Object.entries(m.classes).map(([o, v]) => [o, swap(v)])) })) }]));
  const fonts = doc.head.fonts.map((f) => (typeof f.source === "object" ? { ...f, source: { faces: f.source.faces.map((face) => ({ ...face, url: swap(face.url) })) } } : f));
  const pages = doc.pages.map((p) => ({ ...p, items: p.items.map((i) => ({ ...i, props: Object.fromEntries(Object.entries(i.props).map(([k, v]) => [k, typeof v === "string" ? swap(v) : v])) })) }));
  return { ...doc, nodes, components, pages, head: { ...doc.head, fonts } };
}
