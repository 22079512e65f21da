import fc from "fast-check";
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { checkDocument } from "../check";
import { emptyDocument, type DesignDocument, type Node } from "../model";
import { printSource } from "../print";
import { cleanJsxText } from "./read-core";
import { parseFragment, readSource } from "./reader";

const kinds = (r: { nodes: Map<string, Node> }) => [...r.nodes.values()].map((n) => n.kind);
const docOf = (r: ReturnType<typeof readSource>): DesignDocument => ({ ...emptyDocument(), components: r.components, order: r.order, pages: r.pages, nodes: r.nodes });
const texts = (r: { nodes: Map<string, Node> }) =>
  [...r.nodes.values()].filter((n): n is Extract<Node, { kind: "text" }> => n.kind === "text").map((n) => n.value);

describe("reading source", () => {
  it("reads empty text as one empty page with a warning", () => {
    const r = readSource("");
    expect(r.components.size).toBe(0);
    expect(r.order).toEqual([]);
    expect(r.pages.map((p) => [p.name, p.kind, p.items.length])).toEqual([["Page 1", "canvas", 0]]);
    expect(r.diagnostics.map((d) => d.code)).toEqual(["canvas/missing"]);
  });

  it("locks a component with state, and makes the state a prop with autofix", () => {
    const src = "export function Card({ title }: { title: string }) { const [open, setOpen] = useState(false); return <div/> }";
    const locked = readSource(src).components.get("Card")!;
    expect(locked.locked?.source).toBe(src);
    expect(locked.rootId).toBeNull();
    expect(locked.locked?.diagnostics[0]).toMatchObject({ code: "subset/hook", fix: "function Card({ open = false, … }), and remove the useState line" });
    const fixed = readSource(src, { autofix: true });
    const card = fixed.components.get("Card")!;
    expect(card.locked).toBeUndefined();
    expect(card.props).toEqual([
      { name: "title", type: { kind: "string" }, optional: false },
      { name: "open", type: { kind: "boolean" }, optional: true, default: false },
    ]);
    expect(fixed.diagnostics.find((d) => d.code === "subset/rewrite")?.message).toBe(
      "autofix: Plovik made the state `open` a prop with the default false. Show each state as its own frame.",
    );
  });

  it("removes handlers, keys, refs and other hooks with autofix", () => {
    const src = "export function A() {\n  const ref = useRef(null)\n  return <button key=\"k\" ref={ref} onClick={() => go()}>Go</button>\n}\n";
    const r = readSource(src, { autofix: true });
    expect(r.components.get("A")!.locked).toBeUndefined();
    expect(r.diagnostics.filter((d) => d.code === "subset/rewrite").map((d) => d.message)).toEqual([
      "autofix: Plovik removed `const ref = useRef(null)`.",
      "autofix: Plovik removed `key`.",
      "autofix: Plovik removed `ref`.",
      "autofix: Plovik removed `onClick`.",
    ]);
    const button = [...r.nodes.values()].find((n) => n.kind === "element")!;
    expect(button.kind === "element" && button.attrs).toEqual([]);
  });

  it("applies the JSX white-space rule", () => {
    const r = readSource("export function A() {\n  return (\n    <p>\n      first  word   \n      second\n    </p>\n  )\n}\n");
    expect(texts(r)).toEqual(["first  word second"]);
  });

  it("reads template class names into classes and toggles, and refuses glued parts", () => {
    const r = readSource("export function A({ on }: { on?: boolean }) {\n  return <div className={`flex ${on ? 'ring' : ''}`} />\n}\n");
    const el = [...r.nodes.values()][0];
    expect(el.kind === "element" && el.className).toEqual({ classes: ["flex"], parts: [{ kind: "toggle", prop: "on", on: "ring", off: "" }] });
    const glued = readSource("export function A({ on }: { on?: string }) {\n  return <div className={`p-${on}`} />\n}\n");
    expect(glued.components.get("A")!.locked).toBeDefined();
  });

  it("writes out a .map() over a literal array", () => {
    const r = readSource("export function L() {\n  return <ul>{[1, 2, 3].map((n) => <li key={n}>{n}</li>)}</ul>\n}\n");
    expect(kinds(r)).toEqual(["element", "element", "text", "element", "text", "element", "text"]);
    expect(texts(r)).toEqual(["1", "2", "3"]);
    expect(r.diagnostics.map((d) => d.message)).toContain("Plovik wrote the 3 items of this `.map()` out as JSX, so each item is a layer you can edit.");
  });

  it("reads unknown tags as elements and refuses member tags", () => {
    const r = readSource("export function A() {\n  return <foo-bar />\n}\nexport function B() {\n  return <Foo.Bar />\n}\n");
    expect(r.components.get("A")!.rootId).not.toBeNull();
    expect(r.components.get("B")!.locked).toBeDefined();
  });

  it("splits an element with a ternary attribute into a condition per branch", () => {
    const r = readSource("export function A({ dark }: { dark?: boolean }) {\n  return <img src={dark ? '/d.png' : null} alt=\"\" />\n}\n");
    const nodes = [...r.nodes.values()];
    expect(nodes.map((n) => n.kind)).toEqual(["fragment", "if", "element", "if", "element"]);
    const [, , a, , b] = nodes as Extract<Node, { kind: "element" }>[];
    expect(a.attrs.map((x) => x.name)).toEqual(["src", "alt"]);
    expect(b.attrs.map((x) => x.name)).toEqual(["alt"]);
  });

  it("reads props, defaults, comments and JSX defaults", () => {
    const r = readSource(`type CardProps = {
  /** The heading. */
  title: string
  size?: 'sm' | 'lg' | 'sm' | undefined
  icon?: React.ReactNode
}
export function Dot() { return <i /> }
export function Card({ title = 'Hi', size, icon = <Dot />, extra = 2 }: CardProps) {
  return <div>{icon}</div>
}
`);
    const card = r.components.get("Card")!;
    expect(card.props.map(({ name, type, optional, comment }) => ({ name, type, optional, comment }))).toEqual([
      { name: "title", type: { kind: "string" }, optional: false, comment: "The heading." },
      { name: "size", type: { kind: "variant", options: ["sm", "lg"] }, optional: true, comment: undefined },
      { name: "icon", type: { kind: "node" }, optional: true, comment: undefined },
      { name: "extra", type: { kind: "number" }, optional: true, comment: undefined },
    ]);
    const icon = card.props[2].default as { instance: string };
    expect(r.nodes.get(icon.instance)).toMatchObject({ kind: "instance", of: "Dot", parentId: null });
    expect(checkDocument(docOf(r))).toEqual([]);
  });

  it("reads the canvas with casts and pages of components", () => {
    const r = readSource(`export function A() { return <div /> }
export const canvas = { pages: [{ name: 'Web', items: [{ render: A, x: 10, y: -5, width: 300, props: { n: 1 }, modes: { theme: 'dark' }, name: 'One' }] }, { kind: 'components', items: [] }] } as const
`);
    expect(r.pages.map(({ name, kind, items }) => ({ name, kind, items: items.map(({ id: _id, ...rest }) => rest) }))).toEqual([
      { name: "Web", kind: "canvas", items: [{ component: "A", props: { n: 1 }, x: 10, y: -5, width: 300, modes: { theme: "dark" }, name: "One" }] },
      { name: "Page 2", kind: "components", items: [] },
    ]);
    expect(r.diagnostics.map((d) => d.message)).toEqual(["`name` must be a string. Plovik drops it on save."]);
  });

  it("keeps what it cannot read as raw text, and gives the whole text back when the parser gives up", () => {
    const r = readSource("// note\n\nenum E { A }\n\nexport function A() { return <div /> }\n");
    expect(r.order.map((e) => (e.kind === "raw" ? e.source : e.name))).toEqual(["// note", "enum E { A }", "A"]);
    const broken = readSource("<<<>>> ((");
    expect(broken.order.map((e) => e.kind === "raw" && e.source)).toEqual(["<<<>>> (("]);
    expect(broken.pages).toEqual([]);
    expect(broken.diagnostics[0].code).toBe("syntax");
  });
});

describe("reading fragments", () => {
  const doc = docOf(readSource("export function A({ on }: { on?: boolean }) {\n  return <div />\n}\nexport function L({ x }: { x: string }) {\n  const [a] = useState(1)\n  return <div />\n}\n"));

  it("reads JSX into new nodes of a component", () => {
    const r = parseFragment("<section className=\"p-2\">{on && <b>yes</b>}</section>", { doc, component: "A", parentId: null });
    expect(r.diagnostics).toEqual([]);
    expect(r.nodes.map((n) => n.kind)).toEqual(["element", "if", "element", "text"]);
    expect(r.nodes[0].id).toBe(r.rootId);
    expect(r.nodes.every((n) => !doc.nodes.has(n.id) && n.component === "A")).toBe(true);
  });

  it.each([
    ["an unknown component", "<div />", "Nope", "`<Nope>` is not a component in this file. Define `export function Nope()`, or use an HTML tag."],
    ["a locked component", "<div />", "L", "L is locked: its code is outside the subset, so Plovik does not edit it. Fix the code first."],
    ["a non-JSX root", "1 + 2", "A", "A fragment is one JSX element, such as `<div>…</div>`, or `<>…</>` around several."],
    ["a refusal inside", "<div onClick={on} />", "A", "A design runs no code, so Plovik cannot keep `onClick`. Remove the handler and show each state as its own frame or variant, or pass {autofix: true} to remove it."],
    ["a fragment cut in the middle of a tag", "<section className=\"p-2\">\n  <b cla", "A", "Unexpected token. Plovik did not read the fragment: it does not parse at line 2, column 9."],
  ])("refuses %s", (_name, text, component, message) => {
    const r = parseFragment(text, { doc, component, parentId: null });
    expect(r.rootId).toBeNull();
    expect(r.nodes).toEqual([]);
    expect(r.diagnostics.map((d) => d.message)).toContain(message);
  });
});

describe("mutated sources", () => {
  const seeds = [
    readFileSync(new URL("./fixtures/kitchen-sink.tsx.txt", import.meta.url), "utf8"),
    readFileSync(new URL("./fixtures/small.tsx.txt", import.meta.url), "utf8"),
  ];
  const TOKENS = ["{", "}", "<", ">", "</", "/>", "(", ")", "`", "'", '"', "${", "=>", "&&", "?", ":", "...", "/*", "*/", "//", "\n", " ", "&amp;", "x", "map", "useState(", "on", "=", ",", ";"];
  const mutation = fc.oneof(
    fc.record({ kind: fc.constant("delete" as const), at: fc.nat(), length: fc.integer({ min: 1, max: 40 }) }),
    fc.record({ kind: fc.constant("insert" as const), at: fc.nat(), text: fc.oneof(fc.constantFrom(...TOKENS), fc.string({ maxLength: 6 })) }),
    fc.record({ kind: fc.constant("copy" as const), at: fc.nat(), from: fc.nat(), length: fc.integer({ min: 1, max: 80 }) }),
  );

  it("never throw: they give diagnostics, and what is read prints", () => {
    fc.assert(
      fc.property(fc.constantFrom(...seeds), fc.array(mutation, { minLength: 1, maxLength: 4 }), (seed, mutations) => {
        let text = seed;
        for (const m of mutations) {
          const at = m.at % (text.length + 1);
          if (m.kind === "delete") text = text.slice(0, at) + text.slice(at + m.length);
          else if (m.kind === "insert") text = text.slice(0, at) + m.text + text.slice(at);
          else {
            const from = m.from % (text.length + 1);
            text = text.slice(0, at) + text.slice(from, from + m.length) + text.slice(at);
          }
        }
        const r = readSource(text);
        expect(Array.isArray(r.diagnostics)).toBe(true);
        for (const d of r.diagnostics) expect(d.line).toBeGreaterThanOrEqual(0);
        const printed = printSource(docOf(r));
        expect(typeof printed).toBe("string");
        readSource(text, { autofix: true });
      }),
      { numRuns: 300, seed: 7 },
    );
  });
});

describe("JSX text", () => {
  it.each([
    ["one line of words stays as it is", "  Row 14 of screen 0  ", "  Row 14 of screen 0  "],
    ["tabs on one line become blanks", "a\tb\t", "a b "],
    ["an empty text", "", ""],
    ["blanks without a line break stay", "   ", "   "],
    ["a line break with indentation between tags vanishes", "\n      ", ""],
    ["blank lines of tabs and CRLF vanish", "\r\n\t\t\r\n  ", ""],
    ["a lone CR counts as a line break", "\r  ", ""],
    ["words on lines join with one blank", "\n  Hello\n    world  \n", "Hello world"],
    ["a word after a break keeps the blanks before the break", "Hello  \n  world", "Hello world"],
    ["blank lines between words add nothing", "a\n\n\n  b", "a b"],
    ["other white space is text", "\n\u00a0\n", "\u00a0"],
  ])("%s", (_name, text, expected) => {
    expect(cleanJsxText(text)).toBe(expected);
  });

  it("reads the texts of a source as React shows them", () => {
    const src = "export function Card() {\n  return (\n    <div>\n      <span>  Hello </span>\n      <p>\n        Two\n        lines\n      </p>\n    </div>\n  );\n}\n";
    const { nodes } = readSource(src);
    const texts = [...nodes.values()].flatMap((n) => (n.kind === "text" ? [n.value] : []));
    expect(texts).toEqual(["  Hello ", "Two lines"]);
  });
});
