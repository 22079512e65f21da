// The runs of a text layer in the document, and the operations that write new runs into
// it: a patch of its one text node when it stays plain, otherwise new formatting elements.

import { createIdSource, type IdSource } from "../../document/ids";
import type { DesignDocument, ElementNode, Node, Operation } from "../../document/model";
import { hasAnyMark, mergeRuns, runsEqual, runTree, type Marks, type Run, type RunTree } from "./runs";

const TAG_MARKS: Record<string, keyof Marks> = { strong: "bold", b: "bold", em: "italic", i: "italic", u: "underline" };
const CLASS_MARKS: Record<string, keyof Marks> = { "font-bold": "bold", italic: "italic", underline: "underline" };
const FORMATTING_TAGS = new Set(["strong", "b", "em", "i", "u", "span", "a"]);

/** The marks a formatting element adds, or null when the element is not formatting. */
function formattingMarks(el: ElementNode, outer: Marks): Marks | null {
  const tag = el.tag;
  if (!FORMATTING_TAGS.has(tag) || el.className.parts.length > 0) return null;
  if (!el.className.classes.every((c) => c in CLASS_MARKS)) return null;
  if (!el.attrs.every((a) => tag === "a" && a.name === "href" && a.value.kind === "literal" && typeof a.value.value === "string")) return null;
  if (tag === "span" && el.className.classes.length === 0) return null;
  const marks: Marks = { ...outer };
  const own = TAG_MARKS[tag];
  if (own) marks[own as "bold"] = true;
  for (const c of el.className.classes) marks[CLASS_MARKS[c] as "bold"] = true;
  const href = el.attrs.find((a) => a.name === "href");
  if (href?.value.kind === "literal") marks.href = String(href.value.value);
  return marks;
}

/** The rich text of an element: its runs when its children are text and formatting elements only, else null. */
export function documentRuns(doc: DesignDocument, id: string): Run[] | null {
  const root = doc.nodes.get(id);
  if (root?.kind !== "element") return null;
  const runs: Run[] = [];
  const walk = (el: ElementNode, marks: Marks, depth: number): boolean =>
    depth < 64 &&
    el.childIds.every((childId) => {
      const child = doc.nodes.get(childId);
      if (child?.kind === "text") {
        runs.push({ text: child.value, marks });
        return true;
      }
      if (child?.kind !== "element") return false;
      const inner = formattingMarks(child, marks);
      return inner !== null && walk(child, inner, depth + 1);
    });
  return walk(root, {}, 0) ? mergeRuns(runs) : null;
}

function treeNodes(tree: RunTree, parent: ElementNode, ids: IdSource, out: Node[]): string {
  const id = ids.next();
  const base = { id, parentId: parent.id, component: parent.component };
  if (tree.kind === "text") {
    out.push({ ...base, kind: "text", value: tree.text });
    return id;
  }
  const el: ElementNode = {
    ...base,
    kind: "element",
    tag: tree.kind,
    className: { classes: [], parts: [] },
    attrs: tree.kind === "a" ? [{ name: "href", value: { kind: "literal", value: tree.href } }] : [],
    childIds: [],
  };
  out.push(el);
  el.childIds = tree.children.map((child) => treeNodes(child, el, ids, out));
  return id;
}

/** The operations that make the element's content the runs; none when it has no rich text or already holds them. */
export function writeRuns(doc: DesignDocument, id: string, runs: readonly Run[]): Operation[] {
  const el = doc.nodes.get(id);
  const current = documentRuns(doc, id);
  if (el?.kind !== "element" || current === null || runsEqual(current, runs)) return [];
  const next = mergeRuns(runs);
  const children = el.childIds.map((c) => doc.nodes.get(c));
  if (!next.some((run) => hasAnyMark(run.marks)) && children.every((c) => c?.kind === "text")) {
    const text = next.map((run) => run.text).join("");
    const [first, ...rest] = el.childIds;
    const ops: Operation[] = rest.map((c) => ({ op: "remove", id: c }));
    if (first === undefined) {
      if (text !== "") ops.push({ op: "insert", component: el.component, parentId: el.id, index: 0, nodes: [{ id: createIdSource((t) => doc.nodes.has(t)).next(), parentId: el.id, component: el.component, kind: "text", value: text }] });
    } else {
      const node = doc.nodes.get(first);
      if (node?.kind === "text" && node.value !== text) ops.unshift({ op: "patch", id: first, set: { value: text } });
    }
    return ops;
  }
  const ids = createIdSource((t) => doc.nodes.has(t));
  const ops: Operation[] = el.childIds.map((c) => ({ op: "remove", id: c }));
  runTree(next).forEach((tree, index) => {
    const nodes: Node[] = [];
    treeNodes(tree, el, ids, nodes);
    ops.push({ op: "insert", component: el.component, parentId: el.id, index, nodes });
  });
  return ops;
}
