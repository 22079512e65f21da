// The one place the move and resize gestures ask how a dragged box snaps.

export { snapTargets as snapTargetsOf, type TargetLayer, type TargetScene, type SnapKeys } from "./snapping";
import { snapMove, snapResize, type SnapKeys } from "./snapping";
import type { Rect } from "../canvas/viewport";
import type { HandleName } from "../canvas/view/geometry";

export const moveSnap = (keys: SnapKeys, dx: number, dy: number, start: Rect, targets: readonly Rect[], scale: number) =>
  snapMove(keys, dx, dy, start, targets, scale);

export const resizeSnap = (keys: SnapKeys, box: Rect, handle: HandleName, targets: readonly Rect[], scale: number) =>
  snapResize(keys, box, handle, targets, scale);
