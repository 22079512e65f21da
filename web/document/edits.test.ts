import { describe, expect, it } from "vitest";
import type { DesignDocument, ElementNode, Node } from "./model";
import { addVariant, detachInstance, exposeImage, exposeText, exposeVisibility, makeComponent } from "./edits";
import { applyOps } from "./ops";
import { checkDocument } from "./check";
import { equalDocuments } from "./equal";
import { comp, el, inst, item, makeDoc, page, text } from "./test-docs";

const lit = (name: string, value: string | number | boolean) => ({ name, value: { kind: "literal" as const, value } });

function design(): DesignDocument {
  const img = { ...el("img", "Card", "r", [], "img"), attrs: [lit("src", "https://x/a.png")] };
  const root: Node = { ...el("r", "Card", null, ["h", "img", "b"]), className: { classes: ["card"], parts: [{ kind: "prop", prop: "className" }] } };
  const badge: Node = {
    ...el("br", "Badge", null, ["bl"]),
    className: { classes: ["badge"], parts: [{ kind: "toggle", prop: "loud", on: "font-bold", off: "font-light" }, { kind: "variant", map: "badgeTone", prop: "tone" }] },
    attrs: [{ name: "title", value: { kind: "prop", prop: "label" } }, { name: "aria-label", value: { kind: "prop", prop: "missing" } }],
  };
  return makeDoc(
    [
      comp("Card", "r", { props: [{ name: "className", type: { kind: "string" }, optional: true }] }),
      comp("Badge", "br", {
        props: [
          { name: "label", type: { kind: "string" }, optional: true, default: "New" },
          { name: "loud", type: { kind: "boolean" }, optional: true, default: false },
          { name: "tone", type: { kind: "variant", options: ["info", "warn"] }, optional: true, default: "info" },
        ],
        variantMaps: [{ name: "badgeTone", prop: "tone", classes: { info: "bg-blue", warn: "bg-red" } }],
      }),
      comp("Locked", null, { locked: { source: "export function Locked() {}", diagnostics: [] } }),
    ],
    [
      root, el("h", "Card", "r", ["ht"]), text("ht", "Card", "h", "Title"), img,
      inst("b", "Card", "r", "Badge", [lit("loud", true), lit("tone", "warn")]),
      badge, { id: "bl", parentId: "br", component: "Badge", kind: "ref", prop: "label" },
    ],
    [page("p1", [item("i1", "Card", 0, 0, { width: 300 })])],
  );
}

function run(doc: DesignDocument, ops: ReturnType<typeof exposeText>): DesignDocument {
  const next = applyOps(doc, ops).doc;
  expect(checkDocument(next)).toEqual([]);
  return next;
}

describe("component edits", () => {
  it("exposeText makes the first text child a ref of a new prop defaulting to the text", () => {
    const doc = design();
    const next = run(doc, exposeText(doc, "h", "title"));
    expect(next.nodes.get("ht")).toEqual({ id: "ht", parentId: "h", component: "Card", kind: "ref", prop: "title" });
    expect(next.components.get("Card")!.props.at(-1)).toEqual({ name: "title", type: { kind: "string" }, optional: true, default: "Title" });
  });

  it("exposeImage makes a literal src a prop", () => {
    const doc = design();
    const next = run(doc, exposeImage(doc, "img", "image"));
    expect((next.nodes.get("img") as ElementNode).attrs).toEqual([{ name: "src", value: { kind: "prop", prop: "image" } }]);
    expect(next.components.get("Card")!.props.at(-1)).toMatchObject({ name: "image", default: "https://x/a.png" });
  });

  it("exposeVisibility wraps the layer in an if node that keeps its id and place", () => {
    const doc = design();
    const next = run(doc, exposeVisibility(doc, "h", "showTitle"));
    const wrapper = next.nodes.get("h")!;
    expect(wrapper).toMatchObject({ kind: "if", parentId: "r", when: { prop: "showTitle", op: "truthy" } });
    const inner = next.nodes.get((wrapper as { childIds: string[] }).childIds[0])!;
    expect(inner).toMatchObject({ kind: "element", parentId: "h", childIds: ["ht"] });
    expect((next.nodes.get("r") as ElementNode).childIds).toEqual(["h", "img", "b"]);
    expect(next.components.get("Card")!.props.at(-1)).toMatchObject({ name: "showTitle", type: { kind: "boolean" }, default: true });
  });

  it("makeComponent moves the layer into a new component, leaves an instance and adds a frame", () => {
    const doc = design();
    const ops = makeComponent(doc, "h", "Heading");
    const next = run(doc, ops);
    const heading = next.components.get("Heading")!;
    expect(heading.props).toEqual(doc.components.get("Card")!.props);
    const root = next.nodes.get(heading.rootId!) as ElementNode;
    expect(root.className.parts).toEqual([{ kind: "prop", prop: "className" }]);
    expect(next.nodes.get("h")).toMatchObject({ kind: "instance", of: "Heading", props: [{ name: "className", value: { kind: "prop", prop: "className" } }] });
    expect(next.nodes.has("ht")).toBe(false);
    expect(next.pages[0].items.at(-1)).toMatchObject({ component: "Heading", x: 460, y: 0 });
    expect(next.order.map((e) => (e.kind === "component" ? e.name : e.id))).toEqual(["Card", "Heading", "Badge", "Locked"]);
    expect(equalDocuments(applyOps(next, applyOps(doc, ops).inverse).doc, doc)).toBe(true);
  });

  it("detachInstance copies the component tree with props filled in", () => {
    const doc = design();
    const next = run(doc, detachInstance(doc, "b"));
    const copy = next.nodes.get("b") as ElementNode;
    expect(copy).toMatchObject({ kind: "element", parentId: "r", component: "Card" });
    expect(copy.className).toEqual({ classes: ["badge", "font-bold", "bg-red"], parts: [] });
    expect(copy.attrs).toEqual([lit("title", "New")]);
    expect(next.nodes.get(copy.childIds[0])).toMatchObject({ kind: "text", value: "New", component: "Card" });
    expect(next.nodes.get("br")).toBe(doc.nodes.get("br"));
  });

  it("addVariant adds the prop, an empty map and a class part on the root", () => {
    const doc = design();
    const next = run(doc, addVariant(doc, "Card", "size", ["sm", "lg"]));
    const card = next.components.get("Card")!;
    expect(card.props.at(-1)).toEqual({ name: "size", type: { kind: "variant", options: ["sm", "lg"] }, optional: true, default: "sm" });
    expect(card.variantMaps).toEqual([{ name: "cardSize", prop: "size", classes: { sm: "", lg: "" } }]);
    expect((next.nodes.get("r") as ElementNode).className.parts.at(-1)).toEqual({ kind: "variant", map: "cardSize", prop: "size" });
  });

  it.each<[string, (d: DesignDocument) => unknown, string]>([
    ["exposeText on an element without text", (d) => exposeText(d, "img", "x"), "Select a text layer"],
    ["exposeImage on text", (d) => exposeImage(d, "ht", "x"), "Select an image element"],
    ["exposeImage without a literal src", (d) => exposeImage(d, "h", "x"), "Select an image with a literal source"],
    ["a prop name that is no identifier", (d) => exposeText(d, "ht", "2nd"), "Use a valid prop name"],
    ["a prop name in use", (d) => exposeVisibility(d, "h", "className"), "Prop className already exists"],
    ["a lower-case component name", (d) => makeComponent(d, "h", "heading"), "Use a unique PascalCase component name"],
    ["a taken component name", (d) => makeComponent(d, "h", "Badge"), "Use a unique PascalCase component name"],
    ["detach of an element", (d) => detachInstance(d, "h"), "Select an instance"],
    ["a variant without options", (d) => addVariant(d, "Card", "size", []), "A variant needs at least one option"],
    ["a locked component", (d) => addVariant(d, "Locked", "size", ["a"]), "Component Locked cannot be edited"],
    ["a missing component", (d) => addVariant(d, "Ghost", "size", ["a"]), "Component Ghost cannot be edited"],
  ])("refuses %s", (_label, edit, message) => {
    expect(() => edit(design())).toThrow(message);
  });

  it("refuses to detach an instance of an empty component", () => {
    const doc = makeDoc([comp("A", "ra"), comp("E", null)], [el("ra", "A", null, ["i"]), inst("i", "A", "ra", "E")]);
    expect(() => detachInstance(doc, "i")).toThrow("The component is empty");
  });
});
