// @vitest-environment jsdom
import { act, cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { Attr, ClassName, Component, Condition, ElementNode, Item, Literal, Node } from "../../document/model";
import { createStore } from "../../document/store";
import { comp, el, inst, item, makeDoc, page, text } from "../../document/test-docs";
import { containsItselfText, LOCKED_TEXT, missingComponentText, renderItem, storeNodeReader, type NodeReader } from "./render-item";

afterEach(cleanup);

const lit = (name: string, value: Literal): Attr => ({ name, value: { kind: "literal", value } });
const element = (id: string, component: string, parentId: string | null, tag: string, attrs: Attr[] = [], childIds: string[] = [], className?: ClassName): ElementNode => ({
  ...el(id, component, parentId, childIds, tag), attrs, ...(className ? { className } : {}),
});

function draw(nodes: Node[], components: Component[], it: Item = item("i1", components[0].name), ids = false) {
  const doc = makeDoc(components, nodes, [page("p1", [it])]);
  return render(<>{renderItem(doc, it, { ids })}</>).container;
}

/** The HTML inside the item frame. */
function inside(nodes: Node[], components: Component[], it?: Item, ids = false): string {
  return (draw(nodes, components, it, ids).firstElementChild as HTMLElement).innerHTML;
}

describe("hostile markup", () => {
  // Each case puts one element x under the root div r of component C; the table gives the HTML that must come out.
  const cases: [string, string, Attr[], string][] = [
    ["script", "script", [lit("src", "https://evil.example/x.js")], "<div></div>"],
    ["script in upper case", "SCRIPT", [], "<div></div>"],
    ["iframe", "iframe", [lit("src", "https://example.com")], "<div></div>"],
    ["frame", "frame", [lit("src", "https://example.com")], "<div></div>"],
    ["frameset", "FrameSet", [], "<div></div>"],
    ["applet", "applet", [], "<div></div>"],
    ["portal", "portal", [lit("src", "https://example.com")], "<div></div>"],
    ["object", "object", [lit("data", "https://example.com/x.swf")], "<div></div>"],
    ["embed", "embed", [], "<div></div>"],
    ["base", "base", [lit("href", "https://evil.example/")], "<div></div>"],
    ["meta refresh", "meta", [lit("httpEquiv", "refresh"), lit("content", "0;url=https://evil.example")], "<div></div>"],
    ["link", "link", [lit("rel", "stylesheet"), lit("href", "https://evil.example/x.css")], "<div></div>"],
    ["style", "style", [], "<div></div>"],
    ["event handlers in any case", "button", [lit("onClick", "alert(1)"), lit("ONMOUSEOVER", "alert(2)"), lit("onload", "x"), lit("title", "ok")], '<div><button title="ok"></button></div>'],
    ["javascript: href", "a", [lit("href", "javascript:alert(1)"), lit("title", "t")], '<div><a title="t"></a></div>'],
    ["javascript: in mixed case with blanks", "a", [lit("href", " \tJaVa\nScRiPt:alert(1)")], "<div><a></a></div>"],
    ["javascript: src", "img", [lit("src", "javascript:alert(1)"), lit("alt", "a")], '<div><img alt="a"></div>'],
    ["javascript: in a srcset candidate", "img", [lit("srcSet", "https://a/1.png 1x, javascript:x 2x")], "<div><img></div>"],
    ["form action", "form", [lit("action", "javascript:alert(1)")], "<div><form></form></div>"],
    ["button formaction", "button", [lit("formAction", "JAVASCRIPT:alert(1)")], "<div><button></button></div>"],
    ["video poster", "video", [lit("poster", "javascript:x")], "<div><video></video></div>"],
    ["svg xlinkHref", "use", [lit("xlinkHref", "javascript:x")], "<div><use></use></div>"],
    ["svg xlink:href", "image", [lit("xlink:href", "javascript:x")], "<div><image></image></div>"],
    ["plain http address", "a", [lit("href", "http://example.com")], "<div><a></a></div>"],
    ["animate changing xlink:href", "animate", [lit("attributeName", "xlink:href"), lit("to", "javascript:alert(1)")], "<div></div>"],
    ["set changing href", "set", [lit("attributeName", "HREF"), lit("to", "javascript:alert(1)")], "<div></div>"],
    ["srcdoc", "div", [lit("srcDoc", "<script>alert(1)</script>")], "<div><div></div></div>"],
    ["inner HTML", "div", [lit("dangerouslySetInnerHTML", "<img src=x onerror=alert(1)>")], "<div><div></div></div>"],
    ["style as text", "div", [lit("style", "background:url(javascript:alert(1))")], "<div><div></div></div>"],
    ["not a tag name", "img src=x onerror=alert(1)", [], "<div></div>"],
    // Safe markup stays, so the table would notice a filter that drops everything.
    ["https link", "a", [lit("href", "https://example.com/"), lit("target", "_blank")], '<div><a href="https://example.com/" target="_blank"></a></div>'],
    ["data image and fragment link", "image", [lit("href", "data:image/png;base64,AAAA")], '<div><image href="data:image/png;base64,AAAA"></image></div>'],
    ["animate of another attribute", "animate", [lit("attributeName", "opacity"), lit("to", "1")], '<div><animate attributename="opacity" to="1"></animate></div>'],
  ];

  it.each(cases)("%s", (_name, tag, attrs, html) => {
    const nodes = [element("r", "C", null, "div", [], ["x"]), element("x", "C", "r", tag, attrs)];
    expect(inside(nodes, [comp("C", "r")])).toBe(html);
  });

  it("checks addresses that come from props and style objects", () => {
    const C = comp("C", "r", { props: [{ name: "url", type: { kind: "string" }, optional: true, default: "javascript:alert(1)" }] });
    const nodes = [
      element("r", "C", null, "a", [{ name: "href", value: { kind: "prop", prop: "url" } }, { name: "style", value: { kind: "style", entries: [["color", "red"]] } }]),
    ];
    expect(inside(nodes, [C])).toBe('<a style="color: red;"></a>');
    expect(inside(nodes, [C], item("i2", "C", 0, 0, { props: { url: "#top" } }))).toBe('<a href="#top" style="color: red;"></a>');
  });
});

describe("layer ids", () => {
  // Screen > Card (instance c1) whose root is a Button (instance b1) whose root is element br with a label element.
  const components = [comp("Screen", "s"), comp("Card", "c1root"), comp("Button", "br")];
  const nodes: Node[] = [
    element("s", "Screen", null, "main", [], ["c1", "c2", "m"]),
    inst("c1", "Screen", "s", "Card"),
    inst("c2", "Screen", "s", "Card"),
    inst("m", "Screen", "s", "Missing"),
    inst("c1root", "Card", null, "Button"),
    element("br", "Button", null, "button", [], ["lbl"]),
    element("lbl", "Button", "br", "span", [], ["t"]),
    text("t", "Button", "lbl", "Go"),
  ];

  it("marks instance roots with the chain of instance ids and inner layers with their node id only", () => {
    const it1 = item("i1", "Screen", 10, 20, { width: 390, modes: { theme: "dark" } });
    const c = draw(nodes, components, it1, true);
    const frame = c.firstElementChild as HTMLElement;
    expect(frame.getAttribute("data-pv-item")).toBe("i1");
    expect(frame.getAttribute("data-plovik-frame")).toBe("Screen");
    expect(frame.getAttribute("data-theme")).toBe("dark");
    expect(frame.style.cssText).toBe("position: absolute; left: 10px; top: 20px; width: 390px; container-type: inline-size;");
    const buttons = [...c.querySelectorAll("button")];
    expect(buttons.map((b) => b.getAttribute("data-pv-i"))).toEqual(["c1 c1root", "c2 c1root"]);
    expect(buttons.every((b) => b.getAttribute("data-pv") === "br")).toBe(true);
    const labels = [...c.querySelectorAll("span[data-pv]")];
    expect(labels.map((l) => [l.getAttribute("data-pv"), l.hasAttribute("data-pv-i")])).toEqual([["lbl", false], ["lbl", false]]);
    expect(c.querySelector("main")!.getAttribute("data-pv")).toBe("s");
    expect(c.querySelector("main")!.hasAttribute("data-pv-i")).toBe(false);
    const placeholder = c.querySelector("[data-plovik-placeholder]") as HTMLElement;
    expect(placeholder.getAttribute("data-pv-i")).toBe("m");
    expect(placeholder.textContent).toBe(`Missing${missingComponentText("Missing")}`);
  });

  it("writes no layer ids unless asked, and sizes a frame without width to its content", () => {
    const c = draw(nodes, components, item("i1", "Screen", 0, 0, { height: 300 }));
    expect(c.querySelector("[data-pv],[data-pv-i],[data-pv-item]")).toBeNull();
    expect((c.firstElementChild as HTMLElement).style.cssText).toBe("position: absolute; left: 0px; top: 0px; width: max-content; height: 300px;");
  });
});

describe("conditions", () => {
  const C = (defaultValue: Literal) =>
    comp("C", "r", { props: [{ name: "n", type: { kind: "number" }, optional: true, default: defaultValue }] });
  const cases: [string, Condition, Literal, string][] = [
    ["a count of 0 shows 0", { prop: "n", op: "truthy" }, 0, "0"],
    ["a count of 2 shows the children", { prop: "n", op: "truthy" }, 2, "items"],
    ["an empty text shows nothing", { prop: "n", op: "truthy" }, "", ""],
    ["falsy of 0 shows the children", { prop: "n", op: "falsy" }, 0, "items"],
    ["0 inside a compound test is just false", { prop: "n", op: "truthy", and: [{ prop: "n", op: "falsy" }] }, 0, ""],
    ["eq is strict", { prop: "n", op: "eq", value: "1" }, 1, ""],
    ["eq of equal text", { prop: "n", op: "eq", value: "a" }, "a", "items"],
    ["neq", { prop: "n", op: "neq", value: "a" }, "b", "items"],
    ["an or branch holds", { prop: "n", op: "eq", value: "x", or: [{ prop: "n", op: "eq", value: "y" }] }, "y", "items"],
  ];
  it.each(cases)("%s", (_name, when, value, shown) => {
    const nodes: Node[] = [element("r", "C", null, "div", [], ["f"]), { id: "f", parentId: "r", component: "C", kind: "if", when, childIds: ["t"] }, text("t", "C", "f", "items")];
    expect(draw(nodes, [C(value)]).textContent).toBe(shown);
  });
});

describe("placeholders", () => {
  it("draws a component that contains itself once and a placeholder at the inner level", () => {
    const nodes: Node[] = [element("r", "Tree", null, "ul", [], ["self"]), inst("self", "Tree", "r", "Tree")];
    const c = draw(nodes, [comp("Tree", "r")], undefined, true);
    expect(c.querySelectorAll("ul")).toHaveLength(1);
    const p = c.querySelector("[data-plovik-placeholder]")!;
    expect(p.getAttribute("data-plovik-placeholder")).toBe("Tree");
    expect(p.getAttribute("data-pv-i")).toBe("self");
    expect(p.textContent).toBe(`Tree${containsItselfText("Tree")}`);
  });

  it("draws mutual recursion down to the first repeat", () => {
    const nodes: Node[] = [element("a", "A", null, "div", [], ["toB"]), inst("toB", "A", "a", "B"), element("b", "B", null, "section", [], ["toA"]), inst("toA", "B", "b", "A")];
    const c = draw(nodes, [comp("A", "a"), comp("B", "b")], undefined, true);
    expect(c.querySelectorAll("section")).toHaveLength(1);
    expect(c.querySelector("section")!.getAttribute("data-pv-i")).toBe("toB");
    expect(c.querySelector("[data-plovik-placeholder]")!.getAttribute("data-pv-i")).toBe("toA");
  });

  it.each<[string, Component[], string]>([
    ["missing", [], missingComponentText("Gone")],
    ["locked", [comp("Gone", null, { locked: { source: "x", diagnostics: [] } })], LOCKED_TEXT],
    ["locked with a diagnostic", [comp("Gone", null, { locked: { source: "x", diagnostics: [{ severity: "error", code: "subset/x", message: "Hooks are outside the subset.", line: 3, column: 7, endLine: 3, endColumn: 9 }] } })],
      `${LOCKED_TEXT} Hooks are outside the subset. (line 3, column 7)`],
  ])("an item whose component is %s shows the placeholder in its frame", (_name, components, message) => {
    const doc = makeDoc(components, [], []);
    const c = render(<>{renderItem(doc, item("i9", "Gone", 5, 6), { ids: true })}</>).container;
    const frame = c.firstElementChild as HTMLElement;
    expect(frame.getAttribute("data-pv-item")).toBe("i9");
    const p = frame.firstElementChild as HTMLElement;
    expect(p.getAttribute("data-plovik-placeholder")).toBe("Gone");
    expect(p.hasAttribute("data-pv-i")).toBe(false);
    expect(p.children[0].tagName).toBe("STRONG");
    expect(p.children[1].textContent).toBe(message);
  });
});

describe("props, slots and classes", () => {
  it("renders node props and children in the context they were written in", () => {
    // Screen passes a title node that reads Screen's own prop, and children; Panel draws them through refs.
    const Screen = comp("Screen", "s", { props: [{ name: "who", type: { kind: "string" }, optional: true, default: "Ada" }] });
    const Panel = comp("Panel", "p", {
      props: [
        { name: "title", type: { kind: "node" }, optional: true },
        { name: "who", type: { kind: "string" }, optional: true, default: "Panel's own" },
        { name: "icon", type: { kind: "node" }, optional: true, default: { instance: "dflt" } },
      ],
    });
    const nodes: Node[] = [
      element("s", "Screen", null, "main", [], ["pi"]),
      { ...inst("pi", "Screen", "s", "Panel", [{ name: "title", value: { kind: "node", id: "tt" } }, { name: "who", value: { kind: "prop", prop: "who" } }], ["kid"]) },
      element("tt", "Screen", "pi", "h1", [], ["tref"]),
      { id: "tref", parentId: "tt", component: "Screen", kind: "ref", prop: "who" },
      element("kid", "Screen", "pi", "p", [], ["kt"]),
      text("kt", "Screen", "kid", "child"),
      element("p", "Panel", null, "section", [], ["r1", "r2", "r3", "r4"]),
      { id: "r1", parentId: "p", component: "Panel", kind: "ref", prop: "title" },
      { id: "r2", parentId: "p", component: "Panel", kind: "ref", prop: "children" },
      { id: "r3", parentId: "p", component: "Panel", kind: "ref", prop: "who" },
      { id: "r4", parentId: "p", component: "Panel", kind: "ref", prop: "icon" },
      element("dflt", "Panel", null, "i", [], ["dt"]),
      { id: "dt", parentId: "dflt", component: "Panel", kind: "ref", prop: "who" },
    ];
    const withWho = item("i1", "Screen", 0, 0, { props: { who: "Grace" } });
    expect(inside(nodes, [Screen, Panel], withWho)).toBe("<main><section><h1>Grace</h1><p>child</p>Grace<i>Grace</i></section></main>");
    expect(inside(nodes, [Screen, Panel])).toBe("<main><section><h1>Ada</h1><p>child</p>Ada<i>Ada</i></section></main>");
  });

  it.each<[string, ClassName, Record<string, Literal>, string | null]>([
    ["no classes and no parts give no attribute", { classes: [], parts: [] }, {}, null],
    ["literal classes keep their order", { classes: ["p-4", "flex"], parts: [] }, {}, "p-4 flex"],
    ["toggle on", { classes: ["a"], parts: [{ kind: "toggle", prop: "on", on: "bg-blue", off: "bg-gray" }] }, { on: true }, "a bg-blue"],
    ["toggle off", { classes: ["a"], parts: [{ kind: "toggle", prop: "on", on: "bg-blue", off: "bg-gray" }] }, { on: false }, "a bg-gray"],
    ["toggle with equals", { classes: [], parts: [{ kind: "toggle", prop: "size", equals: "lg", on: "text-lg", off: "" }] }, { size: "lg" }, "text-lg"],
    ["toggle with equals, other value and empty off", { classes: [], parts: [{ kind: "toggle", prop: "size", equals: "lg", on: "text-lg", off: "" }] }, { size: "sm" }, null],
    ["prop part of a number", { classes: ["x"], parts: [{ kind: "prop", prop: "n" }] }, { n: 0 }, "x 0"],
    ["prop part of a boolean", { classes: ["x"], parts: [{ kind: "prop", prop: "on" }] }, { on: true }, "x"],
    ["variant of its own component", { classes: [], parts: [{ kind: "variant", map: "tone", prop: "tone" }] }, { tone: "warn" }, "text-amber-600 font-bold"],
    ["variant map of another component", { classes: [], parts: [{ kind: "variant", map: "shared", prop: "tone" }] }, { tone: "warn" }, "ring"],
    ["variant with a value the map lacks", { classes: ["k"], parts: [{ kind: "variant", map: "tone", prop: "tone" }] }, { tone: "toString" }, "k"],
  ])("%s", (_name, className, props, expected) => {
    const C = comp("C", "r", { variantMaps: [{ name: "tone", prop: "tone", classes: { warn: "text-amber-600 font-bold" } }] });
    const Other = comp("Other", null, { variantMaps: [{ name: "shared", prop: "tone", classes: { warn: "ring" } }] });
    const c = draw([element("r", "C", null, "div", [], [], className)], [C, Other], item("i1", "C", 0, 0, { props }));
    expect((c.firstElementChild!.firstElementChild as HTMLElement).getAttribute("class")).toBe(expected);
  });
});

describe("memoised layers", () => {
  it("re-renders only the layer whose node changed", async () => {
    const components = [comp("Card", "r")];
    const nodes: Node[] = [
      element("r", "Card", null, "div", [], ["a", "b"]),
      element("a", "Card", "r", "h2", [], ["ta"]),
      text("ta", "Card", "a", "Title"),
      element("b", "Card", "r", "p", [], ["tb"]),
      text("tb", "Card", "b", "Body"),
    ];
    const doc = makeDoc(components, nodes, [page("p1", [item("i1", "Card")])]);
    const store = createStore(doc);
    const inner = storeNodeReader(store);
    const reads = new Map<string, number>();
    const reader: NodeReader = (id) => {
      reads.set(id, (reads.get(id) ?? 0) + 1);
      return inner(id);
    };
    const c = render(<>{renderItem(doc, doc.pages[0].items[0], { ids: true, node: reader })}</>).container;
    expect(c.querySelector("p")!.textContent).toBe("Body");
    const before = new Map(reads);
    await act(async () => {
      store.apply({ label: "Edit text", origin: "user", ops: [{ op: "patch", id: "tb", set: { value: "Changed" } }] });
    });
    expect(c.querySelector("p")!.textContent).toBe("Changed");
    const again = [...reads].filter(([id, n]) => n !== before.get(id)).map(([id]) => id);
    expect(again).toEqual(["tb"]);
    // A changed element re-renders itself, not the unchanged layers inside it.
    const before2 = new Map(reads);
    await act(async () => {
      store.apply({ label: "Classes", origin: "user", ops: [{ op: "patch", id: "b", set: { className: { classes: ["italic"], parts: [] } } }] });
    });
    expect(c.querySelector("p")!.className).toBe("italic");
    expect([...reads].filter(([id, n]) => n !== before2.get(id)).map(([id]) => id)).toEqual(["b"]);
  });
});
