import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { deepEqual } from "../equal";
import { emptyDocument, type DesignDocument, type Node } from "../model";
import { renameByPosition } from "../page/fixtures";
import { readSource } from "../tsx";
import { printComponent, printNode, printSource } from "./printer";

const fixture = (name: string) => readFileSync(new URL(`../tsx/fixtures/${name}`, import.meta.url), "utf8");

function docOf(text: string): DesignDocument {
  const r = readSource(text);
  return { ...emptyDocument(), components: r.components, order: r.order, pages: r.pages, nodes: r.nodes };
}

/** The document with every id renamed by position, so two readings compare equal. */
function canonical(doc: DesignDocument) {
  const rename = renameByPosition(doc);
  const nodes = new Map<string, unknown>();
  for (const node of doc.nodes.values()) {
    const copy: Record<string, unknown> = { ...node, id: rename(node.id), parentId: node.parentId && rename(node.parentId) };
    if ("childIds" in node) copy.childIds = node.childIds.map(rename);
    if (node.kind === "instance") copy.props = node.props.map((p) => (p.value.kind === "node" ? { ...p, value: { kind: "node", id: rename(p.value.id) } } : p));
    nodes.set(rename(node.id), copy);
  }
  const components = [...doc.components.values()].map((c) => ({
    ...c,
    rootId: c.rootId && rename(c.rootId),
    props: c.props.map((p) => (typeof p.default === "object" ? { ...p, default: { instance: rename(p.default.instance) } } : p)),
    locked: c.locked && { source: c.locked.source },
  }));
  return {
    components,
    nodes,
    order: doc.order.map((e) => (e.kind === "raw" ? { kind: "raw", source: e.source } : e)),
    pages: doc.pages.map((p) => ({ ...p, id: "", items: p.items.map((i) => ({ ...i, id: "" })) })),
  };
}

const DESIGNS: [string, string][] = [
  ["kitchen sink", fixture("kitchen-sink.tsx.txt")],
  ["small", fixture("small.tsx.txt")],
  ["empty", ""],
  ["no canvas", "export function A() {\n  return <div />\n}\n"],
  ["only comments", "// one\n\n// two\n"],
  ["raw canvas", "export function A() {\n  return <div />\n}\n\nexport const canvas = makeCanvas()\n"],
  ["syntax error", "export function A() {\n  return <div>\n}\n"],
];

describe("read, print, read", () => {
  it.each(DESIGNS)("%s gives an equal document and a stable print", (_name, text) => {
    const first = docOf(text);
    const printed = printSource(first);
    const second = docOf(printed);
    expect(deepEqual(canonical(second), canonical(first))).toBe(true);
    expect(printSource(second)).toBe(printed);
  });

  it("keeps comments holding the end of a block comment", () => {
    const doc = docOf(fixture("kitchen-sink.tsx.txt"));
    expect(doc.components.get("Button")!.comment).toBe('A button with a tone.\nIt says "*/" in its comment, and "*\\\\/" too.');
    const printed = printSource(doc);
    expect(printed).toContain('It says "*\\/" in its comment, and "*\\\\\\/" too.');
    const again = docOf(printed);
    expect(again.components.get("Button")!.comment).toBe(doc.components.get("Button")!.comment);
    const comments = [...again.nodes.values()].filter((n) => n.kind === "comment").map((n) => (n as Extract<Node, { kind: "comment" }>).text);
    expect(comments).toContain('a line comment holding "*/"');
  });

  it("prints the kitchen sink in the fixed layout", () => {
    const printed = printSource(docOf(fixture("kitchen-sink.tsx.txt")));
    for (const line of [
      "import type { ReactNode } from 'react'",
      "import type { Icon } from './icons'",
      "type ButtonProps = {\n  /** The text on the button. */\n  label: string\n  tone?: 'primary' | 'ghost' | 'danger'",
      "const buttonTone = {\n  primary: 'bg-brand text-white',\n  ghost: 'bg-transparent',\n  danger: 'bg-red-600 text-white'\n}",
      "export function Button({ label, tone = 'primary', size, icon = <Dot />, children }: ButtonProps) {",
      "const card_pad = { tight: 'p-2', loose: 'p-8' }",
      "const cardKind = { a: 'text-red-500', b: 'text-blue-500', c: 'text-gray-500' }",
      "{highlighted && count && <Button label=\"Open\" tone=\"ghost\" />}",
      "{(kind === 'a' || kind !== 'b') && <p>{'Either   way'}</p>}",
      "{highlighted && <b>On</b>}",
      "{!highlighted && <i>Off</i>}",
      "<li className=\"line-through\">",
      "First: Fast",
      "style={{ width: 40, opacity: 0.5, objectFit: 'cover' }}",
      "<input type=\"checkbox\" checked readOnly value={-1} />",
      "{'{braces} and template '}\n      {title}",
      "export function Empty() {\n  return null\n}",
      "  const [open, setOpen] = useState(false)",
      "      name: 'Components',\n      kind: 'components',\n      items: [{ render: Button, props: { label: 'Go', tone: 'ghost' }, x: 0, y: 0 }]\n",
      "// Trailing note.\n",
    ]) {
      expect(printed).toContain(line);
    }
  });
});

describe("printer layout", () => {
  const doc = docOf(`export function Icon({ name }: { name: string }) {
  return <svg aria-label={name} />
}

export function Tag({ text, note }: { text: string; note?: string }) {
  return (
    <button className="b">
      <Icon name="a-long-icon-name-that-takes-most-of-the-line-so-the-label-cannot-follow-it-at-all" /> Save
    </button>
  )
}

export function Plain({ a }: { a: string }) {
  return <p>AT&amp;T &amp;amp; a & b</p>
}
`);

  it("writes the blank between an atom and a broken line as {' '}", () => {
    const root = doc.components.get("Tag")!.rootId!;
    const out = printNode(doc, root);
    expect(out.split("\n")).toEqual([
      '<button className="b">',
      '  <Icon name="a-long-icon-name-that-takes-most-of-the-line-so-the-label-cannot-follow-it-at-all" />{\' \'}',
      "  Save",
      "</button>",
    ]);
    const again = docOf(`export function Icon({ name }: { name: string }) { return <svg aria-label={name} /> }\nexport function T() {\n  return (\n${out}\n  )\n}`);
    const texts = [...again.nodes.values()].filter((n) => n.kind === "text").map((n) => (n as { value: string }).value);
    expect(texts).toEqual([" Save"]);
  });

  it("quotes text a reader would take for a character reference", () => {
    const root = doc.components.get("Plain")!.rootId!;
    expect(printNode(doc, root)).toBe("<p>{'AT&T &amp; a & b'}</p>");
    const bare = docOf("export function P() {\n  return <p>a & b</p>\n}\n");
    expect(printNode(bare, bare.components.get("P")!.rootId!)).toBe("<p>a & b</p>");
  });

  it("writes a one-line props type until a prop has a comment", () => {
    expect(printComponent(doc, "Tag")).toContain("type TagProps = { text: string; note?: string }");
    const tag = doc.components.get("Tag")!;
    const commented = new Map(doc.components).set("Tag", { ...tag, props: [tag.props[0], { ...tag.props[1], comment: "Shown below." }] });
    expect(printComponent({ ...doc, components: commented }, "Tag")).toContain(
      "type TagProps = {\n  text: string\n  /** Shown below. */\n  note?: string\n}",
    );
    expect(printComponent(doc, "Nope")).toBe("");
  });

  it("elides children below the depth and writes layer ids", () => {
    const root = doc.components.get("Tag")!.rootId!;
    const kids = (doc.nodes.get(root) as Extract<Node, { kind: "element" }>).childIds;
    expect(printNode(doc, root, { depth: 1 })).toBe(`<button className="b">{/* ${kids.length} children: ${kids.join(", ")} */}</button>`);
    expect(printNode(doc, root, { ids: true, depth: 1 }).startsWith(`<button data-pv="${root}" className="b">`)).toBe(true);
  });

  it("sorts classes with the given order", () => {
    const d = docOf("export function S() {\n  return <p className=\"b a c\" />\n}\n");
    expect(printNode(d, d.components.get("S")!.rootId!, { sortClasses: (c) => [...c].sort() })).toBe('<p className="a b c" />');
  });
});

describe("a kept component", () => {
  it("keeps the props type and the list it uses, so the printed source reads as before", () => {
    const source = `type BadgeProps = { label: string; tone?: string }

const items = ['a', 'b']

export function Badge({ label, tone }: BadgeProps) {
  const [open] = useState(false)
  return <ul className={tone}>{items.map((x) => <li key={x}>{label}{x}</li>)}</ul>
}

export function Plain({ title }: { title: string }) {
  return <h1>{title}</h1>
}

export const canvas = { pages: [{ name: 'P', items: [{ render: Badge, x: 0, y: 0, props: { label: 'x' } }] }] }
`;
    const first = readSource(source);
    expect(first.components.get("Badge")?.locked).toBeDefined();
    const printed = printSource(docOf(source));
    expect(printed).toContain("type BadgeProps = { label: string; tone?: string }");
    expect(printed).toContain("const items = ['a', 'b']");
    const again = readSource(printed);
    const codes = (r: typeof first) => r.diagnostics.filter((d) => d.severity === "error").map((d) => d.code);
    expect(codes(again)).toEqual(codes(first));
    expect(printSource(docOf(printed))).toBe(printed);
  });
});
