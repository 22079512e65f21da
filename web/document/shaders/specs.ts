// The shader kinds a `plovik-shader` element can draw, their parameters with labels,
// defaults and limits, and the rules that turn attribute text into parameter values.
// The inspector builds its controls from this table, the canvas and page runtime feed
// the values to the shader library.

import { splitTopLevel } from "../theme/css-values";

export type ShaderFit = "contain" | "cover" | "none";

interface ParamBase {
  name: string;
  label: string;
}

export interface NumberParam extends ParamBase {
  type: "number";
  default: number;
  min: number;
  max: number;
  step: number;
}
export interface ColourParam extends ParamBase {
  type: "colour";
  default: string;
}
export interface ColoursParam extends ParamBase {
  type: "colours";
  default: string[];
  max: number;
}
export interface ChoiceParam extends ParamBase {
  type: "choice";
  default: string;
  options: string[];
  /** The library's enumeration of the options. */
  enum: string;
}
export interface BooleanParam extends ParamBase {
  type: "boolean";
  default: boolean;
}
export interface ImageParam extends ParamBase {
  type: "image";
  default: string;
}

export type ShaderParam = NumberParam | ColourParam | ColoursParam | ChoiceParam | BooleanParam | ImageParam;
export type ShaderValue = number | string | string[] | boolean;

export interface ShaderKind {
  kind: string;
  label: string;
  /** The library's component name. */
  component: string;
  /** The library's export of the fragment shader. */
  fragment: string;
  speed: number;
  fit: ShaderFit;
  params: ShaderParam[];
  /** Parameter → uniform, where the uniform is not "u_" + the name. */
  uniforms?: Record<string, string>;
  /** Uniforms whose textures need mipmaps. */
  mipmaps?: string[];
}

const num = (name: string, label: string, dflt: number, min = 0, max = 1, step = 0.01): NumberParam =>
  ({ name, label, type: "number", default: dflt, min, max, step });
const colour = (name: string, label: string, dflt: string): ColourParam => ({ name, label, type: "colour", default: dflt });
const colours = (dflt: string[], max = 10): ColoursParam => ({ name: "colors", label: "Colours", type: "colours", default: dflt, max });
const choice = (name: string, label: string, dflt: string, options: string[], enumName: string): ChoiceParam =>
  ({ name, label, type: "choice", default: dflt, options, enum: enumName });
const bool = (name: string, label: string, dflt: boolean): BooleanParam => ({ name, label, type: "boolean", default: dflt });
const image = (): ImageParam => ({ name: "src", label: "Image", type: "image", default: "" });
const scale = (dflt = 1) => num("scale", "Scale", dflt, 0.01, 4);
const rotation = () => num("rotation", "Rotation", 0, 0, 360, 1);

export const SHADER_KINDS: readonly ShaderKind[] = [
  {
    kind: "mesh-gradient", label: "Mesh gradient", component: "MeshGradient", fragment: "meshGradientFragmentShader", speed: 1, fit: "contain",
    params: [
      colours(["#e0eaff", "#241d9a", "#f75092", "#9f50d3"]),
      num("distortion", "Distortion", 0.8), num("swirl", "Swirl", 0.1),
      num("grainMixer", "Grain mix", 0), num("grainOverlay", "Grain overlay", 0), scale(), rotation(),
    ],
  },
  {
    kind: "grain-gradient", label: "Grain gradient", component: "GrainGradient", fragment: "grainGradientFragmentShader", speed: 1, fit: "contain",
    params: [
      colour("colorBack", "Background", "#000000"),
      colours(["#7300ff", "#eba8ff", "#00bfff", "#2a00ff"], 7),
      num("softness", "Softness", 0.5), num("intensity", "Intensity", 0.5), num("noise", "Noise", 0.25),
      choice("shape", "Shape", "corners", ["wave", "dots", "truchet", "corners", "ripple", "blob", "sphere"], "GrainGradientShapes"),
      scale(), rotation(),
    ],
  },
  {
    kind: "dithering", label: "Dithering", component: "Dithering", fragment: "ditheringFragmentShader", speed: 1, fit: "none",
    params: [
      colour("colorBack", "Background", "#000000"), colour("colorFront", "Foreground", "#00b2ff"),
      choice("shape", "Shape", "sphere", ["simplex", "warp", "dots", "wave", "ripple", "swirl", "sphere"], "DitheringShapes"),
      choice("type", "Pattern", "4x4", ["random", "2x2", "4x4", "8x8"], "DitheringTypes"),
      num("size", "Pixel size", 2, 1, 20, 1), scale(0.6), rotation(),
    ],
    uniforms: { size: "u_pxSize" },
  },
  {
    kind: "halftone-dots", label: "Halftone dots", component: "HalftoneDots", fragment: "halftoneDotsFragmentShader", speed: 0, fit: "cover",
    params: [
      image(), colour("colorBack", "Background", "#f2f1e8"), colour("colorFront", "Foreground", "#2b2b2b"),
      num("size", "Size", 0.5), num("radius", "Radius", 1.25, 0, 2), num("contrast", "Contrast", 0.4),
      bool("originalColors", "Image colours", false), bool("inverted", "Inverted", false),
      num("grainMixer", "Grain mix", 0.2), num("grainOverlay", "Grain overlay", 0.2), num("grainSize", "Grain size", 0.5),
      choice("grid", "Grid", "hex", ["square", "hex"], "HalftoneDotsGrids"),
      choice("type", "Dots", "gooey", ["classic", "gooey", "holes", "soft"], "HalftoneDotsTypes"),
      scale(), rotation(),
    ],
  },
  {
    kind: "liquid-metal", label: "Liquid metal", component: "LiquidMetal", fragment: "liquidMetalFragmentShader", speed: 1, fit: "contain",
    params: [
      image(), colour("colorBack", "Background", "#aaaaac"), colour("colorTint", "Tint", "#ffffff"),
      choice("shape", "Shape", "diamond", ["none", "circle", "daisy", "diamond", "metaballs"], "LiquidMetalShapes"),
      num("distortion", "Distortion", 0.07), num("repetition", "Repetition", 2, 1, 10, 0.1),
      num("shiftRed", "Red shift", 0.3, -1, 1), num("shiftBlue", "Blue shift", 0.3, -1, 1),
      num("contour", "Contour", 0.4), num("softness", "Softness", 0.1), num("angle", "Angle", 70, 0, 360, 1),
      scale(0.6), rotation(),
    ],
    mipmaps: ["u_image"],
  },
  {
    kind: "simplex-noise", label: "Simplex noise", component: "SimplexNoise", fragment: "simplexNoiseFragmentShader", speed: 0.5, fit: "none",
    params: [
      colours(["#4449cf", "#ffd1e0", "#f94446", "#ffd36b", "#ffffff"]),
      num("stepsPerColor", "Steps per colour", 2, 1, 10, 1), num("softness", "Softness", 0), scale(0.6), rotation(),
    ],
  },
  {
    kind: "perlin-noise", label: "Perlin noise", component: "PerlinNoise", fragment: "perlinNoiseFragmentShader", speed: 0.5, fit: "none",
    params: [
      colour("colorBack", "Background", "#632ad5"), colour("colorFront", "Foreground", "#fccff7"),
      num("proportion", "Proportion", 0.35), num("softness", "Softness", 0.1),
      num("octaveCount", "Octaves", 1, 1, 8, 1), num("persistence", "Persistence", 1, 0.3, 1),
      num("lacunarity", "Lacunarity", 1.5, 1.5, 10, 0.1), scale(), rotation(),
    ],
  },
];

const BY_KIND = new Map(SHADER_KINDS.map((k) => [k.kind, k]));

/** The kind record of a name; none for a name not in the table. */
export function shaderKind(name: string | null | undefined): ShaderKind | undefined {
  return name == null ? undefined : BY_KIND.get(name);
}

/** Every kind's parameter names in lower case, each once, after the element's own attributes. */
export const SHADER_OBSERVED_ATTRIBUTES: readonly string[] = [
  ...new Set(["shader", "speed", "frame", ...SHADER_KINDS.flatMap((k) => k.params.map((p) => p.name.toLowerCase()))]),
];

/** Splits a colour list at commas and white space outside parentheses. */
export function splitColours(text: string): string[] {
  return splitTopLevel(text, ",").flatMap((part) => splitTopLevel(part.trim(), " ")).map((s) => s.trim()).filter(Boolean);
}

/** The value a parameter takes from its attribute text (absent: the default). */
export function paramValue(param: ShaderParam, text: string | null | undefined): ShaderValue {
  if (text == null) return param.default;
  switch (param.type) {
    case "number": {
      if (text.trim() === "") return param.default;
      const n = Number(text);
      return Number.isFinite(n) ? n : param.default;
    }
    case "colours": {
      const list = splitColours(text).slice(0, param.max);
      return list.length ? list : param.default;
    }
    case "boolean":
      return text !== "false";
    case "choice":
      return param.options.includes(text) ? text : param.default;
    default:
      return text;
  }
}

/** Reads attributes by name without regard to case, as HTML does. */
export type AttributeReader = (name: string) => string | null | undefined;

/** The parameter values of a kind, read through the attribute reader. */
export function shaderValues(kind: ShaderKind, read: AttributeReader): Record<string, ShaderValue> {
  return Object.fromEntries(kind.params.map((p) => [p.name, paramValue(p, read(p.name))]));
}

/** The speed attribute when it is a finite number, else the kind's speed. */
export function shaderSpeed(kind: ShaderKind, text: string | null | undefined): number {
  if (text == null || text.trim() === "") return kind.speed;
  const n = Number(text);
  return Number.isFinite(n) ? n : kind.speed;
}

/** A list of colours written back as attribute text. */
export function coloursText(list: readonly string[]): string {
  return list.join(" ");
}
