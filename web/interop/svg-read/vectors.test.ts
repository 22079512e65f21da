import { describe, expect, it, vi } from "vitest";
import { createScene, getPages, type SceneGraph, type SceneNode } from "../../render/scene";
import { booleanPaths } from "../../session/geometry/boolean";
import { pathBounds, placeSvgVectors, svgToVectors } from "./vectors";

const svg = (body: string, attrs = 'viewBox="0 0 24 24"') => `<svg xmlns="http://www.w3.org/2000/svg" ${attrs}>${body}</svg>`;

function place(markup: string, size = { width: 24, height: 24 }, options = {}): { scene: SceneGraph; frame: SceneNode | null } {
  const scene = createScene();
  const page = getPages(scene)[0];
  const frame = placeSvgVectors(scene, page.id, svgToVectors(markup, size, options), size, { name: "Icon", x: 10, y: 20 });
  return { scene, frame };
}

const kids = (scene: SceneGraph, node: SceneNode) => scene.getChildren(node.id);

describe("SVG as vectors", () => {
  it("merges adjacent filled paths into one vector with a fill geometry each and keeps a stroked path apart", () => {
    const { scene, frame } = place(svg('<path d="M0 0H10V10H0Z" fill="#ff0000"/><path d="M12 0H22V10H12Z" fill="#0000ff"/><path d="M0 20H24" fill="none" stroke="#00ff00" stroke-width="2"/>'));
    expect(frame).not.toBeNull();
    expect(frame!).toMatchObject({ name: "Icon", x: 10, y: 20, width: 24, height: 24, clipsContent: true, type: "FRAME" });
    const [merged, stroked] = kids(scene, frame!);
    expect(kids(scene, frame!)).toHaveLength(2);
    expect(merged.type).toBe("VECTOR");
    expect(merged.fillGeometry).toHaveLength(2);
    expect(merged.fillGeometry.map((g) => g.fills![0].color)).toEqual([{ r: 1, g: 0, b: 0, a: 1 }, { r: 0, g: 0, b: 1, a: 1 }]);
    expect(merged).toMatchObject({ x: 0, y: 0, width: 22, height: 10 });
    expect(stroked).toMatchObject({ type: "VECTOR", name: "path 3", x: 0, y: 20, height: 0.01 });
    expect(stroked.strokes[0]).toMatchObject({ weight: 2, color: { r: 0, g: 1, b: 0, a: 1 } });
    expect(stroked.fills).toEqual([]);
    // Networks start at zero inside the vector.
    expect(Math.min(...merged.vectorNetwork!.vertices.map((v) => v.x))).toBe(0);
  });

  it.each([
    ["a view box scales paths and strokes into the box", svg('<path d="M0 0H24V24H0Z" fill="none" stroke="black" stroke-width="1"/>'), { width: 48, height: 48 }, { width: 48, height: 48, weight: 2 }],
    ["a size without a view box is the content space", svg('<rect x="0" y="0" width="50" height="25" fill="red"/>', 'width="100" height="50"'), { width: 200, height: 100 }, { width: 100, height: 50 }],
    ["no view box and no size: the paths' own bounds fill the box", svg('<rect x="10" y="10" width="10" height="5" fill="red"/>', ""), { width: 40, height: 20 }, { width: 40, height: 20 }],
    ["keeping the aspect ratio centres a square icon in a wide box", svg('<rect width="24" height="24" fill="red"/>'), { width: 96, height: 48 }, { x: 24, width: 48, height: 48 }],
  ])("%s", (_, markup, size, expected) => {
    const vectors = svgToVectors(markup, size, { preserveAspectRatio: true })!;
    expect(vectors).not.toBeNull();
    const b = vectors.paths[0].bounds;
    expect(b.width).toBeCloseTo(expected.width, 3);
    expect(b.height).toBeCloseTo(expected.height, 3);
    if ("x" in expected) expect(b.x).toBeCloseTo(expected.x!, 3);
    if ("weight" in expected) expect(vectors.paths[0].stroke!.weight).toBeCloseTo(expected.weight!, 3);
  });

  it("draws the shapes with their geometry: circles, clamped rect corners, polygons, lines and hidden ones skipped", () => {
    const vectors = svgToVectors(svg('<circle cx="12" cy="12" r="5"/><rect width="40" height="10" rx="50"/><polygon points="0,0 4,0 4,4"/><line x1="0" y1="0" x2="3" y2="4" stroke="red"/><rect width="5" height="5" display="none"/><g visibility="hidden"><rect width="5" height="5"/></g><rect width="0" height="5"/>', 'viewBox="0 0 40 24"'), { width: 40, height: 24 })!;
    expect(vectors.paths).toHaveLength(4);
    expect(vectors.paths[0].bounds).toMatchObject({ x: 7, width: 10 });
    // rx of 50 on a 40 × 10 rect is held to half of each side: the top edge starts at x 20.
    expect(vectors.paths[1].d.startsWith("M20 0")).toBe(true);
    expect(vectors.paths[2].d).toMatch(/Z$/i);
    expect(vectors.paths[3].stroke).toMatchObject({ colour: { r: 1, g: 0, b: 0, a: 1 }, weight: 1, cap: "NONE", join: "MITER" });
  });

  it("gives currentColor the default colour and carries opacity down the tree", () => {
    const vectors = svgToVectors(svg('<g opacity="0.5"><path d="M0 0H4V4Z" fill="currentColor" fill-opacity="0.5"/></g>'), { width: 24, height: 24 }, { defaultColor: "#336699" })!;
    expect(vectors.paths[0].fill).toMatchObject({ kind: "solid", opacity: 0.25 });
    const c = (vectors.paths[0].fill as { colour: { r: number; g: number; b: number } }).colour;
    expect([c.r, c.g, c.b].map((v) => Math.round(v * 255))).toEqual([0x33, 0x66, 0x99]);
  });

  it("takes paints from style sheets by the last compound of a selector, and the style attribute over them", () => {
    const vectors = svgToVectors(svg('<style>.a { fill: #00ff00 } g .b { fill: #0000ff }</style><path class="a" d="M0 0H4V4Z"/><path class="b" d="M5 0H9V4Z"/><path class="a" style="fill:#ff0000" d="M10 0H14V4Z"/>'), { width: 24, height: 24 })!;
    const colours = vectors.paths.map((p) => (p.fill as { colour: { r: number; g: number; b: number } }).colour);
    expect(colours).toEqual([{ r: 0, g: 1, b: 0, a: 1 }, { r: 0, g: 0, b: 1, a: 1 }, { r: 1, g: 0, b: 0, a: 1 }]);
  });

  it("maps a bounding-box linear gradient across the vector and a radial one onto its circle", () => {
    const markup = svg(
      '<defs><linearGradient id="g"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue" stop-opacity="0.5"/></linearGradient><radialGradient id="r" href="#g"/></defs>' +
        '<rect x="0" y="0" width="10" height="10" fill="url(#g)" stroke="black"/><rect x="12" y="0" width="10" height="10" fill="url(#r)" stroke="black"/>',
    );
    const { scene, frame } = place(markup);
    const [linear, radial] = kids(scene, frame!);
    const lp = linear.fills[0];
    expect(lp.type).toBe("GRADIENT_LINEAR");
    expect(lp.gradientStops).toEqual([{ color: { r: 1, g: 0, b: 0, a: 1 }, position: 0 }, { color: { r: 0, g: 0, b: 1, a: 0.5 }, position: 1 }]);
    // The paint's (1, 0) is the line's start (the left edge) and (0, 0) its end (the right edge).
    const t = lp.gradientTransform!;
    expect([t.m00 + t.m02, t.m10 + t.m12]).toEqual([0, 0]);
    expect([t.m02, t.m12]).toEqual([1, 0]);
    const rp = radial.fills[0];
    expect(rp.type).toBe("GRADIENT_RADIAL");
    expect(rp.gradientStops).toHaveLength(2);
    expect(rp.gradientTransform).toMatchObject({ m00: 1, m11: 1, m02: 0, m12: 0 });
  });

  it("puts clipped paths in a frame with a white vector mask made from the clip path", () => {
    const { scene, frame } = place(svg('<defs><clipPath id="c"><rect x="2" y="2" width="10" height="10"/></clipPath></defs><path d="M0 0H24V24H0Z" fill="red" clip-path="url(#c)"/><path d="M0 0H4V4Z" fill="blue"/>'));
    const [clip, after] = kids(scene, frame!);
    expect(clip).toMatchObject({ type: "FRAME", name: "clip 1", x: 2, y: 2, width: 10, height: 10 });
    const [mask, clipped] = kids(scene, clip);
    expect(mask).toMatchObject({ type: "VECTOR", isMask: true, maskType: "VECTOR" });
    expect(mask.fills[0].color).toEqual({ r: 1, g: 1, b: 1, a: 1 });
    expect(clipped).toMatchObject({ type: "VECTOR", x: -2, y: -2, width: 24 });
    expect(after).toMatchObject({ type: "VECTOR", x: 0, y: 0 });
  });

  describe("luminance masks", () => {
    const dot = (x: number, y: number) => `M${x - 0.25} ${y - 0.25}H${x + 0.25}V${y + 0.25}H${x - 0.25}Z`;
    const covers = (clip: string[], x: number, y: number) => clip.some((d) => booleanPaths("intersect", [{ d, fillRule: "nonzero" }, { d: dot(x, y), fillRule: "nonzero" }]) !== "");
    const clipOf = (mask: string) => svgToVectors(svg(`<defs><mask id="m">${mask}</mask></defs><rect width="24" height="24" fill="red" mask="url(#m)"/>`), { width: 24, height: 24 })!.paths[0].clips[0];

    it.each([
      ["a dark shape over a light one cuts a hole", '<rect width="20" height="20" fill="white"/><circle cx="10" cy="10" r="4" fill="black"/>', [[2, 2, true], [10, 10, false]]],
      ["a dark shape under a light one cuts nothing", '<circle cx="10" cy="10" r="4" fill="black"/><rect width="20" height="20" fill="white"/>', [[2, 2, true], [10, 10, true]]],
      ["a light shape after the hole fills part of it again", '<rect width="20" height="20" fill="#fff"/><rect x="6" y="6" width="8" height="8" fill="#000"/><rect x="9" y="9" width="2" height="2" fill="#eee"/>', [[2, 2, true], [7, 7, false], [10, 10, true]]],
      ["an unfilled shape changes nothing", '<rect width="20" height="20" fill="white"/><circle cx="10" cy="10" r="4" fill="none" stroke="black"/>', [[10, 10, true]]],
      ["only dark shapes let nothing through", '<rect width="20" height="20" fill="black"/>', [[10, 10, false]]],
    ] as const)("%s", (_, mask, points) => {
      const clip = clipOf(mask);
      for (const [x, y, inside] of points) expect(covers(clip, x, y), `${x},${y}`).toBe(inside);
    });

    it("a hole cut in a mask reaches the placed mask vector", () => {
      const { scene, frame } = place(svg('<defs><mask id="m"><rect width="20" height="20" fill="white"/><rect x="5" y="5" width="10" height="10" fill="black"/></mask></defs><rect width="24" height="24" fill="red" mask="url(#m)"/>'));
      const [holder] = kids(scene, frame!);
      const [mask] = kids(scene, holder);
      expect(mask).toMatchObject({ isMask: true, width: 20, height: 20 });
      expect(mask.vectorNetwork!.regions[0].loops).toHaveLength(2);
    });
  });

  it("follows use links to symbols with their view box, and a use that links to itself ends", () => {
    const vectors = svgToVectors(svg('<defs><symbol id="s" viewBox="0 0 10 10"><rect width="10" height="10" fill="red"/></symbol></defs><use href="#s" x="4" y="4" width="20" height="20"/><g id="loop"><use href="#loop"/></g>'), { width: 24, height: 24 })!;
    expect(vectors.paths).toHaveLength(1);
    expect(vectors.paths[0].bounds).toEqual({ x: 4, y: 4, width: 20, height: 20 });
  });

  it("turns a Gaussian blur filter into a layer blur of twice the scaled deviation", () => {
    const { scene, frame } = place(svg('<filter id="f"><feGaussianBlur stdDeviation="1 3"/></filter><rect width="10" height="10" fill="red" filter="url(#f)"/>'), { width: 48, height: 48 });
    const [v] = kids(scene, frame!);
    expect(v.effects).toEqual([expect.objectContaining({ type: "LAYER_BLUR", radius: 12 })]);
  });

  it("reports a transform it cannot read and draws the element untransformed", () => {
    const warn = vi.fn();
    const vectors = svgToVectors(svg('<rect width="4" height="4" fill="red" transform="perspective(2)"/>'), { width: 24, height: 24 }, { warn })!;
    expect(warn).toHaveBeenCalledWith("Ignoring unsupported SVG transform:", "perspective(2)");
    expect(vectors.paths[0].bounds).toEqual({ x: 0, y: 0, width: 4, height: 4 });
  });

  it.each([
    ["markup that does not parse", '<svg xmlns="http://www.w3.org/2000/svg"><path d="M0 0H4"</svg>'],
    ["nothing drawable", svg("<title>x</title><defs><rect width='4' height='4'/></defs>")],
    ["an empty content box", svg('<rect width="4" height="4"/>', 'viewBox="0 0 0 0"')],
    ["only unpainted shapes", svg('<rect width="4" height="4" fill="none"/>')],
  ])("gives nothing for %s, and placing nothing leaves no frame", (_, markup) => {
    expect(svgToVectors(markup, { width: 24, height: 24 })).toBeNull();
    const { scene, frame } = place(markup);
    expect(frame).toBeNull();
    expect(scene.getChildren(getPages(scene)[0].id)).toHaveLength(0);
  });

  it("reads a fragment that is not a whole SVG inside an svg, and hostile values never throw", () => {
    expect(svgToVectors('<rect width="4" height="4" fill="red"/>', { width: 4, height: 4 })?.paths).toHaveLength(1);
    const hostile = svg('<rect width="NaN" height="1e999" fill="red"/><path d="M0 0 L NaN 3 Z" fill="red"/><polygon points="0,0 1" fill="red"/><use href="#missing"/><circle r="-3"/>');
    expect(() => svgToVectors(hostile, { width: 24, height: 24 })).not.toThrow();
    expect(svgToVectors(svg('<rect width="4" height="4"/>'), { width: Number.NaN, height: 4 })).toBeNull();
  });

  it("stops drawing at 100,000 copies of a use bomb", () => {
    let body = '<rect id="a0" width="1" height="1" fill="red"/>';
    for (let i = 1; i <= 6; i++) body += `<g id="a${i}">${Array.from({ length: 10 }, () => `<use href="#a${i - 1}"/>`).join("")}</g>`;
    const vectors = svgToVectors(svg(`<defs>${body}</defs><use href="#a6"/><use href="#a6"/>`), { width: 24, height: 24 })!;
    expect(vectors.paths.length).toBe(100_000);
  }, 120_000);

  it("measures path bounds through curves' control points", () => {
    expect(pathBounds("M0 0C0 10 10 10 10 0")).toEqual({ x: 0, y: 0, width: 10, height: 10 });
    expect(pathBounds("")).toBeNull();
  });
});
