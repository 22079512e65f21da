// Shader layers in the document: reading a `plovik-shader` element's kind and values,
// and the edits of its parameters and kind, adding one behind an element and removing it.

import type { Attr, DesignDocument, ElementNode, Literal, Operation } from "../model";
import { newId } from "../ids";
import { SHADER_TAG } from "../runtime/constants";
import { coloursText, shaderKind, shaderSpeed, shaderValues, type ShaderKind, type ShaderValue } from "./specs";

export interface ShaderReading {
  spec: ShaderKind;
  values: Record<string, ShaderValue>;
  speed: number;
}

const same = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();

function attrText(el: ElementNode, name: string): string | undefined {
  const a = el.attrs.find((x) => same(x.name, name));
  return a?.value.kind === "literal" ? String(a.value.value) : undefined;
}

export function isShader(el: ElementNode): boolean {
  return el.tag === SHADER_TAG;
}

/** The kind, the parameter values and the speed of a shader element; none for an unknown kind. */
export function readShader(el: ElementNode): ShaderReading | undefined {
  const spec = shaderKind(attrText(el, "shader"));
  if (!spec) return undefined;
  return { spec, values: shaderValues(spec, (n) => attrText(el, n)), speed: shaderSpeed(spec, attrText(el, "speed")) };
}

/** The element itself when it is a shader, else its first direct child that is one. */
export function shaderInside(doc: DesignDocument, el: ElementNode): ElementNode | undefined {
  if (isShader(el)) return el;
  for (const id of el.childIds) {
    const child = doc.nodes.get(id);
    if (child?.kind === "element" && isShader(child)) return child;
  }
  return undefined;
}

const literal = (name: string, value: Literal): Attr => ({ name, value: { kind: "literal", value } });
const patchAttrs = (el: ElementNode, attrs: Attr[]): Operation[] => [{ op: "patch", id: el.id, set: { attrs } }];

/** Sets a parameter's attribute in place (or at the end); an empty text removes it. */
export function setShaderParameter(el: ElementNode, name: string, text: string | readonly string[]): Operation[] {
  const value = typeof text === "string" ? text : coloursText(text);
  const at = el.attrs.findIndex((a) => same(a.name, name));
  const attrs = [...el.attrs];
  if (value === "") {
    if (at < 0) return [];
    attrs.splice(at, 1);
  } else if (at >= 0) attrs[at] = literal(attrs[at].name, value);
  else attrs.push(literal(name, value));
  return patchAttrs(el, attrs);
}

/** The attributes a fresh shader of a kind starts with: name, kind, colour defaults, speed. */
function kindAttrs(spec: ShaderKind, name: string): Attr[] {
  const attrs = [literal("data-name", name), literal("shader", spec.kind)];
  for (const p of spec.params) {
    if (p.type === "colour") attrs.push(literal(p.name, p.default));
    if (p.type === "colours") attrs.push(literal(p.name, coloursText(p.default)));
  }
  attrs.push(literal("speed", spec.speed));
  return attrs;
}

/** Switches the kind: the old and new kinds' attributes give way to the new defaults, a custom name stays. */
export function changeShaderKind(el: ElementNode, kind: string): Operation[] {
  const next = shaderKind(kind);
  const currentText = attrText(el, "shader");
  if (!next || currentText === kind) return [];
  const old = shaderKind(currentText);
  const owned = new Set(["shader", "speed", "data-name", ...[old, next].flatMap((k) => k?.params.map((p) => p.name.toLowerCase()) ?? [])]);
  const oldName = attrText(el, "data-name");
  const name = oldName === undefined || oldName === old?.label ? next.label : oldName;
  const rest = el.attrs.filter((a) => !owned.has(a.name.toLowerCase()));
  return patchAttrs(el, [...kindAttrs(next, name), ...rest]);
}

const POSITIONED = ["relative", "absolute", "fixed", "sticky"];

/** Puts a new shader of a kind behind an element's content, as its first child. */
export function addShaderToElement(doc: DesignDocument, el: ElementNode, kind: string): Operation[] {
  const spec = shaderKind(kind);
  if (!spec) throw new Error(`There is no shader named ${kind}.`);
  const taken = (id: string) => doc.nodes.has(id) || doc.pages.some((p) => p.id === id || p.items.some((it) => it.id === id));
  const shader: ElementNode = {
    id: newId(taken), parentId: el.id, component: el.component, kind: "element", tag: SHADER_TAG,
    className: { classes: ["absolute", "inset-0", "-z-10", "rounded-[inherit]"], parts: [] },
    attrs: kindAttrs(spec, spec.label), childIds: [],
  };
  const classes = [...el.className.classes];
  if (!classes.some((c) => POSITIONED.includes(c))) classes.push("relative");
  if (!classes.includes("isolate")) classes.push("isolate");
  const ops: Operation[] = [{ op: "insert", component: el.component, parentId: el.id, index: 0, nodes: [shader] }];
  if (classes.length !== el.className.classes.length) ops.push({ op: "patch", id: el.id, set: { className: { ...el.className, classes } } });
  return ops;
}

export function removeShader(el: ElementNode): Operation[] {
  return [{ op: "remove", id: el.id }];
}

/** The TSX of a new shader of a kind, for quick insert. */
export function shaderTsx(kind: string): string {
  const spec = shaderKind(kind);
  if (!spec) throw new Error(`There is no shader named ${kind}.`);
  const attrs = kindAttrs(spec, spec.label).map((a) => {
    const v = a.value.kind === "literal" ? a.value.value : "";
    return typeof v === "string" ? `${a.name}=${JSON.stringify(v)}` : `${a.name}={${String(v)}}`;
  });
  return `<${SHADER_TAG} ${[...attrs, 'className="h-60 w-80"'].join(" ")} />`;
}
