// The handles the canvas view draws over the selection: spacing, gradient and path handles.
export { PathOverlay } from "./path-overlay";
export { SpacingHandles } from "./spacing-handles";
export { spacingGeometry, startSpacingDrag, type SpacingGeometry } from "./spacing";
export { GradientHandles } from "./gradient-handles";
export { gradientLine, pointOnLine, percentOnLine, angleAt } from "./gradient";
