// ListTemplates and InsertTemplate: the built-in templates Home offers, listed and copied into the
// design. A template's design is read before the snippet runs, so InsertTemplate answers at once.

import type { Component, DesignDocument, HeadFont, Item, Node, NodeId, Operation, Token } from "../../document/model";
import { readDesign } from "../../document/page";
import { isArchivePage, isComponentsPage } from "../../document/pages";
import { TEMPLATES, templateHTML, type Template, type TemplateKind } from "../../shell/templates";
import { makeRef, type Ref } from "../execute/boundary";
import { HelperError } from "../execute/errors";
import { apply, record, type RunState } from "../execute/state";
import { findEmptySpace, freeName, freshId, optionsOf, screenPage } from "./shared";

const KINDS: readonly TemplateKind[] = ["website", "app", "mobile", "slides"];

export function listTemplates(options: unknown = undefined): Array<{ id: string; name: string; summary: string; kind: TemplateKind; tags: string[] }> {
  const opts = optionsOf("ListTemplates", options);
  if (opts.kind !== undefined && !KINDS.includes(opts.kind as TemplateKind)) throw new HelperError(`ListTemplates: kind is ${KINDS.map((k) => `"${k}"`).join(", ")}, such as {kind: "website"}`);
  if (opts.query !== undefined && typeof opts.query !== "string") throw new HelperError('ListTemplates: query is a word to look for, such as {query: "pricing"}');
  const word = typeof opts.query === "string" ? opts.query.trim().toLowerCase() : "";
  return TEMPLATES.filter((t) => (opts.kind === undefined || t.kind === opts.kind) && (!word || [t.id, t.name, t.summary, ...t.tags].some((s) => s.toLowerCase().includes(word)))).map((t) => ({ id: t.id, name: t.name, summary: t.summary, kind: t.kind, tags: [...t.tags] }));
}

// The templates' designs, read once per page: they are built in and never change.
const designs = new Map<string, Promise<DesignDocument | null>>();

function templateDesign(id: string): Promise<DesignDocument | null> {
  let loading = designs.get(id);
  if (!loading) {
    loading = templateHTML(id).then((html) => (html === null ? null : readDesign(html).doc));
    designs.set(id, loading);
    loading.catch(() => designs.delete(id));
  }
  return loading;
}
const ready = new Map<string, DesignDocument>();

/** Reads, before the snippet runs, every template whose id the source quotes; one that fails stays unread. */
export async function prepareTemplates(source: string): Promise<void> {
  if (!source.includes("InsertTemplate")) return;
  const ids = TEMPLATES.map((t) => t.id).filter((id) => source.includes(`"${id}"`) || source.includes(`'${id}'`) || source.includes(`\`${id}\``));
  await Promise.all(
    ids.map(async (id) => {
      try {
        const doc = await templateDesign(id);
        if (doc) ready.set(id, doc);
      } catch {
        // InsertTemplate says it was not read.
      }
    }),
  );
}

const templateIds = () => TEMPLATES.map((t) => t.id).join(", ");

/** The nodes of a component's tree and its prop values, each top first. */
function tops(doc: DesignDocument, component: Component): Node[][] {
  const own = [...doc.nodes.values()].filter((n) => n.component === component.name);
  const heads = own.filter((n) => n.parentId === null).sort((a, b) => (a.id === component.rootId ? -1 : b.id === component.rootId ? 1 : 0));
  const seen = new Set<NodeId>();
  const out: Node[][] = [];
  for (const head of heads) {
    const list: Node[] = [];
    const stack = [head];
    while (stack.length) {
      const n = stack.pop()!;
      if (seen.has(n.id)) continue;
      seen.add(n.id);
      list.push(n);
      const next: NodeId[] = [...("childIds" in n ? n.childIds : [])];
      if (n.kind === "instance") for (const p of n.props) if (p.value.kind === "node") next.push(p.value.id);
      for (const id of next) {
        const child = doc.nodes.get(id);
        if (child) stack.push(child);
      }
    }
    out.push(list);
  }
  return out;
}

export function insertTemplate(state: RunState, id: unknown, options: unknown = undefined): Ref {
  const opts = optionsOf("InsertTemplate", options);
  if (typeof id !== "string") throw new HelperError(`InsertTemplate takes a template id, such as InsertTemplate("pricing"). Templates: ${templateIds()}`);
  const entry: Template | undefined = TEMPLATES.find((t) => t.id === id);
  if (!entry) throw new HelperError(`InsertTemplate: there is no template "${id}". Templates: ${templateIds()} (ListTemplates() tells them apart)`);
  const source = ready.get(id);
  if (!source) throw new HelperError(`InsertTemplate: the template "${id}" was not read before the call ran. Write its id as quoted text in the snippet, such as InsertTemplate("${id}").`);
  const page = screenPage(state, "InsertTemplate", opts.page);
  for (const key of ["x", "y"] as const) {
    const v = opts[key];
    if (v !== undefined && (typeof v !== "number" || !Number.isFinite(v))) throw new HelperError(`InsertTemplate: ${key} is a number, such as {${key}: 0}`);
  }
  const doc = state.doc;

  // New names for the template's components and variant maps that the design already uses.
  const names = new Map<string, string>();
  const newNames = new Set<string>();
  for (const name of source.components.keys()) {
    const to = freeName(name, (n) => doc.components.has(n) || newNames.has(n));
    names.set(name, to);
    newNames.add(to);
  }
  const mapNames = new Set([...doc.components.values()].flatMap((c) => c.variantMaps.map((m) => m.name)));
  const maps = new Map<string, string>();
  for (const c of source.components.values()) {
    for (const m of c.variantMaps) {
      if (maps.has(m.name)) continue;
      const to = freeName(m.name, (n) => mapNames.has(n));
      maps.set(m.name, to);
      mapNames.add(to);
    }
  }
  const drawn = new Set<string>();
  const ids = new Map<NodeId, NodeId>();
  for (const nodeId of source.nodes.keys()) ids.set(nodeId, freshId(doc, drawn));
  const nid = (x: NodeId) => ids.get(x) ?? x;
  const copyNode = (n: Node): Node => {
    const base = { ...n, id: nid(n.id), parentId: n.parentId === null ? null : nid(n.parentId), component: names.get(n.component) ?? n.component };
    if (base.kind === "element") {
      return { ...base, childIds: base.childIds.map(nid), className: { classes: base.className.classes, parts: base.className.parts.map((p) => (p.kind === "variant" ? { ...p, map: maps.get(p.map) ?? p.map } : p)) } };
    }
    if (base.kind === "instance") {
      return { ...base, of: names.get(base.of) ?? base.of, childIds: base.childIds.map(nid), props: base.props.map((p) => (p.value.kind === "node" ? { ...p, value: { kind: "node" as const, id: nid(p.value.id) } } : p)) };
    }
    if ("childIds" in base) return { ...base, childIds: base.childIds.map(nid) } as Node;
    return base as Node;
  };

  const ops: Operation[] = [];
  const inserts: Operation[] = [];
  for (const c of source.components.values()) {
    const name = names.get(c.name)!;
    const props = c.props.map((p) => (p.default && typeof p.default === "object" ? { ...p, default: { instance: nid(p.default.instance) } } : p));
    ops.push({ op: "component", name, set: { ...c, name, props, rootId: null, variantMaps: c.variantMaps.map((m) => ({ ...m, name: maps.get(m.name) ?? m.name })) } });
    for (const list of tops(source, c)) {
      const isRoot = list[0].id === c.rootId;
      inserts.push({ op: "insert", component: name, parentId: null, index: isRoot ? 0 : -1, nodes: list.map(copyNode) });
    }
  }
  ops.push(...inserts);

  // The template's screens, kept in their layout, moved as one block to the spot asked for or a free one.
  const items = source.pages.filter((p) => !isComponentsPage(p) && !isArchivePage(p)).flatMap((p) => p.items);
  const height = (i: Item) => i.height ?? (i.width !== undefined && i.width >= 1000 ? 1024 : 844);
  const left = Math.min(...items.map((i) => i.x));
  const top = Math.min(...items.map((i) => i.y));
  const width = Math.max(...items.map((i) => i.x + (i.width ?? 400))) - left;
  const tall = Math.max(...items.map((i) => i.y + height(i))) - top;
  const spot = items.length ? findEmptySpace(page, { width, height: tall }, { x: opts.x as number | undefined, y: opts.y as number | undefined }) : { x: 0, y: 0 };
  const placed: Item[] = items.map((i) => ({ ...i, id: freshId(doc, drawn), component: names.get(i.component) ?? i.component, x: Math.round(spot.x + i.x - left), y: Math.round(spot.y + i.y - top) }));
  placed.forEach((item, k) => ops.push({ op: "item", pageId: page!.id, index: page!.items.length + k, set: item }));

  // The tokens and fonts the template's screens use that the design lacks.
  const have = new Set(doc.theme.tokens.map((t) => t.name));
  const tokens: Token[] = source.theme.tokens.filter((t) => !have.has(t.name)).map((t) => ({ name: t.name, value: t.value }));
  const modes = source.theme.modes.length && doc.theme.modes.length === 0 ? source.theme.modes : doc.theme.modes;
  if (tokens.length || modes !== doc.theme.modes) ops.push({ op: "theme", set: { ...doc.theme, tokens: [...doc.theme.tokens, ...tokens], modes } });
  const families = new Set(doc.head.fonts.map((f) => f.family.toLowerCase()));
  const fonts: HeadFont[] = source.head.fonts.filter((f) => !families.has(f.family.toLowerCase()));
  if (fonts.length) ops.push({ op: "head", set: { ...doc.head, fonts: [...doc.head.fonts, ...fonts] } });

  apply(state, ops);
  const renamed = Object.fromEntries([...names].filter(([from, to]) => from !== to));
  for (const item of placed) state.created.push({ name: item.component, id: item.id });
  record(state, `Inserted the template ${entry.name} (${placed.length} screen${placed.length === 1 ? "" : "s"}, ${names.size} component${names.size === 1 ? "" : "s"}) on “${page.name}”`, placed[0]?.component ?? entry.name);
  const first = placed[0];
  return makeRef({ id: first?.id ?? "", kind: "screen", name: first?.component ?? entry.name, screens: placed.map((i) => i.id), components: [...names.values()], renamed });
}
