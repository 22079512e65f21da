// What the vector geometry offers the drawing tools, the path editor, the vector sections and the shape operations.
export {
  parsePath, printPath, mapPoints, translatePath, pathBounds, segmentCubic, segmentCount, isStraight, cubicPoint,
  formatNumber,
  type Anchor, type AnchorRef, type Cubic, type Path, type Point, type Rect, type Subpath,
} from "./path";
export {
  IDENTITY, multiply, invert, determinant, applyToPoint, translation, scaling, rotation, isIdentity, isAxisAligned,
  parseTransform, printTransform, conjugate,
  type Matrix,
} from "./matrix";
export {
  SHAPE_TAGS, GEOMETRY_ATTRS, shapeToPathData, applyMatrixToShape, shapeAsTransformedPath, changedAttrs, literalAttrs,
  parsePoints,
  type AttrChange, type ShapeAttrs,
} from "./shapes";
export {
  PRESENTATION_DEFAULTS, PRESENTATION_NAMES, resolvedPresentation, numericValue,
  type PresentationName, type ResolvedValue,
} from "./presentation";
export {
  svgMapping, svgMappingOf, parseViewBox, localToHostMatrix, localToSvgMatrix, svgChainOf, transformOf,
  type SvgMappingInput, type ViewBox,
} from "./mapping";
export {
  flattenTransform, flattenOps, pushDownGroup, DEFINITION_TAGS, FLATTEN_TRANSFORM_LABEL, NOTHING_TO_FLATTEN,
} from "./flatten";
// The path arithmetic and the shape operations pull in paper.js, so they are imported from "./boolean" and
// "./operations" where they are used, on first use; only their types come through here.
export type { BooleanOperand, BooleanOperation, FillRule, StrokeParams, LineCap, LineJoin } from "./boolean";
export type { Operand } from "./operations";
export { COMBINE_LABELS, OUTLINE_STROKE_LABEL, type CombineOperation } from "./labels";
export { placeVector, replaceByVector, wholeBounds, type Paint, type PlacedVector, type VectorContainer, type VectorSpec } from "./place";
export { installShapeOperations, SHAPE_COMMANDS } from "./commands";
