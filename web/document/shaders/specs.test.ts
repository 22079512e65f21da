import * as library from "@paper-design/shaders";
import { describe, expect, it } from "vitest";
import { coloursText, paramValue, SHADER_KINDS, SHADER_OBSERVED_ATTRIBUTES, shaderKind, shaderSpeed, shaderValues } from "./specs";

function valueOf(kind: string, param: string, text: string | null) {
  const spec = shaderKind(kind)!;
  return paramValue(spec.params.find((p) => p.name === param)!, text);
}

describe("shader attribute text", () => {
  const nine = "#000 #111 #222 #333 #444 #555 #666 #777 #888";
  it.each([
    ["mesh-gradient", "colors", "#fff, rgb(0 0 0) #000", ["#fff", "rgb(0 0 0)", "#000"]],
    ["mesh-gradient", "colors", "rgb(1, 2, 3),hsl(0 0% 0%)", ["rgb(1, 2, 3)", "hsl(0 0% 0%)"]],
    ["grain-gradient", "colors", nine, nine.split(" ").slice(0, 7)],
    ["mesh-gradient", "colors", " , ", ["#e0eaff", "#241d9a", "#f75092", "#9f50d3"]],
    ["dithering", "size", "abc", 2],
    ["dithering", "size", "  ", 2],
    ["dithering", "size", "Infinity", 2],
    ["dithering", "size", "7", 7],
    ["dithering", "size", null, 2],
    ["halftone-dots", "inverted", "0", true],
    ["halftone-dots", "inverted", "false", false],
    ["halftone-dots", "inverted", "", true],
    ["liquid-metal", "shape", "star", "diamond"],
    ["liquid-metal", "shape", "daisy", "daisy"],
    ["liquid-metal", "colorTint", "not a colour", "not a colour"],
    ["halftone-dots", "src", null, ""],
  ])("%s %s %j", (kind, param, text, expected) => {
    expect(valueOf(kind, param, text)).toEqual(expected);
  });

  it("reads a speed only when it is a finite number", () => {
    const mesh = shaderKind("mesh-gradient")!;
    expect([null, "", "fast", "NaN", "0", "2.5"].map((t) => shaderSpeed(mesh, t))).toEqual([1, 1, 1, 1, 0, 2.5]);
  });

  it("reads every parameter through the reader and writes colour lists back", () => {
    const values = shaderValues(shaderKind("perlin-noise")!, (n) => ({ octaveCount: "3", colorBack: "red" })[n]);
    expect(values).toMatchObject({ octaveCount: 3, colorBack: "red", colorFront: "#fccff7", lacunarity: 1.5 });
    expect(coloursText(["#fff", "rgb(0 0 0)"])).toBe("#fff rgb(0 0 0)");
  });

  it("knows no kind outside the table", () => {
    expect(shaderKind("star")).toBeUndefined();
    expect(shaderKind(null)).toBeUndefined();
  });
});

describe("shader kinds against the library", () => {
  const lib = library as unknown as Record<string, unknown>;
  it.each(SHADER_KINDS.map((k) => [k.kind, k] as const))("%s names what the library has", (_, kind) => {
    const source = lib[kind.fragment];
    expect(typeof source).toBe("string");
    for (const p of kind.params) {
      if (p.type === "choice") expect(Object.keys(lib[p.enum] as object).sort()).toEqual([...p.options].sort());
      if (p.type === "image" || p.name === "scale" || p.name === "rotation") continue;
      const uniform = kind.uniforms?.[p.name] ?? `u_${p.name}`;
      expect(source as string).toMatch(new RegExp(`uniform \\w+ ${uniform}\\b`));
      if (p.type === "colours") expect(source as string).toMatch(new RegExp(`uniform \\w+ ${uniform}Count\\b`));
      if (p.type === "number") expect(p.default).toBeGreaterThanOrEqual(p.min);
      if (p.type === "number") expect(p.default).toBeLessThanOrEqual(p.max);
    }
    for (const m of kind.mipmaps ?? []) expect(source as string).toMatch(new RegExp(`uniform sampler2D ${m}\\b`));
  });

  it("observes each lower-cased parameter name once", () => {
    expect(new Set(SHADER_OBSERVED_ATTRIBUTES).size).toBe(SHADER_OBSERVED_ATTRIBUTES.length);
    expect(SHADER_OBSERVED_ATTRIBUTES).toEqual(expect.arrayContaining(["shader", "speed", "frame", "colorback", "stepspercolor", "src"]));
  });
});
