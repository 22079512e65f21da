// ProposeOptions, Rounds and AcceptOption: rounds of alternative screens beside a screen, and
// taking one of them into the screen.

import type { Attr, Component, ElementNode, InstanceNode, Item, Node, Operation, TextNode } from "../../document/model";
import { printNode } from "../../document/print";
import { readRounds, roundRoot, type Round } from "../../document/rounds";
import { HelperError } from "../execute/errors";
import { makeRef, type Ref } from "../execute/boundary";
import { apply, findItem, record, resolveTarget, type RunState } from "../execute/state";
import { replace } from "./edit";
import { findEmptySpace, freshId, optionsOf, readTsx } from "./shared";

export interface RoundAnswer {
  id: string;
  round: string;
  name: string;
  screen: string;
  prompt: string;
  status: "open" | "accepted";
  accepted?: number;
  options: Array<{ option: number; component: string }>;
}

const answer = (r: Round): RoundAnswer => ({ id: r.id, round: r.round, name: r.name, screen: r.screen, prompt: r.prompt, status: r.status, ...(r.accepted ? { accepted: r.accepted } : {}), options: r.options.map((o) => ({ option: o.number, component: o.component })) });
const roundNumber = (r: Round) => Number(/Round(\d+)$/.exec(r.round)?.[1] ?? 0);

function screenOf(state: RunState, helper: string, target: unknown): { item: Item; pageId: string } {
  let r;
  try {
    r = resolveTarget(state, helper, target);
  } catch (error) {
    if (error instanceof HelperError && target !== undefined && target !== null && typeof target !== "object") throw error;
    throw new HelperError(`${helper} takes a screen (a frame id or a screen name)`);
  }
  if (r.kind === "screen") return { item: r.item, pageId: r.page.id };
  if (r.kind === "component") {
    for (const page of state.doc.pages) {
      const item = page.items.find((i) => i.component === r.component.name);
      if (item) return { item, pageId: page.id };
    }
  }
  throw new HelperError(`${helper} takes a screen (a frame id or a screen name)`);
}

const literal = (name: string, value: string | number): Attr => ({ name, value: { kind: "literal", value } });

export function proposeOptions(state: RunState, screen: unknown, options: unknown = undefined): RoundAnswer {
  const { item, pageId } = screenOf(state, "ProposeOptions", screen);
  const opts = optionsOf("ProposeOptions", options);
  if (typeof opts.prompt !== "string" || !opts.prompt.trim()) throw new HelperError("ProposeOptions: prompt is the request the options answer");
  if (!Array.isArray(opts.options) || opts.options.length === 0) throw new HelperError("ProposeOptions: options is a list of TSX, one per option");
  if (opts.options.length > 8) throw new HelperError("ProposeOptions: at most 8 options in one round; propose fewer, or start another round");
  if (opts.name !== undefined && (typeof opts.name !== "string" || !opts.name.trim())) throw new HelperError('ProposeOptions: name is the round\'s name, such as {name: "Calmer hero"}');
  const sources = opts.options.map((o, i) => {
    const tsx = typeof o === "string" ? o : o && typeof o === "object" && typeof (o as { tsx?: unknown }).tsx === "string" ? (o as { tsx: string }).tsx : null;
    if (tsx === null) throw new HelperError(`ProposeOptions: option ${i + 1} is not TSX. Pass options: ["<main>…</main>", …] or [{tsx: "<main>…</main>"}, …]`);
    return tsx;
  });
  const screenComponent = state.doc.components.get(item.component);
  if (!screenComponent) throw new HelperError(`${item.component} has no root element yet`);
  const doc = state.doc;
  const earlier = readRounds(doc).filter((r) => r.screen === item.component);
  let n = 1;
  while (doc.components.has(`${item.component}Round${n}`)) n++;
  const round = `${item.component}Round${n}`;
  const name = typeof opts.name === "string" ? opts.name.trim() : `Round ${earlier.length + 1}`;
  const width = item.width ?? 1440;
  const height = item.height ?? 1024;
  const ops: Operation[] = [];
  const taken = new Set<string>();
  const passesClassName = screenComponent.props.some((p) => p.name === "className");
  let scratch = doc;
  sources.forEach((tsx, i) => {
    const component = `${round}Option${i + 1}`;
    if (scratch.components.has(component)) throw new HelperError(`ProposeOptions: the design already has a component ${component}; rename it first`);
    const record0: Component = { name: component, props: screenComponent.props.map((p) => ({ ...p })), variantMaps: [], rootId: null };
    scratch = { ...scratch, components: new Map(scratch.components).set(component, record0) };
    let read;
    try {
      read = readTsx(state, "ProposeOptions", tsx, component, null, opts.autofix, scratch);
    } catch (error) {
      if (error instanceof HelperError) throw new HelperError(`ProposeOptions: option ${i + 1} failed. ${error.message}`);
      throw error;
    }
    const nodes = read.nodes.map((node, at) => {
      const renamed = { ...node } as Node;
      if (at === 0 && renamed.kind === "element" && passesClassName) renamed.className = { classes: renamed.className.classes, parts: [...renamed.className.parts, { kind: "prop", prop: "className" }] };
      return renamed;
    });
    for (const node of nodes) taken.add(node.id);
    ops.push({ op: "component", name: component, set: { ...record0, variantMaps: read.maps } }, { op: "insert", component, parentId: null, index: 0, nodes });
  });
  // The round: a section of figures, one per option, each a box of the screen's width.
  const id = () => freshId(doc, taken);
  const element = (parentId: string | null, tag: string, classes: string, attrs: Attr[], childIds: string[], own = id()): ElementNode => ({ id: own, parentId, component: round, kind: "element", tag, className: { classes: classes.split(" "), parts: [] }, attrs, childIds });
  const text = (parentId: string, value: string): TextNode => ({ id: id(), parentId, component: round, kind: "text", value });
  const nodes: Node[] = [];
  const rootId = id();
  const headerId = id();
  const rowId = id();
  const label = element(headerId, "p", "text-sm font-medium text-neutral-500", [], []);
  const labelText = text(label.id, `Proposals · ${name}`);
  label.childIds = [labelText.id];
  const heading = element(headerId, "h2", "text-2xl font-semibold text-neutral-900", [literal("data-pv-prompt", "true")], []);
  const headingText = text(heading.id, opts.prompt.trim());
  heading.childIds = [headingText.id];
  const figures: string[] = [];
  const figureNodes: Node[] = [];
  sources.forEach((_, i) => {
    const figureId = id();
    const caption = element(figureId, "figcaption", "text-sm font-medium text-neutral-600", [], []);
    const captionText = text(caption.id, `Option ${i + 1}`);
    caption.childIds = [captionText.id];
    const box = element(figureId, "div", `w-[${width}px] h-[${height}px] overflow-hidden bg-white shadow-sm`, [], []);
    const instance: InstanceNode = { id: id(), parentId: box.id, component: round, kind: "instance", of: `${round}Option${i + 1}`, props: Object.entries(item.props).map(([k, v]) => ({ name: k, value: { kind: "literal" as const, value: v } })), childIds: [] };
    box.childIds = [instance.id];
    const figure = element(rowId, "figure", "flex flex-col gap-3", [literal("data-pv-option", String(i + 1))], [caption.id, box.id], figureId);
    figures.push(figureId);
    figureNodes.push(figure, caption, captionText, box, instance);
  });
  const header = element(rootId, "header", "flex flex-col gap-1", [], [label.id, heading.id], headerId);
  const row = element(rootId, "div", "flex gap-16", [], figures, rowId);
  const root = element(null, "section", "flex flex-col gap-6 bg-neutral-100 p-12", [literal("data-name", "Proposals"), literal("data-pv-round", name), literal("data-pv-for", item.component), literal("data-pv-status", "open")], [headerId, rowId], rootId);
  nodes.push(root, header, label, labelText, heading, headingText, row, ...figureNodes);
  const size = { width: sources.length * width + (sources.length - 1) * 64 + 96, height: height + 240 };
  const page = doc.pages.find((p) => p.id === pageId)!;
  const last = earlier.map((r) => findItem(doc, r.id)).filter((x) => x && x.page.id === pageId).map((x) => x!.item).at(-1) ?? item;
  const spot = findEmptySpace(page, size, { near: last, direction: "right", gap: 200 });
  const roundItem: Item = { id: freshId(doc, taken), component: round, props: {}, x: spot.x, y: spot.y, width: size.width, height: size.height };
  ops.push(
    { op: "component", name: round, set: { name: round, props: [], variantMaps: [], rootId: null } },
    { op: "insert", component: round, parentId: null, index: 0, nodes },
    { op: "item", pageId, index: page.items.length, set: roundItem },
  );
  apply(state, ops);
  state.created.push({ name: round, id: roundItem.id });
  record(state, `Proposed ${sources.length} options for ${item.component} (${name})`, round);
  return answer(readRounds(state.doc).find((r) => r.id === roundItem.id)!);
}

export function rounds(state: RunState, screen: unknown = undefined): RoundAnswer[] {
  const all = readRounds(state.doc);
  const wanted = screen === undefined ? null : screenOf(state, "Rounds", screen).item.component;
  return all.filter((r) => wanted === null || r.screen === wanted).sort((a, b) => (a.screen === b.screen ? roundNumber(a) - roundNumber(b) : 0)).map(answer);
}

export function acceptOption(state: RunState, round: unknown, option: unknown): Ref {
  const key = typeof round === "string" ? round : round && typeof round === "object" ? ((round as { round?: unknown }).round ?? (round as { id?: unknown }).id) : undefined;
  const found = typeof key === "string" ? readRounds(state.doc).find((r) => r.round === key || r.id === key) : undefined;
  if (!found) throw new HelperError('AcceptOption takes a round (its name, such as "HomeRound1", or what ProposeOptions gave)');
  const chosen = found.options.find((o) => o.number === option);
  if (!chosen) throw new HelperError(`AcceptOption: ${found.round} has options ${found.options.map((o) => o.number).join(", ")}`);
  const screen = state.doc.components.get(found.screen);
  const optionRoot = state.doc.components.get(chosen.component)?.rootId;
  if (!screen?.rootId || !optionRoot) throw new HelperError(`AcceptOption: ${found.screen} or ${chosen.component} has no root element any more`);
  const entries = state.entries.length;
  replace(state, screen.rootId, printNode(state.doc, optionRoot), { force: true });
  // The screen's root keeps passing its className through.
  const root = state.doc.nodes.get(screen.rootId);
  const ops: Operation[] = [];
  if (root?.kind === "element" && screen.props.some((p) => p.name === "className") && !root.className.parts.some((p) => p.kind === "prop" && p.prop === "className")) {
    ops.push({ op: "patch", id: root.id, set: { className: { classes: root.className.classes, parts: [...root.className.parts, { kind: "prop", prop: "className" }] } } });
  }
  const roundEl = roundRoot(state.doc, found.round)!;
  const setAttr = (node: ElementNode, name: string, value: string | number): Attr[] => [...node.attrs.filter((a) => a.name !== name), literal(name, value)];
  ops.push({ op: "patch", id: roundEl.id, set: { attrs: setAttr({ ...roundEl, attrs: setAttr(roundEl, "data-pv-status", "accepted") }, "data-pv-accepted", String(chosen.number)) } });
  for (const figure of [...state.doc.nodes.values()]) {
    if (figure.kind !== "element" || figure.component !== found.round || figure.tag !== "figure") continue;
    const number = figure.attrs.find((a) => a.name === "data-pv-option");
    const isChosen = number?.value.kind === "literal" && Number(number.value.value) === chosen.number;
    const marked = figure.className.classes.includes("ring-4");
    if (isChosen !== marked) ops.push({ op: "patch", id: figure.id, set: { className: { classes: isChosen ? [...figure.className.classes, "ring-4", "ring-blue-500"] : figure.className.classes.filter((c) => c !== "ring-4" && c !== "ring-blue-500"), parts: figure.className.parts } } });
  }
  apply(state, ops);
  state.entries.splice(entries);
  record(state, `Accepted option ${chosen.number} of ${found.round} into ${found.screen}`, found.screen);
  const item = state.doc.pages.flatMap((p) => p.items).find((i) => i.component === found.screen);
  return makeRef({ id: item?.id ?? screen.rootId, kind: "screen", name: found.screen, component: found.screen, root: screen.rootId });
}
