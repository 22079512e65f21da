import { describe, expect, it } from "vitest";
import { readSource } from "../document/tsx";
import { emptyDocument, type DesignDocument } from "../document/model";
import { designSVG, frameSVG } from "./design-svg";
import { roundNumbers } from "./svg-optimise";

function design(source: string): DesignDocument {
  const read = readSource(source);
  const errors = read.diagnostics.filter((d) => d.severity === "error");
  if (errors.length) throw new Error(errors.map((e) => e.message).join("; "));
  return { ...emptyDocument(), components: read.components, order: read.order, pages: read.pages, nodes: read.nodes };
}

const LOGO = `export function Logo() {
  return (
    <svg viewBox="0 0 24 12" fill="none">
      <defs>
        <linearGradient id="p1a-fade"><stop offset="0" stopColor="#f00" /><stop offset="1" stopColor="#00f" /></linearGradient>
      </defs>
      <g data-name="Mark">
        <path d="M0.123456 1L2 2" fill="url(#p1a-fade)" strokeWidth={2} strokeLinecap="round" />
        <use xlinkHref="#p1a-dot" />
      </g>
      <circle id="p1a-dot" cx="3" cy="3" r="1" className="text-red-500" />
      <text x="1" y="10" style={{ fontSize: 4, fontFamily: "Inter" }}>A &amp; B</text>
    </svg>
  )
}

export function Badge() {
  return (
    <svg viewBox="0 0 10 10">
      <rect id="p2b-back" x={0.123456} y="0" width="10" height="10" opacity={1} fill="url(#p1a-fade)" />
    </svg>
  )
}

export function Card() {
  return <div className="p-4"><Logo /></div>
}

export const canvas = {
  pages: [{ name: 'Home', items: [{ render: Logo, x: 0, y: 0 }, { render: Badge, x: 100, y: 0 }, { render: Card, x: 200, y: 0 }] }],
}
`;

const doc = design(LOGO);
const items = doc.pages[0].items;
const nodeIdsOf = (tag: string) => [...doc.nodes.values()].filter((n) => n.kind === "element" && n.tag === tag).map((n) => n.id);

describe("SVG straight from the design", () => {
  it("gives an imported graphic back as its own markup, the import prefix taken off ids and references", () => {
    expect(designSVG(doc, [items[0].id])).toBe(`<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 24 12" fill="none" width="24" height="12">
  <defs>
    <linearGradient id="fade">
      <stop offset="0" stop-color="#f00"/>
      <stop offset="1" stop-color="#00f"/>
    </linearGradient>
  </defs>
  <g>
    <path d="M0.123456 1L2 2" fill="url(#fade)" stroke-width="2" stroke-linecap="round"/>
    <use xlink:href="#dot"/>
  </g>
  <circle id="dot" cx="3" cy="3" r="1"/>
  <text x="1" y="10" style="font-size: 4; font-family: Inter">A &amp; B</text>
</svg>
`);
  });

  it("exports only the chosen layers and their ancestors, with the definitions they use copied in", () => {
    const [path] = nodeIdsOf("path");
    const svg = designSVG(doc, [path])!;
    expect(svg).toContain('<path d="M0.123456 1L2 2" fill="url(#fade)"');
    expect(svg).not.toContain("<circle");
    expect(svg).not.toContain("<text");
    expect(svg).toContain('<linearGradient id="fade">');
  });

  it("copies a definition held by another graphic of the design into a first defs", () => {
    const svg = designSVG(doc, [items[1].id])!;
    const lines = svg.split("\n");
    expect(lines[1]).toBe("  <defs>");
    expect(lines[2]).toBe('    <linearGradient id="p1a-fade">');
    // Two prefixes are in use, so neither is taken off.
    expect(svg).toContain('<rect id="p2b-back"');
  });

  it("rounds long numbers and drops default values when asked to optimise", () => {
    const svg = designSVG(doc, [items[1].id], { optimise: true })!;
    expect(svg).toContain('<rect id="p2b-back" x="0.123" y="0" width="10" height="10" fill="url(#p1a-fade)"/>');
    const logo = designSVG(doc, [items[0].id], { optimise: true })!;
    expect(logo).toContain('d="M0.123 1L2 2"');
  });

  it.each<[string, string[] | "frame-of-card"]>([
    ["no ids", []],
    ["layers of two graphics", ["both"]],
    ["a frame that is not a graphic", "frame-of-card"],
  ])("gives nothing for %s", (_, ids) => {
    const chosen = ids === "frame-of-card" ? [items[2].id] : ids[0] === "both" ? [nodeIdsOf("path")[0], nodeIdsOf("rect")[0]] : ids;
    expect(designSVG(doc, chosen)).toBeNull();
  });

  it("finds a frame by its route, and follows an instance to its component's graphic", () => {
    expect(frameSVG(doc, "#/Home/Badge")).toContain('<rect id="p2b-back"');
    expect(frameSVG(doc, "#/Home/Missing")).toBeNull();
    const instance = [...doc.nodes.values()].find((n) => n.kind === "instance" && n.of === "Logo")!;
    expect(designSVG(doc, [instance.id])).toBe(designSVG(doc, [items[0].id]));
  });
});

describe("rounding numbers", () => {
  it.each([
    ["0.123456", false, "0.123"],
    ["0.5", false, "0.5"],
    ["M1.0004.5", true, "M1 0.5"],
    ["M1-0.0001", true, "M1 0"],
    ["translate(10.12345,-0.0004)", false, "translate(10.123,0)"],
    ["M1e-7 2", true, "M1e-7 2"],
  ])("%s (all: %s) is %s", (value, all, rounded) => {
    expect(roundNumbers(value, all)).toBe(rounded);
  });
});
