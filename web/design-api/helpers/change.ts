// Update and Delete: the helpers that change and remove things.

import { extendTailwindMerge } from "tailwind-merge";
import type { Attr, Item, Literal, Operation, Theme } from "../../document/model";
import { newId } from "../../document/ids";
import { HelperError } from "../execute/errors";
import { closeNames } from "../execute/check";
import { apply, describeNode, record, resolveTarget, warn, type Resolved, type RunState } from "../execute/state";
import { isAttributeRendered } from "../../document/safety";
import { checkAddress, optionsOf } from "./shared";

const THEME_GROUPS = new Set(["animate", "aspect", "blur", "breakpoint", "color", "container", "drop-shadow", "ease", "font-weight", "font", "inset-shadow", "leading", "perspective", "radius", "shadow", "spacing", "text", "text-shadow", "tracking"]);

const mergers = new WeakMap<Theme, (...classes: string[]) => string>();
/** tailwind-merge told the theme's token names, so that "bg-accent" and "bg-surface" are one group. */
export function mergerFor(theme: Theme): (...classes: string[]) => string {
  let merge = mergers.get(theme);
  if (!merge) {
    const groups: Record<string, string[]> = {};
    for (const token of theme.tokens) {
      const m = /^--([a-z]+(?:-[a-z]+)?)-(.+)$/.exec(token.name);
      if (!m) continue;
      const [ns, name] = THEME_GROUPS.has(m[1]) ? [m[1], m[2]] : THEME_GROUPS.has(m[1].split("-")[0]) ? [m[1].split("-")[0], `${m[1].split("-").slice(1).join("-")}-${m[2]}`] : [null, null];
      if (ns && name) (groups[ns] ??= []).push(name);
    }
    merge = extendTailwindMerge({ extend: { theme: groups } });
    mergers.set(theme, merge);
  }
  return merge;
}

const HINTS: Record<string, string> = {
  fill: 'colours are classes, such as {classes: "bg-accent"}',
  fills: 'colours are classes, such as {classes: "bg-accent"}',
  background: 'colours are classes, such as {classes: "bg-surface"}',
  color: 'text colour is a class, such as {classes: "text-ink"}',
  content: 'text is {text: "…"}',
  characters: 'text is {text: "…"}',
  fontSize: 'type size is a class, such as {classes: "text-lg"}',
  fontWeight: 'weight is a class, such as {classes: "font-semibold"}',
  fontFamily: 'fonts are classes, such as {classes: "font-sans"}',
  padding: 'spacing is a class, such as {classes: "p-6"}',
  gap: 'spacing is a class, such as {classes: "gap-4"}',
  layout: 'layout is classes, such as {classes: "flex flex-col"}',
  cornerRadius: 'radius is a class, such as {classes: "rounded-xl"}',
  opacity: 'opacity is a class, such as {classes: "opacity-50"}',
  visible: 'hide a layer with {classes: "hidden"}',
  class: 'classes are {classes: "…"} (merged) or {className: "…"} (exact)',
  style: "style is read-only in Plovik; use classes",
  children: "children are layers: Insert or Replace them",
  x: 'a layer is positioned with classes, such as {classes: "absolute left-[24px] top-[24px]"}',
  y: 'a layer is positioned with classes, such as {classes: "absolute left-[24px] top-[24px]"}',
  width: 'a layer is sized with classes, such as {classes: "w-[320px]"}',
  height: 'a layer is sized with classes, such as {classes: "h-[48px]"}',
};

const KEYS: Record<string, string[]> = {
  element: ["classes", "className", "attrs", "text", "name", "tag"],
  instance: ["classes", "className", "props"],
  text: ["text"],
  screen: ["x", "y", "width", "height", "props", "modes", "name"],
  page: ["name"],
  component: ["name"],
};
const REFUSED_ATTRS = new Set(["className", "class", "style", "key", "ref", "dangerouslySetInnerHTML", "data-pv"]);
const REFUSED_TAGS = new Set(["script", "iframe", "object", "embed", "style", "link", "meta", "base"]);

const kindOf = (r: Resolved) => (r.kind === "node" ? r.node.kind : r.kind);
const splitClasses = (value: unknown, key: string): string[] => {
  if (typeof value !== "string") throw new HelperError(`Update: ${key} is a string of classes, such as {${key}: "p-6 bg-surface"}`);
  return value.split(/\s+/).filter(Boolean);
};

export function update(state: RunState, target: unknown, changes: unknown): void {
  const r = resolveTarget(state, "Update", target);
  if (!changes || typeof changes !== "object" || Array.isArray(changes)) throw new HelperError('Update takes the changes as an object, such as Update(id, {classes: "p-6"})');
  const kind = kindOf(r);
  const allowed = KEYS[kind] ?? [];
  const entries = Object.entries(changes as Record<string, unknown>);
  for (const [key] of entries) {
    if (!allowed.includes(key)) {
      const hint = HINTS[key] ? `: ${HINTS[key]}` : "";
      throw new HelperError(`Update: "${key}" is not something ${kind === "element" || kind === "instance" || kind === "text" ? `a${kind === "element" || kind === "instance" ? "n" : ""} ${kind}` : `a ${kind}`} takes. It takes ${allowed.join(", ") || "nothing"}${hint}.`);
    }
  }
  const ops: Operation[] = [];
  let scope = "";
  let label = "";
  if (r.kind === "node") {
    const node = r.node;
    scope = node.component;
    label = describeNode(state.doc, node);
    if (node.kind === "element" || node.kind === "instance") {
      let classes: string[] | null = null;
      const literalClass = node.kind === "instance" ? node.props.find((p) => p.name === "className" && p.value.kind === "literal") : undefined;
      const current = node.kind === "element" ? node.className.classes : literalClass && literalClass.value.kind === "literal" ? String(literalClass.value.value).split(/\s+/).filter(Boolean) : null;
      const c = changes as Record<string, unknown>;
      if (c.className !== undefined) classes = splitClasses(c.className, "className");
      if (c.classes !== undefined) {
        const base = classes ?? current ?? [];
        classes = mergerFor(state.doc.theme)(base.join(" "), splitClasses(c.classes, "classes").join(" ")).split(/\s+/).filter(Boolean);
      }
      if (node.kind === "element") {
        const set: { className?: typeof node.className; attrs?: Attr[]; tag?: string } = {};
        if (classes) set.className = { classes, parts: node.className.parts };
        let attrs = node.attrs;
        if (c.attrs !== undefined) {
          if (!c.attrs || typeof c.attrs !== "object" || Array.isArray(c.attrs)) throw new HelperError('Update: attrs is an object of attribute names and values, such as {attrs: {href: "/pricing"}}');
          for (const [name, value] of Object.entries(c.attrs as Record<string, unknown>)) {
            if (REFUSED_ATTRS.has(name) || /^on/i.test(name)) throw new HelperError(`Update: the attribute ${name} cannot be set with attrs${name === "className" || name === "class" ? '; use {classes: "…"} or {className: "…"}' : ""}`);
            if (!isAttributeRendered(name, "#")) throw new HelperError(`Update: the attribute ${name} cannot be set with attrs: a design never renders it`);
            checkAddress("Update", name, value);
            if (value === null) attrs = attrs.filter((a) => a.name !== name);
            else if (typeof value === "string" || typeof value === "number" || typeof value === "boolean") {
              const attr: Attr = { name, value: { kind: "literal", value: value as Literal } };
              attrs = attrs.some((a) => a.name === name) ? attrs.map((a) => (a.name === name ? attr : a)) : [...attrs, attr];
            } else throw new HelperError(`Update: the attribute ${name} takes text, a number or a boolean, or null to remove it`);
          }
        }
        if (c.name !== undefined) {
          if (c.name === null || c.name === "") attrs = attrs.filter((a) => a.name !== "data-name");
          else if (typeof c.name !== "string") throw new HelperError('Update: name is the layer name, such as {name: "Hero"}');
          else {
            const attr: Attr = { name: "data-name", value: { kind: "literal", value: c.name } };
            attrs = attrs.some((a) => a.name === "data-name") ? attrs.map((a) => (a.name === "data-name" ? attr : a)) : [...attrs, attr];
          }
        }
        if (attrs !== node.attrs) set.attrs = attrs;
        if (c.tag !== undefined) {
          if (typeof c.tag !== "string" || !/^[a-z][a-z0-9-]*$/.test(c.tag) || REFUSED_TAGS.has(c.tag)) throw new HelperError(`Update: tag is a lower-case HTML or SVG tag other than ${[...REFUSED_TAGS].join(", ")}, such as {tag: "section"}`);
          set.tag = c.tag;
        }
        if (Object.keys(set).length) ops.push({ op: "patch", id: node.id, set });
        if (c.text !== undefined) ops.push(...textOps(state, node.id, c.text));
      } else {
        let props = node.props;
        if (classes) {
          const prop = { name: "className", value: { kind: "literal" as const, value: classes.join(" ") } };
          props = classes.length === 0 ? props.filter((p) => p.name !== "className") : props.some((p) => p.name === "className") ? props.map((p) => (p.name === "className" ? prop : p)) : [...props, prop];
        }
        if (c.props !== undefined) {
          for (const [name, value] of Object.entries(checkedProps(state, node.of, c.props))) {
            const prop = { name, value: { kind: "literal" as const, value } };
            props = props.some((p) => p.name === name) ? props.map((p) => (p.name === name ? prop : p)) : [...props, prop];
          }
        }
        if (props !== node.props) ops.push({ op: "patch", id: node.id, set: { props } });
      }
    } else if (node.kind === "text") {
      const value = (changes as Record<string, unknown>).text;
      if (typeof value !== "string") throw new HelperError('Update: text is a string, such as {text: "Get started"}');
      ops.push({ op: "patch", id: node.id, set: { value } });
    }
  } else if (r.kind === "screen") {
    scope = r.item.component;
    label = `screen ${r.item.component}`;
    const c = changes as Record<string, unknown>;
    const item: Item = { ...r.item };
    for (const key of ["x", "y"] as const) if (c[key] !== undefined) {
      if (typeof c[key] !== "number" || !Number.isFinite(c[key])) throw new HelperError(`Update: ${key} is a number, such as {${key}: 0}`);
      item[key] = c[key] as number;
    }
    for (const key of ["width", "height"] as const) if (c[key] !== undefined) {
      if (c[key] === null) delete item[key];
      else if (typeof c[key] !== "number" || !((c[key] as number) > 0)) throw new HelperError(`Update: ${key} is a positive number, or null to hug the content`);
      else item[key] = c[key] as number;
    }
    if (c.props !== undefined) item.props = { ...item.props, ...checkedProps(state, r.item.component, c.props) };
    if (c.modes !== undefined) {
      if (!c.modes || typeof c.modes !== "object" || Array.isArray(c.modes)) throw new HelperError('Update: modes is an object of mode names and values, such as {modes: {theme: "dark"}}');
      const modes = Object.entries(c.modes as Record<string, unknown>).map(([k, v]): [string, string] => {
        if (typeof v !== "string") throw new HelperError(`Update: the mode ${k} takes a value such as "dark"`);
        const set = state.doc.theme.modes.find((m) => m.attribute === k);
        if (!set || !set.modes.some((m) => m.value === v)) warn(state, `Update: the theme defines no ${k} mode "${v}", so the screen looks the same; SetTokens({...}, {mode: "${v}"}) defines it.`);
        return [k, v];
      });
      item.modes = { ...(item.modes ?? {}), ...Object.fromEntries(modes) };
    }
    const index = r.page.items.indexOf(r.item);
    ops.push({ op: "item", pageId: r.page.id, index, set: item });
    if (c.name !== undefined) ops.push(renameOp(state, r.item.component, c.name));
  } else if (r.kind === "page") {
    label = `page “${r.page.name}”`;
    const name = (changes as Record<string, unknown>).name;
    if (typeof name !== "string" || !name.trim()) throw new HelperError('Update: a page name is a string, such as {name: "Mobile"}');
    ops.push({ op: "page", index: state.doc.pages.indexOf(r.page), set: { ...r.page, name } });
  } else {
    scope = r.component.name;
    label = `component ${r.component.name}`;
    ops.push(renameOp(state, r.component.name, (changes as Record<string, unknown>).name));
  }
  apply(state, ops);
  record(state, `Changed ${entries.map(([k]) => k).join(", ")} on ${label}`, scope);
}

/** Literal prop values checked against the component's props: known names, variant options, types. */
function checkedProps(state: RunState, component: string, given: unknown): Record<string, Literal> {
  if (!given || typeof given !== "object" || Array.isArray(given)) throw new HelperError('Update: props is an object of prop names and values, such as {props: {label: "Buy"}}');
  const c = state.doc.components.get(component);
  const out: Record<string, Literal> = {};
  for (const [name, value] of Object.entries(given as Record<string, unknown>)) {
    if (typeof value !== "string" && typeof value !== "number" && typeof value !== "boolean") throw new HelperError(`Update: the prop ${name} takes text, a number or a boolean; TSX props cannot be set this way`);
    const prop = c?.props.find((p) => p.name === name);
    if (c && !prop) throw new HelperError(`Update: ${component} has no prop ${name}. Its props: ${c.props.map((p) => p.name).join(", ") || "none"}.`);
    if (prop?.type.kind === "variant" && !prop.type.options.includes(String(value))) {
      const close = closeNames(String(value), prop.type.options);
      throw new HelperError(`Update: ${component}.${name} is one of ${prop.type.options.map((o) => `"${o}"`).join(", ")}${close.length ? `; did you mean "${close[0]}"?` : ""}`);
    }
    if (prop && (prop.type.kind === "number" || prop.type.kind === "boolean" || prop.type.kind === "string") && typeof value !== prop.type.kind) throw new HelperError(`Update: ${component}.${name} takes a ${prop.type.kind}`);
    if (prop?.type.kind === "node") throw new HelperError(`Update: ${component}.${name} takes TSX, which cannot be set this way; Replace the instance instead`);
    out[name] = value;
  }
  return out;
}

function renameOp(state: RunState, from: string, to: unknown): Operation {
  if (typeof to !== "string" || !/^[A-Z][A-Za-z0-9]*$/.test(to)) throw new HelperError('Update: a component name starts with a capital letter, such as {name: "PricingCard"}');
  if (to !== from && state.doc.components.has(to)) throw new HelperError(`Update: the name ${to} is taken by another component`);
  return { op: "rename", from, to };
}

function textOps(state: RunState, id: string, text: unknown): Operation[] {
  if (typeof text !== "string") throw new HelperError('Update: text is a string, such as {text: "Get started"}');
  const node = state.doc.nodes.get(id);
  if (!node || node.kind !== "element") return [];
  const children = node.childIds.map((c) => state.doc.nodes.get(c)!);
  if (children.some((c) => c.kind !== "text")) throw new HelperError(`Update: ${describeNode(state.doc, node)} holds layers or shows a prop, so its text cannot be set; update the text layer inside it`);
  if (children.length === 0) {
    return [{ op: "insert", component: node.component, parentId: node.id, index: 0, nodes: [{ id: newId((x) => state.doc.nodes.has(x)), parentId: node.id, component: node.component, kind: "text", value: text }] }];
  }
  return [{ op: "patch", id: children[0].id, set: { value: text } }, ...children.slice(1).map((c) => ({ op: "remove" as const, id: c.id }))];
}

export function remove(state: RunState, targets: unknown, options: unknown = undefined): void {
  const opts = optionsOf("Delete", options);
  if (opts.force === true) state.largeChangeAllowed = true;
  const list = Array.isArray(targets) ? targets : [targets];
  const lines: Array<[string, string]> = [];
  for (const target of list) {
    const r = resolveTarget(state, "Delete", target);
    if (r.kind === "node") {
      const component = state.doc.components.get(r.node.component);
      if (component?.rootId === r.node.id) throw new HelperError(`Delete: ${describeNode(state.doc, r.node)} is the root of ${r.node.component}. Delete the screen or the component, or Replace its root.`);
      const label = describeNode(state.doc, r.node);
      apply(state, [{ op: "remove", id: r.node.id }]);
      lines.push([`Deleted ${label}`, r.node.component]);
    } else if (r.kind === "screen") {
      const component = r.item.component;
      apply(state, [{ op: "item", pageId: r.page.id, index: r.page.items.indexOf(r.item), set: null }]);
      if (state.doc.components.has(component) && usesOf(state, component).total === 0) apply(state, [{ op: "component", name: component, set: null }]);
      lines.push([`Deleted screen ${component}`, component]);
    } else if (r.kind === "page") {
      if (state.doc.pages.length === 1) throw new HelperError(`Delete: “${r.page.name}” is the design's only page, and a design keeps at least one.`);
      const components = r.page.items.map((i) => i.component);
      apply(state, [{ op: "page", index: state.doc.pages.indexOf(r.page), set: null }]);
      for (const c of new Set(components)) if (state.doc.components.has(c) && usesOf(state, c).total === 0) apply(state, [{ op: "component", name: c, set: null }]);
      lines.push([`Deleted page “${r.page.name}”`, ""]);
    } else {
      const name = r.component.name;
      const uses = usesOf(state, name);
      if (uses.total > 0) throw new HelperError(`${name} is used by ${uses.screens} screen(s) and ${uses.instances} instance(s). Delete those first; Find("${name}") lists the instances.`);
      apply(state, [{ op: "component", name, set: null }]);
      lines.push([`Deleted component ${name}`, name]);
    }
  }
  for (const [line, scope] of lines) record(state, line, scope);
}

function usesOf(state: RunState, name: string): { screens: number; instances: number; total: number } {
  let screens = 0;
  for (const p of state.doc.pages) for (const i of p.items) if (i.component === name) screens++;
  let instances = 0;
  for (const n of state.doc.nodes.values()) if (n.kind === "instance" && n.of === name && n.component !== name) instances++;
  return { screens, instances, total: screens + instances };
}

