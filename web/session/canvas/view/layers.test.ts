import { describe, expect, it } from "vitest";
import type { ElementNode } from "../../../document/model";
import { comp, el, inst, item, makeDoc, page, text } from "../../../document/test-docs";
import { hasStories, isTextLayer, showsComponent, storyCount } from "./layers";

const klass = (node: ElementNode, classes: string[]): ElementNode => ({ ...node, className: { classes, parts: [] } });

describe("text layers", () => {
  const doc = makeDoc(
    [comp("S", "root")],
    [
      el("root", "S", null, ["p", "h", "bare", "div", "rich", "plain", "img", "svg"]),
      el("p", "S", "root", ["pt"], "p"), text("pt", "S", "p", "Hi"),
      el("h", "S", "root", [], "h2"),
      el("bare", "S", "root", [], "div"),
      el("div", "S", "root", ["di"], "div"), el("di", "S", "div", [], "img"),
      el("rich", "S", "root", ["s1", "rt"], "p"), klass(el("s1", "S", "rich", ["st"], "strong"), ["font-bold"]), text("st", "S", "s1", "Bold"), text("rt", "S", "rich", " text"),
      el("plain", "S", "root", ["ps"], "p"), el("ps", "S", "plain", ["pst"], "span"), text("pst", "S", "ps", "x"),
      el("img", "S", "root", [], "img"),
      el("svg", "S", "root", ["svgt"], "svg"), el("svgt", "S", "svg", [], "text"),
    ],
  );
  it.each([
    ["p", true],
    ["h", true],
    ["bare", false],
    ["div", false],
    ["rich", true],
    ["plain", false],
    ["img", false],
    ["svgt", false],
    ["missing", false],
  ])("%s is a text layer: %s", (id, yes) => {
    expect(isTextLayer(doc, id)).toBe(yes);
  });
});

describe("component frames and stories", () => {
  const doc = makeDoc(
    [
      comp("Screen", "s"),
      comp("Button", "b", { props: [{ name: "size", type: { kind: "variant", options: ["sm", "md", "lg"] }, optional: true, default: "md" }] }),
      comp("Card", "c"),
    ],
    [el("s", "Screen", null, ["bi"]), inst("bi", "Screen", "s", "Button"), el("b", "Button", null), el("c", "Card", null)],
    [
      page("p1", [item("i1", "Screen"), item("i2", "Button"), item("i3", "Card"), item("i4", "Card", 0, 0, { name: "Hero card" })]),
      page("lib", [item("i5", "Screen", 0, 0, { props: { a: 1 } })], { kind: "components" }),
    ],
  );

  it("a frame shows a component when an instance draws its component; an instance always does", () => {
    expect(showsComponent(doc, "i2", "Button")).toBe(true);
    expect(showsComponent(doc, "i1", "Screen")).toBe(false);
    expect(showsComponent(doc, "bi", undefined)).toBe(true);
    expect(showsComponent(doc, "s", undefined)).toBe(false);
  });

  it.each([
    // Default, size: sm, size: lg; its unnamed frame repeats the default.
    ["Button", 3, true],
    // Only the default: the frame on the components page does not count.
    ["Screen", 1, false],
    // Default and the named frame.
    ["Card", 2, true],
    ["Nothing", 0, false],
  ])("%s has %d stories", (name, count, yes) => {
    expect(storyCount(doc, name)).toBe(count);
    expect(hasStories(doc, name)).toBe(yes);
  });
});
