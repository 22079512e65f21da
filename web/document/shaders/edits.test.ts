import { describe, expect, it } from "vitest";
import type { Attr, ElementNode } from "../model";
import { applyOps } from "../ops";
import { comp, el, makeDoc } from "../test-docs";
import { addShaderToElement, changeShaderKind, readShader, setShaderParameter, shaderInside, shaderTsx } from "./edits";

const attrs = (pairs: [string, string | number][]): Attr[] => pairs.map(([name, value]) => ({ name, value: { kind: "literal", value } }));
const shader = (pairs: [string, string | number][]): ElementNode => ({ ...el("sh", "Card", "r", [], "plovik-shader"), attrs: attrs(pairs) });
const pairsOf = (node: ElementNode) => node.attrs.map((a) => [a.name, a.value.kind === "literal" ? a.value.value : "?"]);

function patched(node: ElementNode, ops: ReturnType<typeof setShaderParameter>) {
  expect(ops).toHaveLength(1);
  const op = ops[0];
  if (op.op !== "patch") throw new Error("expected a patch");
  return { ...node, ...op.set } as ElementNode;
}

describe("shader layers", () => {
  it("reads values by attribute names of any case", () => {
    const read = readShader(shader([["shader", "dithering"], ["COLORFRONT", "red"], ["size", "abc"], ["speed", "3"]]))!;
    expect(read.spec.kind).toBe("dithering");
    expect(read.values).toMatchObject({ colorFront: "red", size: 2, shape: "sphere" });
    expect(read.speed).toBe(3);
    expect(readShader(shader([["shader", "plasma"]]))).toBeUndefined();
  });

  it.each([
    ["Mesh gradient", "Dithering"],
    ["Hero glow", "Hero glow"],
  ])("changes the kind from mesh gradient to dithering: name %j becomes %j", (name, expected) => {
    const node = shader([["id", "x"], ["data-name", name], ["shader", "mesh-gradient"], ["colors", "#fff"], ["Swirl", "0.3"], ["speed", "2"], ["size", "9"], ["title", "t"]]);
    const next = patched(node, changeShaderKind(node, "dithering"));
    expect(pairsOf(next)).toEqual([
      ["data-name", expected], ["shader", "dithering"], ["colorBack", "#000000"], ["colorFront", "#00b2ff"], ["speed", 1], ["id", "x"], ["title", "t"],
    ]);
    expect(changeShaderKind(node, "mesh-gradient")).toEqual([]);
    expect(changeShaderKind(node, "plasma")).toEqual([]);
  });

  it("sets a parameter in place, appends a new one and removes an emptied one", () => {
    const node = shader([["shader", "mesh-gradient"], ["colors", "#fff"], ["swirl", "0.1"]]);
    expect(pairsOf(patched(node, setShaderParameter(node, "COLORS", ["#000", "rgb(0 0 0)"])))).toEqual([
      ["shader", "mesh-gradient"], ["colors", "#000 rgb(0 0 0)"], ["swirl", "0.1"],
    ]);
    expect(pairsOf(patched(node, setShaderParameter(node, "distortion", "0.5"))).at(-1)).toEqual(["distortion", "0.5"]);
    expect(pairsOf(patched(node, setShaderParameter(node, "swirl", "")))).toEqual([["shader", "mesh-gradient"], ["colors", "#fff"]]);
    expect(setShaderParameter(node, "distortion", "")).toEqual([]);
  });

  it("adds a shader behind an element and finds it there", () => {
    const box = { ...el("r", "Card", null, ["t"]), className: { classes: ["p-4", "absolute"], parts: [] } };
    const doc = makeDoc([comp("Card", "r")], [box, { id: "t", parentId: "r", component: "Card", kind: "text", value: "Hi" }]);
    const next = applyOps(doc, addShaderToElement(doc, box, "perlin-noise")).doc;
    const root = next.nodes.get("r") as ElementNode;
    expect(root.className.classes).toEqual(["p-4", "absolute", "isolate"]);
    const added = shaderInside(next, root)!;
    expect(root.childIds).toEqual([added.id, "t"]);
    expect(added.className.classes).toEqual(["absolute", "inset-0", "-z-10", "rounded-[inherit]"]);
    expect(readShader(added)!.spec.label).toBe("Perlin noise");
    const plain = { ...box, className: { classes: [], parts: [] } };
    const ops = addShaderToElement(doc, plain, "dithering");
    expect(ops[1]).toMatchObject({ op: "patch", set: { className: { classes: ["relative", "isolate"] } } });
    expect(() => addShaderToElement(doc, box, "plasma")).toThrow("There is no shader named plasma.");
  });

  it("writes the quick insert TSX", () => {
    expect(shaderTsx("simplex-noise")).toBe(
      '<plovik-shader data-name="Simplex noise" shader="simplex-noise" colors="#4449cf #ffd1e0 #f94446 #ffd36b #ffffff" speed={0.5} className="h-60 w-80" />',
    );
  });
});
