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
