// Class-list patches: a new class list, typed classes or written style properties turned
// into one `patch` of the element's class name, or no operation when nothing changes.

import type { ClassEngine, WriteProps } from "../../document/class-engine";
import type { Attr, ElementNode, Operation } from "../../document/model";

const sameList = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((c, i) => c === b[i]);

/** The patch that gives the node these classes; empty when they are the ones it has, so no history entry is made. */
export function classPatch(node: ElementNode, classes: readonly string[]): Operation[] {
  if (sameList(node.className.classes, classes)) return [];
  return [{ op: "patch", id: node.id, set: { className: { ...node.className, classes: [...classes] } } }];
}

/** The patch of the engine's writing of the properties into the node's classes at the variant. */
export function stylePatch(engine: ClassEngine, node: ElementNode, props: WriteProps, variant = "base"): Operation[] {
  const classes = engine.write(node.className.classes, props, variant === "base" ? undefined : { variant });
  return classPatch(node, classes);
}

/** Appends the typed classes the node lacks, each once, in typed order. */
export function addClasses(node: ElementNode, text: string): Operation[] {
  const classes = [...node.className.classes];
  const have = new Set(classes);
  for (const word of text.split(/\s+/)) {
    if (word === "" || have.has(word)) continue;
    have.add(word);
    classes.push(word);
  }
  return classPatch(node, classes);
}

export function removeClass(node: ElementNode, name: string): Operation[] {
  return classPatch(node, node.className.classes.filter((c) => c !== name));
}

/** The first node's classes that all others have too, and whether the lists differ at all. */
export function sharedClasses(nodes: readonly ElementNode[]): { classes: string[]; mixed: boolean } {
  if (nodes.length === 0) return { classes: [], mixed: false };
  const [first, ...rest] = nodes;
  const others = rest.map((n) => new Set(n.className.classes));
  return {
    classes: first.className.classes.filter((c) => others.every((set) => set.has(c))),
    mixed: rest.some((n) => !sameList(n.className.classes, first.className.classes)),
  };
}

const NAME_ATTR = "data-name";

/** The layer's name: its literal `data-name`, else empty. */
export function layerName(node: ElementNode): string {
  const attr = node.attrs.find((a) => a.name === NAME_ATTR);
  return attr?.value.kind === "literal" ? String(attr.value.value) : "";
}

/** The node's attributes with the name set where it stood (appended when new), or removed when blank. */
export function withLayerName(node: ElementNode, name: string): Attr[] {
  const trimmed = name.trim();
  if (trimmed === "") return node.attrs.filter((a) => a.name !== NAME_ATTR);
  const attr: Attr = { name: NAME_ATTR, value: { kind: "literal", value: trimmed } };
  const at = node.attrs.findIndex((a) => a.name === NAME_ATTR);
  if (at < 0) return [...node.attrs, attr];
  return node.attrs.map((a, i) => (i === at ? attr : a)).filter((a, i) => i <= at || a.name !== NAME_ATTR);
}
