// The gradient line, its angle handle and one round handle per stop over the one selected
// layer while its gradient fill's editor is open.

import type { PointerEvent } from "react";
import { useStore } from "zustand";
import type { TabContext } from "../../../design/context";
import type { Rect } from "../../viewport";
import { angleHandleAt, gradientLine, gradientOf, pointOnLine, startGradientDrag, type GradientHandleTarget } from "./gradient";

const CHECKER = "repeating-conic-gradient(#808080 0% 25%, #bfbfbf 0% 50%) 0 0 / 8px 8px";
const ROUND = 14;

export function GradientHandles({ context, box }: { context: TabContext; box: Rect | null }) {
  const { ui } = context;
  const edit = useStore(ui, (s) => (s.selection.length === 1 && s.gradientEdit?.id === s.selection[0] ? s.gradientEdit : null));
  const g = edit ? gradientOf(edit.fill) : null;
  if (!edit || !g || !box) return null;
  const line = gradientLine(g, box);
  const press = (target: GradientHandleTarget) => (e: PointerEvent) => {
    if (e.button !== 0) return;
    e.stopPropagation();
    startGradientDrag(context, e.nativeEvent, target, box);
  };
  const angle = g.type !== "radial" ? angleHandleAt(line) : null;
  const round = (x: number, y: number) => ({ position: "absolute" as const, left: x - ROUND / 2, top: y - ROUND / 2, width: ROUND, height: ROUND, borderRadius: "50%", pointerEvents: "auto" as const });
  return (
    <>
      <svg data-overlay="gradient-line" style={{ position: "absolute", inset: 0, width: "100%", height: "100%", overflow: "visible", pointerEvents: "none" }}>
        <line x1={line.start.x} y1={line.start.y} x2={line.end.x} y2={line.end.y} stroke="#fff" strokeWidth={3} />
        <line x1={line.start.x} y1={line.start.y} x2={line.end.x} y2={line.end.y} stroke="#1e1e1e" strokeWidth={1} />
      </svg>
      {angle ? (
        <div data-gradient-handle="angle" onPointerDown={press({ kind: "angle" })}
          style={{ ...round(angle.x, angle.y), width: 10, height: 10, left: angle.x - 5, top: angle.y - 5, background: "#fff", border: "1px solid #1e1e1e", boxSizing: "border-box", cursor: "grab" }} />
      ) : null}
      {g.stops.map((stop, i) => {
        const p = pointOnLine(line, stop.at);
        return (
          <div key={i} data-gradient-handle={`stop-${i}`} onPointerDown={press({ kind: "stop", index: i })}
            style={{ ...round(p.x, p.y), background: CHECKER, border: "2px solid #fff", boxShadow: "0 0 0 1px #1e1e1e", boxSizing: "border-box", overflow: "hidden", cursor: "grab" }}>
            <div style={{ width: "100%", height: "100%", background: stop.colour }} />
          </div>
        );
      })}
    </>
  );
}
