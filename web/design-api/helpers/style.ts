// CopyStyle and MatchStyle: groups of style properties moved between layers by rewriting their
// classes through the class engine.

import type { DesignDocument, InstanceNode, ElementNode, Node, Operation } from "../../document/model";
import { classEngineFor, type ClassEngine, type StyleProps } from "../../document/class-engine";
import { printTheme } from "../../document/theme";
import { HelperError } from "../execute/errors";
import { apply, describeNode, record, resolveLayer, type RunState } from "../execute/state";
import { layerClasses } from "./find";
import { optionsOf } from "./shared";

type Layer = ElementNode | InstanceNode;

export const STYLE_PARTS: Record<string, Array<keyof StyleProps>> = {
  fill: ["background", "backgroundImage"],
  border: ["borderWidth", "borderColour", "borderStyle", "outline"],
  radius: ["radius"],
  effects: ["shadows", "opacity", "blur", "backdropBlur", "blend"],
  text: ["colour", "fontFamily", "fontSize", "fontWeight", "fontStyle", "fontStretch", "fontVariationSettings", "fontFeatureSettings", "numericFigure", "numericSpacing", "numericFraction", "slashedZero", "lineHeight", "letterSpacing", "textAlign", "textTransform", "textDecoration", "whiteSpace", "fontSmoothing", "lineClamp"],
  layout: ["display", "flexDirection", "flexWrap", "justifyContent", "alignItems", "gap", "rowGap", "columnGap"],
  padding: ["padding"],
  size: ["width", "height", "minWidth", "maxWidth", "minHeight", "maxHeight"],
};
const DEFAULT_PARTS = ["fill", "border", "radius", "effects", "text"];

const engines = new WeakMap<object, Promise<ClassEngine>>();
function engineOf(doc: DesignDocument): Promise<ClassEngine> {
  let engine = engines.get(doc.theme);
  if (!engine) {
    engine = classEngineFor(printTheme(doc.theme));
    engines.set(doc.theme, engine);
  }
  return engine;
}

function partsOf(helper: string, options: Record<string, unknown>): string[] {
  const given = options.parts ?? DEFAULT_PARTS;
  const list = typeof given === "string" ? [given] : given;
  if (!Array.isArray(list) || list.length === 0 || list.some((p) => typeof p !== "string" || !STYLE_PARTS[p])) {
    throw new HelperError(`${helper}: parts is a list of ${Object.keys(STYLE_PARTS).join(", ")}, such as ["fill", "text"]`);
  }
  return [...new Set(list as string[])];
}

function layerOf(state: RunState, helper: string, target: unknown): Layer {
  const node: Node = resolveLayer(state, helper, target);
  if (node.kind !== "element" && node.kind !== "instance") throw new HelperError(`${helper}: ${describeNode(state.doc, node)} has no classes; pass an element or an instance.`);
  return node;
}

/** The operation that gives a layer this class list. */
function classesOp(layer: Layer, classes: string[]): Operation {
  if (layer.kind === "element") return { op: "patch", id: layer.id, set: { className: { classes, parts: layer.className.parts } } };
  const rest = layer.props.filter((p) => p.name !== "className");
  const props = classes.length ? [...rest, { name: "className", value: { kind: "literal" as const, value: classes.join(" ") } }] : rest;
  return { op: "patch", id: layer.id, set: { props } };
}

function valuesOf(engine: ClassEngine, layer: Layer, parts: string[]): Record<string, unknown> {
  const read = engine.read(layerClasses(layer)).props as Record<string, unknown>;
  const out: Record<string, unknown> = {};
  for (const part of parts) for (const key of STYLE_PARTS[part]) out[key] = read[key] ?? null;
  return out;
}

/** Writes the values into the layer's classes; answers whether they changed. */
function writeInto(state: RunState, engine: ClassEngine, layer: Layer, values: Record<string, unknown>): boolean {
  const current = layerClasses(layer);
  const next = engine.write(current, values);
  if (next.length === current.length && next.every((c, i) => c === current[i])) return false;
  apply(state, [classesOp(layer, next)]);
  return true;
}

export async function copyStyle(state: RunState, from: unknown, to: unknown, options: unknown = undefined): Promise<string[]> {
  const opts = optionsOf("CopyStyle", options);
  const parts = partsOf("CopyStyle", opts);
  const source = layerOf(state, "CopyStyle", from);
  const targets = (Array.isArray(to) ? to : [to]).map((t) => layerOf(state, "CopyStyle", t));
  const engine = await engineOf(state.doc);
  const values = valuesOf(engine, state.doc.nodes.get(source.id) as Layer, parts);
  const changed: string[] = [];
  for (const target of targets) {
    if (target.id === source.id || changed.includes(target.id)) continue;
    const now = state.doc.nodes.get(target.id) as Layer;
    if (writeInto(state, engine, now, values)) changed.push(target.id);
  }
  record(state, `Copied ${parts.join(", ")} from ${describeNode(state.doc, source)} to ${changed.length} layer${changed.length === 1 ? "" : "s"}`, source.component);
  return changed;
}

export async function matchStyle(state: RunState, targets: unknown, options: unknown = undefined): Promise<Record<string, { from: string; changed: string[] }>> {
  const opts = optionsOf("MatchStyle", options);
  const parts = partsOf("MatchStyle", opts);
  if (!Array.isArray(targets) || targets.length < 2) throw new HelperError("MatchStyle takes two or more layers");
  const ids = [...new Set(targets.map((t) => layerOf(state, "MatchStyle", t).id))];
  if (ids.length < 2) throw new HelperError("MatchStyle takes two or more layers");
  const engine = await engineOf(state.doc);
  const answer: Record<string, { from: string; changed: string[] }> = {};
  const touched = new Set<string>();
  for (const part of parts) {
    const layers = ids.map((id) => state.doc.nodes.get(id) as Layer);
    const signatures = layers.map((l) => JSON.stringify(valuesOf(engine, l, [part])));
    const counts = new Map<string, number>();
    for (const s of signatures) counts.set(s, (counts.get(s) ?? 0) + 1);
    let best = 0;
    for (let i = 1; i < signatures.length; i++) if (counts.get(signatures[i])! > counts.get(signatures[best])!) best = i;
    const values = valuesOf(engine, layers[best], [part]);
    const changed: string[] = [];
    layers.forEach((layer, i) => {
      if (signatures[i] === signatures[best]) return;
      if (writeInto(state, engine, state.doc.nodes.get(layer.id) as Layer, values)) {
        changed.push(layer.id);
        touched.add(layer.id);
      }
    });
    answer[part] = { from: layers[best].id, changed };
  }
  const first = state.doc.nodes.get(ids[0])!;
  record(state, `Matched the style of ${ids.length} layers (${touched.size} changed)`, first.component);
  return answer;
}
