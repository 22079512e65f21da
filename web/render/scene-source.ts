// Writing a node back to the file it was read from: the file's own fields stay unless an edited
// scene field feeds them.

import type { SceneNode } from "./scene-types";

const TEXT_SET = ["textData", "derivedTextData", "textUserLayoutVersion", "textExplicitLayoutVersion"];
const STROKE_SHAPE = ["strokeGeometry", "vectorData"];
const BORDERS = ["borderTopWeight", "borderRightWeight", "borderBottomWeight", "borderLeftWeight"];
const CORNERS: Array<[string, string]> = [
  ["topLeftRadius", "rectangleTopLeftCornerRadius"], ["topRightRadius", "rectangleTopRightCornerRadius"],
  ["bottomRightRadius", "rectangleBottomRightCornerRadius"], ["bottomLeftRadius", "rectangleBottomLeftCornerRadius"],
];

/** Scene field → the raw fields of the source file it feeds. */
export const RAW_FIELDS_FED_BY: Readonly<Record<string, readonly string[]>> = {
  fillStyleId: ["styleIdForFill"],
  strokeStyleId: ["styleIdForStrokeFill"],
  textStyleId: ["styleIdForText"],
  effectStyleId: ["styleIdForEffect"],
  gridStyleId: ["styleIdForGrid"],
  fills: ["fillPaints", "backgroundPaints", "backgroundColor"],
  strokes: ["strokePaints"],
  effects: ["effects"],
  layoutGrids: ["layoutGrids"],
  guides: ["guides"],
  exportSettings: ["exportSettings"],
  cornerRadius: ["cornerRadius"],
  independentCorners: ["rectangleCornerRadiiIndependent"],
  cornerSmoothing: ["cornerSmoothing"],
  ...Object.fromEntries(CORNERS.map(([scene, raw]) => [scene, [raw, "rectangleCornerRadiiIndependent"]])),
  ...Object.fromEntries(BORDERS.map((b) => [b, [b, ...STROKE_SHAPE]])),
  strokeWeight: ["strokeWeight", ...STROKE_SHAPE],
  strokeJoin: ["strokeJoin", ...STROKE_SHAPE],
  strokeMiterLimit: ["miterLimit", ...STROKE_SHAPE],
  independentStrokeWeights: ["borderStrokeWeightsIndependent", ...BORDERS, ...STROKE_SHAPE],
  strokeCap: STROKE_SHAPE,
  dashPattern: STROKE_SHAPE,
  text: TEXT_SET,
  styleRuns: TEXT_SET,
  ...Object.fromEntries(
    ["fontSize", "lineHeight", "textAutoResize", "textDecorationStyle", "textDecorationThickness", "textUnderlineOffset", "leadingTrim", "maxLines", "fontVariations"]
      .map((f) => [f, [f, ...TEXT_SET]]),
  ),
  fontFamily: ["fontName", "fontVersion", ...TEXT_SET],
  fontWeight: ["semanticWeight", ...TEXT_SET],
  italic: ["semanticItalic", ...TEXT_SET],
  letterSpacing: ["letterSpacing", "textTracking", ...TEXT_SET],
  textDecorationFills: ["textDecorationFillPaints", ...TEXT_SET],
  fontFeatures: ["fontVariantCommonLigatures", "fontVariantContextualLigatures", "toggledOnOTFeatures", "toggledOffOTFeatures", ...TEXT_SET],
  minWidth: ["minSize"],
  minHeight: ["minSize"],
  maxWidth: ["maxSize"],
  maxHeight: ["maxSize"],
  vectorNetwork: ["vectorData", "fillGeometry", "strokeGeometry"],
  fillGeometry: ["fillGeometry", "vectorData"],
  strokeGeometry: ["strokeGeometry", "vectorData"],
  isMask: ["mask"],
  maskType: ["maskType"],
  maskIsOutline: ["maskIsOutline"],
  componentPropertyDefinitions: ["componentPropDefs"],
  componentPropertyReferences: ["componentPropRefs"],
  componentPropertyAssignments: ["componentPropAssignments"],
  variantPropSpecs: ["variantPropSpecs"],
};

const SIZE_FIELDS = ["width", "height"];
const TRANSFORM_FIELDS = ["x", "y", "rotation", "flipX", "flipY"];

/** The node's raw source fields that may be written back as they are, with the size and transform when unedited. */
export function keptRawFields(node: SceneNode): { fields: Record<string, unknown>; rawSize?: unknown; rawTransform?: unknown } {
  const edited = new Set(node.source?.editedFields ?? []);
  const dropped = new Set<string>();
  for (const f of edited) for (const raw of RAW_FIELDS_FED_BY[f] ?? []) dropped.add(raw);
  const fig = node.source?.fig;
  const fields = Object.fromEntries(Object.entries(fig?.rawNodeFields ?? {}).filter(([k]) => !dropped.has(k)));
  return {
    fields,
    rawSize: SIZE_FIELDS.some((f) => edited.has(f)) ? undefined : fig?.rawSize,
    rawTransform: TRANSFORM_FIELDS.some((f) => edited.has(f)) ? undefined : fig?.rawTransform,
  };
}
