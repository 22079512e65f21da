// Patch and AddVariant: changes to a component as a whole, through its printed TSX or its variant
// maps.

import type { Component, Operation, VariantMap } from "../../document/model";
import { printComponent } from "../../document/print";
import { HelperError } from "../execute/errors";
import { apply, record, resolveTarget, type RunState } from "../execute/state";
import { define } from "./define";
import { freeName, optionsOf } from "./shared";

/** The component a helper works on: a component, or a screen's. */
function componentOf(state: RunState, helper: string, target: unknown, example: string): Component {
  const r = resolveTarget(state, helper, target);
  const c = r.kind === "component" ? r.component : r.kind === "screen" ? state.doc.components.get(r.item.component) : undefined;
  if (!c) throw new HelperError(`${helper} works on components, such as ${example}`);
  if (c.locked) throw new HelperError(`${c.name} uses code outside the TSX subset, so it is read-only: ${c.locked.diagnostics.map((d) => d.message).join(" ")}`);
  return c;
}

// Agents copy from Get's TSX, which carries layer ids; the printed source Patch edits has none.
const withoutIds = (text: string) => text.replace(/\s+data-pv(?:id|-i|-item)?="[^"]*"/g, "");
const squeeze = (text: string) => text.replace(/\s+/g, " ").trim();
const cut = (text: string, n: number) => (text.length > n ? `${text.slice(0, n - 1)}…` : text);

function count(text: string, find: string): number {
  let n = 0;
  for (let at = text.indexOf(find); at >= 0; at = text.indexOf(find, at + find.length)) n++;
  return n;
}

/** Dice similarity of the character pairs of two texts, 0 to 1. */
function similarity(a: string, b: string): number {
  const pairs = (s: string) => {
    const m = new Map<string, number>();
    for (let i = 0; i < s.length - 1; i++) m.set(s.slice(i, i + 2), (m.get(s.slice(i, i + 2)) ?? 0) + 1);
    return m;
  };
  const pa = pairs(a);
  const pb = pairs(b);
  let common = 0;
  for (const [k, v] of pa) common += Math.min(v, pb.get(k) ?? 0);
  const total = Math.max(1, a.length - 1 + (b.length - 1));
  return (2 * common) / total;
}

/** Why `find` is not in `text`, with the nearest lines. */
function missExplained(name: string, text: string, find: string): string {
  const lines = text.split("\n");
  const span = Math.max(1, find.split("\n").length);
  const wanted = squeeze(find);
  let best = { at: 0, score: -1 };
  for (let i = 0; i + span <= lines.length; i++) {
    const score = similarity(squeeze(lines.slice(i, i + span).join(" ")), wanted);
    if (score > best.score) best = { at: i, score };
  }
  const nearest = squeeze(lines.slice(best.at, best.at + span).join(" "));
  const spaced = squeeze(text).includes(wanted) ? " The text is there with other spaces or line breaks: copy it from Get(…).tsx, or find a shorter piece on one line." : "";
  const where = best.score > 0 ? ` The nearest text is line ${best.at + 1}: ${JSON.stringify(cut(nearest, 160))}.` : "";
  return `Patch: the TSX of ${name} has no ${JSON.stringify(cut(find, 120))}.${spaced}${where} Get("${name}").tsx shows the whole TSX.`;
}

export function patch(state: RunState, component: unknown, find: unknown, replace: unknown, options: unknown = undefined): string[] {
  const opts = optionsOf("Patch", options);
  const c = componentOf(state, "Patch", component, 'Patch("PricingCard", "text-xl", "text-2xl")');
  if (typeof find !== "string" || find === "") throw new HelperError('Patch: find is the text to look for in the component\'s TSX, such as Patch("PricingCard", "text-xl", "text-2xl")');
  if (typeof replace !== "string") throw new HelperError('Patch: replace is the text to put in its place, such as Patch("PricingCard", "text-xl", "text-2xl")');
  if (opts.all !== undefined && typeof opts.all !== "boolean") throw new HelperError("Patch: all is true or false");
  const source = printComponent(state.doc, c.name);
  const wanted = withoutIds(find);
  if (wanted === "") throw new HelperError("Patch: find holds only layer ids; look for text of the TSX itself");
  const n = count(source, wanted);
  if (n === 0) throw new HelperError(missExplained(c.name, source, wanted));
  if (n > 1 && opts.all !== true) throw new HelperError(`Patch: ${JSON.stringify(cut(wanted, 120))} occurs ${n} times in ${c.name}. Make find longer so that it is unique, or pass {all: true} to replace every one.`);
  const patched = opts.all === true ? source.split(wanted).join(withoutIds(replace)) : source.replace(wanted, () => withoutIds(replace));
  if (patched === source) return [c.name];
  const entries = state.entries.length;
  let names: string[];
  try {
    names = define(state, patched);
  } catch (error) {
    if (error instanceof HelperError) throw new HelperError(`Patch: after the replacement the TSX of ${c.name} no longer reads, so nothing changed. ${error.message.replace(/^Define: (.)/, (_, c: string) => c.toUpperCase())}`);
    throw error;
  }
  if (!names.includes(c.name)) throw new HelperError(`Patch: after the replacement the source no longer defines ${c.name}. Rename a component with Update("${c.name}", {name: "NewName"}).`);
  state.entries.splice(entries);
  record(state, `Patched ${c.name} (${n === 1 || opts.all !== true ? "one place" : `${n} places`})`, c.name);
  return names;
}

const IDENT = /^[A-Za-z_$][\w$]*$/;
const capital = (s: string) => s[0].toUpperCase() + s.slice(1);

export function addVariant(state: RunState, component: unknown, prop: unknown, value: unknown, classes: unknown): { prop: string; options: string[] } {
  const c = componentOf(state, "AddVariant", component, 'AddVariant("Button", "size", "lg", "px-6 py-3 text-lg")');
  if (typeof prop !== "string" || !IDENT.test(prop) || prop === "children" || prop === "key" || prop === "ref" || prop === "className") throw new HelperError('AddVariant: the prop is a JavaScript identifier such as "size", other than children, key, ref and className');
  if (typeof value !== "string" || !/^[A-Za-z0-9_-]+$/.test(value)) throw new HelperError('AddVariant: the value is the variant\'s name of letters, digits, "-" and "_", such as AddVariant("Button", "size", "lg", "px-6 py-3 text-lg")');
  if (typeof classes !== "string") throw new HelperError('AddVariant: classes is a string of classes, such as "px-6 py-3 text-lg"');
  const list = classes.split(/\s+/).filter(Boolean);
  if (list.some((k) => /[`${}"'\\]/.test(k))) throw new HelperError('AddVariant: classes are class names only, without quotes, braces or "$", such as "px-6 py-3 text-lg"');
  const existing = c.props.find((p) => p.name === prop);
  if (existing && existing.type.kind !== "variant") throw new HelperError(`AddVariant: ${c.name}.${prop} is a ${existing.type.kind} prop, not a variant. Pick another prop name, or change its type in the TSX with Patch.`);
  const options = existing && existing.type.kind === "variant" ? (existing.type.options.includes(value) ? existing.type.options : [...existing.type.options, value]) : [value];
  const props = existing ? c.props.map((p) => (p === existing ? { ...p, type: { kind: "variant" as const, options } } : p)) : [...c.props, { name: prop, type: { kind: "variant" as const, options }, optional: true, default: value }];
  const ops: Operation[] = [];
  let maps: VariantMap[];
  const map = c.variantMaps.find((m) => m.prop === prop);
  if (map) {
    maps = c.variantMaps.map((m) => (m === map ? { ...m, classes: { ...m.classes, [value]: list.join(" ") } } : m));
  } else {
    // A new map is read by the root, so the variant's classes style the whole component.
    const root = c.rootId ? state.doc.nodes.get(c.rootId) : undefined;
    if (!root || root.kind !== "element") throw new HelperError(root ? `AddVariant: the root of ${c.name} is not an element, so a variant's classes have nowhere to go. Replace it with an element that wraps it.` : `${c.name} has no root element yet`);
    const taken = new Set([...state.doc.components.values()].flatMap((x) => x.variantMaps.map((m) => m.name)));
    const name = freeName(`${c.name[0].toLowerCase()}${c.name.slice(1)}${capital(prop)}Classes`, (x) => taken.has(x));
    maps = [...c.variantMaps, { name, prop, classes: { [value]: list.join(" ") } }];
    ops.push({ op: "patch", id: root.id, set: { className: { classes: root.className.classes, parts: [...root.className.parts, { kind: "variant", map: name, prop }] } } });
  }
  ops.unshift({ op: "component", name: c.name, set: { ...c, props, variantMaps: maps } });
  apply(state, ops);
  record(state, `Added the ${value} variant of ${c.name}.${prop}`, c.name);
  return { prop, options };
}
