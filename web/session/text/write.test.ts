import { describe, expect, it } from "vitest";
import type { DesignDocument, ElementNode, Node } from "../../document/model";
import { applyOps } from "../../document/ops";
import { printNode } from "../../document/print";
import { comp, el, makeDoc, text } from "../../document/test-docs";
import type { Run } from "./runs";
import { documentRuns, writeRuns } from "./write";

const r = (t: string, marks: Run["marks"] = {}): Run => ({ text: t, marks });
const withClasses = (node: ElementNode, classes: string[]): ElementNode => ({ ...node, className: { classes, parts: [] } });

/** A paragraph p in component A with the given children. */
const paragraph = (children: Node[]): DesignDocument =>
  makeDoc([comp("A", "p")], [el("p", "A", null, children.filter((c) => c.parentId === "p").map((c) => c.id), "p"), ...children]);

const plain = paragraph([text("t1", "A", "p", "Hello world")]);
const twoTexts = paragraph([text("t1", "A", "p", "Hello "), text("t2", "A", "p", "world")]);
const empty = paragraph([]);
const marked = paragraph([
  text("t1", "A", "p", "Hello "),
  withClasses(el("s", "A", "p", ["t2"], "span"), ["font-bold"]),
  text("t2", "A", "s", "world"),
]);

const print = (doc: DesignDocument) => printNode(doc, "p").replace(/\s*\n\s*/g, "");

describe("writing runs into a text layer", () => {
  it.each<[string, DesignDocument, Run[], string, string[]]>([
    // name, document, runs, printed result, operation kinds
    ["plain text patches its one text node", plain, [r("Hello there")], "<p>Hello there</p>", ["patch"]],
    ["plain text keeps the first text node and drops the others", twoTexts, [r("Hi")], "<p>Hi</p>", ["patch", "remove"]],
    ["plain text into an empty layer inserts a node", empty, [r("New")], "<p>New</p>", ["insert"]],
    ["one bold word makes text, strong, text", plain, [r("Hello "), r("big", { bold: true }), r(" world")], "<p>Hello <strong>big</strong> world</p>", ["remove", "insert", "insert", "insert"]],
    ["a linked bold word nests strong in a", plain, [r("go", { href: "/x", bold: true, italic: true })], '<p><a href="/x"><strong><em>go</em></strong></a></p>', ["remove", "insert"]],
    ["marks removed from a span write plain text", marked, [r("Hello world")], "<p>Hello world</p>", ["remove", "remove", "insert"]],
  ])("%s", (_name, doc, runs, printed, kinds) => {
    const ops = writeRuns(doc, "p", runs);
    expect(ops.map((op) => op.op)).toEqual(kinds);
    const next = applyOps(doc, ops).doc;
    expect(print(next)).toBe(printed);
    expect(documentRuns(next, "p")).toEqual(runs.filter((run) => run.text !== ""));
  });

  it.each<[string, DesignDocument, Run[]]>([
    ["the same text", plain, [r("Hello world")]],
    ["the same text split differently", twoTexts, [r("Hel"), r("lo world")]],
    ["the same marks written with other elements", marked, [r("Hello "), r("world", { bold: true })]],
    ["empty text into an empty layer", empty, [r("")]],
  ])("records nothing for %s", (_name, doc, runs) => {
    expect(writeRuns(doc, "p", runs)).toEqual([]);
  });

  it("leaves layers holding more than rich text alone", () => {
    const withImage = paragraph([text("t1", "A", "p", "a"), el("img", "A", "p", [], "img")]);
    expect(documentRuns(withImage, "p")).toBeNull();
    expect(writeRuns(withImage, "p", [r("b")])).toEqual([]);
    const classed = paragraph([withClasses(el("s", "A", "p", ["t2"], "span"), ["text-red-500"]), text("t2", "A", "s", "x")]);
    expect(writeRuns(classed, "p", [r("y")])).toEqual([]);
  });
});
