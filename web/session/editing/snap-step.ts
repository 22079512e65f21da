// The one place the move and resize gestures ask how a dragged box snaps.

import type { Rect } from "../canvas/viewport";
import type { Gap, Guide } from "../canvas/ui-store";
import type { HandleName } from "../canvas/view/geometry";

export type SnapKeys = Pick<MouseEvent, "shiftKey" | "metaKey" | "ctrlKey" | "altKey">;
export interface Marks {
  guides: Guide[];
  gaps: Gap[];
}
export interface TargetLayer {
  id: string;
  box: Rect;
}
export type TargetScene =
  | { kind: "item"; items: readonly TargetLayer[]; dragged: readonly string[] }
  | { kind: "layer"; siblings: readonly TargetLayer[]; dragged: readonly string[]; parent: TargetLayer; item: TargetLayer | null };

export function moveSnap(keys: SnapKeys, dx: number, dy: number, _start: Rect, _targets: readonly Rect[], _scale: number): { delta: { x: number; y: number }; marks: Marks } {
  if (keys.shiftKey) {
    if (Math.abs(dx) >= Math.abs(dy)) dy = 0;
    else dx = 0;
  }
  return { delta: { x: dx, y: dy }, marks: { guides: [], gaps: [] } };
}

export function resizeSnap(_keys: SnapKeys, box: Rect, _handle: HandleName, _targets: readonly Rect[], _scale: number): { box: Rect; marks: Marks } {
  return { box, marks: { guides: [], gaps: [] } };
}

export function snapTargetsOf(scene: TargetScene): Rect[] {
  const dragged = new Set(scene.dragged);
  if (scene.kind === "item") return scene.items.filter((t) => !dragged.has(t.id)).map((t) => t.box);
  return [...scene.siblings.filter((t) => !dragged.has(t.id)).map((t) => t.box), scene.parent.box];
}
