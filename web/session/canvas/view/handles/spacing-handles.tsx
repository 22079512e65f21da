// The padding and gap handles of the one selected flex frame, with the pink hatching of
// the hovered or dragged kind and the value badge below the handle.

import { useState, type CSSProperties, type PointerEvent } from "react";
import { useStore } from "zustand";
import type { TabContext } from "../../../design/context";
import type { Rect } from "../../viewport";
import {
  HANDLE_LENGTH, HANDLE_THICKNESS, handleCursorOf, spacingHandles, startSpacingDrag, type SpacingGeometry, type SpacingHandle,
} from "./spacing";

const PINK = "rgba(255, 0, 140, 0.9)";
const HATCH = "repeating-linear-gradient(45deg, rgba(255, 0, 140, 0.35) 0 1px, transparent 1px 5px)";

const kindOf = (h: SpacingHandle) => h.target.kind;

function Hatch({ box, kind }: { box: Rect; kind: string }) {
  return <div data-overlay={`spacing-${kind}`} style={{ position: "absolute", left: box.x, top: box.y, width: box.width, height: box.height, background: HATCH, pointerEvents: "none" }} />;
}

export function SpacingHandles({ context, geometry }: { context: TabContext; geometry: SpacingGeometry | null }) {
  const { ui } = context;
  const drag = useStore(ui, (s) => s.spacingDrag);
  const [hovered, setHovered] = useState<string | null>(null);
  if (!geometry) return null;
  const handles = spacingHandles(geometry);
  const draggedKey = drag ? (drag.target === "gap" ? handles.find((h) => h.target.kind === "gap")?.key : drag.target) : null;
  const activeKey = draggedKey ?? hovered;
  const active = handles.find((h) => h.key === activeKey) ?? null;
  const press = (h: SpacingHandle) => (e: PointerEvent) => {
    if (e.button !== 0) return;
    e.stopPropagation();
    startSpacingDrag(context, e.nativeEvent, geometry.id, h.target, geometry.axis, h.value);
  };
  const hatched = active
    ? kindOf(active) === "gap" ? geometry.gaps : geometry.padding.filter((p) => p.value > 0).map((p) => p.box)
    : [];
  const badgeValue = active ? (drag ? drag.value : Math.round(active.value * 10) / 10) : null;
  return (
    <>
      {hatched.map((box, i) => <Hatch key={i} box={box} kind={active ? kindOf(active) : ""} />)}
      {handles.map((h) => {
        const width = h.along === "x" ? HANDLE_LENGTH : HANDLE_THICKNESS;
        const height = h.along === "x" ? HANDLE_THICKNESS : HANDLE_LENGTH;
        const style: CSSProperties = {
          position: "absolute", left: h.centre.x - width / 2, top: h.centre.y - height / 2, width, height, borderRadius: 2,
          background: PINK, border: "1px solid #fff", boxSizing: "border-box", cursor: handleCursorOf(h.target, geometry.axis), pointerEvents: "auto",
        };
        return (
          <div
            key={h.key}
            data-spacing-handle={h.key}
            style={style}
            onPointerDown={press(h)}
            onPointerEnter={() => setHovered(h.key)}
            onPointerLeave={() => setHovered((k) => (k === h.key ? null : k))}
          />
        );
      })}
      {active && badgeValue !== null ? (
        <div
          data-overlay="spacing-badge"
          style={{
            position: "absolute", left: active.centre.x, top: active.centre.y + HANDLE_LENGTH / 2 + 4, transform: "translateX(-50%)",
            padding: "1px 4px", borderRadius: 3, background: PINK, color: "#fff", font: "500 10px/14px Inter, system-ui, sans-serif",
            whiteSpace: "nowrap", pointerEvents: "none",
          }}
        >
          {badgeValue}
        </div>
      ) : null}
    </>
  );
}
