import { describe, expect, it } from "vitest";
import { checkDocument } from "../../../document/check";
import { emptyDocument, type DesignDocument, type ElementNode } from "../../../document/model";
import { applyOps } from "../../../document/ops";
import { printNode } from "../../../document/print/printer";
import { readSource } from "../../../document/tsx";
import { documentIds } from "../../../session/editing/duplicate";
import { effectiveValue, parseDashes } from "./attrs";
import { freeGradientId, readGradient, updateGradientOps } from "./gradients";
import { readPaint, setColourOps, setKindOps, type PaintKind, type Side } from "./paint";

function docOf(body: string): DesignDocument {
  const r = readSource(`export function A() {\n  return ${body}\n}\n`);
  return { ...emptyDocument(), components: r.components, order: r.order, pages: r.pages, nodes: r.nodes };
}

const byName = (doc: DesignDocument, name: string): ElementNode => {
  for (const n of doc.nodes.values()) {
    if (n.kind === "element" && n.attrs.some((a) => a.name === "data-name" && a.value.kind === "literal" && a.value.value === name)) return n;
  }
  throw new Error(`no layer ${name}`);
};

const svgOf = (doc: DesignDocument) => [...doc.nodes.values()].find((n) => n.kind === "element" && n.tag === "svg")!;
const printed = (doc: DesignDocument) => printNode(doc, svgOf(doc).id).replace(/\s+/g, " ");

/** Applies the operations and checks the document stays sound. */
function applied(doc: DesignDocument, ops: ReturnType<typeof setKindOps>): DesignDocument {
  const next = applyOps(doc, ops).doc;
  expect(checkDocument(next)).toEqual([]);
  return next;
}

describe("reading paint", () => {
  const doc = docOf(`<svg viewBox="0 0 10 10" fill="none" stroke="red" strokeOpacity={0.5}>
    <defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1"><stop offset="0.25" stopColor="#ff0000" /><stop offset="80%" stopColor="#0000ff" stopOpacity={0.5} /></linearGradient>
    <radialGradient id="r"><stop offset="1.5" /></radialGradient></defs>
    <path data-name="inherits" d="M0 0h10" />
    <path data-name="current" fill="currentColor" d="M0 0h10" />
    <path data-name="linear" fill="url(#g)" d="M0 0h10" />
    <path data-name="radial" fill="url('#r')" d="M0 0h10" />
    <path data-name="missing" fill="url(#nope)" d="M0 0h10" />
    <path data-name="broken" fill="nocolour" stroke="transparent" opacity={0.3} d="M0 0h10" />
    <g opacity={0.2} fillOpacity={0.5} fill="#00ff00"><path data-name="grouped" d="M0 0h10" /></g>
  </svg>`);

  it.each<[string, Side, PaintKind, string | undefined]>([
    ["inherits", "fill", "none", undefined],
    ["inherits", "stroke", "solid", "#ff000080"],
    ["current", "fill", "current", undefined],
    ["linear", "fill", "linear", undefined],
    ["radial", "fill", "radial", undefined],
    ["missing", "fill", "other", undefined],
    ["broken", "fill", "other", undefined],
    ["broken", "stroke", "none", undefined],
    ["grouped", "fill", "solid", "#00ff0080"],
  ])("%s %s is %s", (name, side, kind, colour) => {
    const paint = readPaint(doc, byName(doc, name), side);
    expect(paint.kind).toBe(kind);
    if (paint.kind === "solid") expect(paint.colour).toBe(colour);
  });

  it("does not inherit opacity and falls back to the defaults", () => {
    expect(effectiveValue(doc, byName(doc, "grouped"), "opacity")).toBe(1);
    expect(effectiveValue(doc, byName(doc, "broken"), "opacity")).toBe(0.3);
    expect(effectiveValue(doc, byName(doc, "grouped"), "strokeMiterlimit")).toBe(4);
  });

  it("reads gradients: the angle from the coordinates, offsets as fractions or percentages, clamped", () => {
    const linear = readPaint(doc, byName(doc, "linear"), "fill");
    expect("gradient" in linear && linear.gradient).toEqual({
      type: "linear",
      angle: 180,
      stops: [{ colour: "#ff0000", opacity: 1, at: 25 }, { colour: "#0000ff", opacity: 0.5, at: 80 }],
    });
    const radial = readPaint(doc, byName(doc, "radial"), "fill");
    expect("gradient" in radial && radial.gradient).toEqual({ type: "radial", angle: 0, stops: [{ colour: "#000000", opacity: 1, at: 100 }] });
  });
});

describe("writing paint", () => {
  it("writes a translucent colour as hex and opacity, and an opaque one removes the opacity", () => {
    let doc = docOf(`<svg viewBox="0 0 10 10"><path data-name="p" d="M0 0h10" /></svg>`);
    doc = applied(doc, setColourOps("fill", [byName(doc, "p")], "#ff000080"));
    expect(printed(doc)).toContain(`fill="#ff0000" fillOpacity={0.5}`);
    doc = applied(doc, setColourOps("fill", [byName(doc, "p")], "#00ff00"));
    expect(printed(doc)).toContain(`<path data-name="p" d="M0 0h10" fill="#00ff00" />`);
    doc = applied(doc, setColourOps("fill", [byName(doc, "p")], "not a colour"));
    expect(byName(doc, "p").attrs.find((a) => a.name === "fill")?.value).toEqual({ kind: "literal", value: "not a colour" });
    doc = applied(doc, setColourOps("stroke", [byName(doc, "p")], undefined));
    expect(printed(doc)).toContain(`stroke="none"`);
  });

  it("choosing Solid on a path inheriting fill none writes black on the path", () => {
    let doc = docOf(`<svg viewBox="0 0 10 10" fill="none"><path data-name="p" d="M0 0h10" /></svg>`);
    expect(readPaint(doc, byName(doc, "p"), "fill").kind).toBe("none");
    doc = applied(doc, setKindOps(doc, [byName(doc, "p")], "fill", "solid", documentIds(doc)));
    expect(printed(doc)).toContain(`<path data-name="p" d="M0 0h10" fill="#000000" />`);
  });

  it("switching solid red to a linear gradient makes the next free id from red to white at 90 degrees", () => {
    let doc = docOf(`<div><i id="gradient" /><svg viewBox="0 0 10 10"><path data-name="p" fill="#ff0000" fillOpacity={0.5} d="M0 0h10" /><path data-name="q" d="M0 0h10" /></svg></div>`);
    expect(freeGradientId(doc)).toBe("gradient2");
    doc = applied(doc, setKindOps(doc, [byName(doc, "p"), byName(doc, "q")], "fill", "linear", documentIds(doc)));
    expect(printed(doc)).toBe(
      `<svg viewBox="0 0 10 10"> <defs> <linearGradient id="gradient2" x1={0} y1={0.5} x2={1} y2={0.5}> <stop offset={0} stopColor="#ff0000" stopOpacity={0.5} /> <stop offset={1} stopColor="#ffffff" /> </linearGradient> </defs> <path data-name="p" fill="url(#gradient2)" d="M0 0h10" /> <path data-name="q" d="M0 0h10" fill="url(#gradient2)" /> </svg>`,
    );
    const paint = readPaint(doc, byName(doc, "p"), "fill");
    expect(paint.kind === "linear" && paint.gradient.angle).toBe(90);

    // Radial on a gradient retypes the one definition; Solid takes its first stop.
    doc = applied(doc, setKindOps(doc, [byName(doc, "p")], "fill", "radial", documentIds(doc)));
    expect(printed(doc)).toContain(`<radialGradient id="gradient2"> <stop`);
    expect(readPaint(doc, byName(doc, "q"), "fill").kind).toBe("radial");
    doc = applied(doc, setKindOps(doc, [byName(doc, "p")], "fill", "solid", documentIds(doc)));
    expect(printed(doc)).toContain(`<path data-name="p" fill="#ff0000" d="M0 0h10" fillOpacity={0.5} />`);
  });

  it("puts a second gradient into the existing defs and changes nothing for the same kind", () => {
    let doc = docOf(`<svg viewBox="0 0 10 10"><defs /><path data-name="p" stroke="currentColor" d="M0 0h10" /></svg>`);
    expect(setKindOps(doc, [byName(doc, "p")], "stroke", "current", documentIds(doc))).toEqual([]);
    expect(setKindOps(doc, [byName(doc, "p")], "stroke", "other", documentIds(doc))).toEqual([]);
    doc = applied(doc, setKindOps(doc, [byName(doc, "p")], "stroke", "radial", documentIds(doc)));
    expect(printed(doc)).toMatch(/^<svg viewBox="0 0 10 10"> <defs> <radialGradient id="gradient"> <stop offset=\{0\} stopColor="#000000" \/>/);
  });

  it("rewrites a definition's angle and stops only where they changed", () => {
    let doc = docOf(`<svg viewBox="0 0 10 10"><linearGradient id="g" gradientUnits="userSpaceOnUse" x1="0" x2="10"><stop offset="0" stopColor="#000000" /><stop offset="1" stopColor="#ffffff" /></linearGradient></svg>`);
    const element = () => [...doc.nodes.values()].find((n): n is ElementNode => n.kind === "element" && n.tag === "linearGradient")!;
    const now = readGradient(doc, element());
    expect(updateGradientOps(doc, element(), now, documentIds(doc))).toEqual([]);
    doc = applied(doc, updateGradientOps(doc, element(), { ...now, angle: 180 }, documentIds(doc)));
    expect(printed(doc)).toContain(`<linearGradient id="g" x1={0.5} y1={0} x2={0.5} y2={1}> <stop offset="0" stopColor="#000000" />`);
    doc = applied(doc, updateGradientOps(doc, element(), { ...readGradient(doc, element()), stops: [{ colour: "#ffffff", opacity: 0.25, at: 100 }, { colour: "#123456", opacity: 1, at: 33.33333 }] }, documentIds(doc)));
    expect(printed(doc)).toContain(`<stop offset={0.3333} stopColor="#123456" /> <stop offset={1} stopColor="#ffffff" stopOpacity={0.25} />`);
  });
});

describe("dashes", () => {
  it.each([
    ["4 2", "4 2"],
    ["4,2", "4 2"],
    [" 4 , 2  1.5 ", "4 2 1.5"],
    ["0", "0"],
    ["4, x", undefined],
    ["4 -2", undefined],
    ["Infinity", undefined],
    ["1e400", undefined],
    ["", undefined],
    ["none", undefined],
  ])("%j writes %j", (text, written) => {
    expect(parseDashes(text)).toBe(written);
  });
});
