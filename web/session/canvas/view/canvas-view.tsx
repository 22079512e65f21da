// The canvas of a design tab's editor: the surface's frame, and over it the input
// layer that takes the pointer in design mode and draws everything that is not the
// design itself.

import { useEffect, useLayoutEffect, useMemo, useRef, type CSSProperties, type DragEvent as ReactDragEvent } from "react";
import { useStore } from "zustand";
import type { TabContext } from "../../design/context";
import { CANVAS_INPUT_EVENTS, createGestureHandler, type CanvasInputEvent } from "../gestures";
import { inputCursor } from "./geometry";
import { CanvasOverlays } from "./overlays";
import { canvasPointerTools } from "./pointer-tools";
import { noteMountedCanvas } from "./probe";
import { viewPreferences, type ViewPreferencesStore } from "./preferences";
import { createOverlayTracker, type OverlayTracker } from "./tracker";

export const CANVAS_LABEL = "Canvas";

export interface CanvasViewProps {
  context: TabContext;
}

const VIEW_STYLE: CSSProperties = { position: "relative", width: "100%", height: "100%", overflow: "hidden", minWidth: 0, minHeight: 0 };
const HOST_STYLE: CSSProperties = { position: "absolute", inset: 0 };

/**
 * The layer over the frame: every pointer event of design mode lands here. Presses, hover, picking, drops and the
 * context menu belong to the editing tools, which attach them when they are there.
 */
function InputLayer({ context, tracker, preferences }: { context: TabContext; tracker: OverlayTracker; preferences: ViewPreferencesStore }) {
  const { ui } = context;
  const cursor = useStore(ui, inputCursor);
  const editing = useStore(ui, (s) => s.editingText !== null);
  const tools = () => canvasPointerTools(ui);
  const onDragOver = (e: ReactDragEvent) => {
    if (!tools().acceptsDrop?.(e.nativeEvent)) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = "copy";
  };
  return (
    <div
      data-canvas-input=""
      onPointerDown={(e) => tools().press?.(e.nativeEvent)}
      onPointerMove={(e) => tools().hover?.(e.nativeEvent)}
      onPointerLeave={(e) => tools().leave?.(e.nativeEvent)}
      onDoubleClick={(e) => tools().doubleClick?.(e.nativeEvent)}
      onContextMenu={(e) => tools().contextMenu?.(e.nativeEvent)}
      onDragEnter={onDragOver}
      onDragOver={onDragOver}
      onDrop={(e) => {
        const drop = tools().drop;
        if (!drop || !tools().acceptsDrop?.(e.nativeEvent)) return;
        // Taken here, so the window's own drop (opening files as designs) must not see it too.
        e.preventDefault();
        e.stopPropagation();
        drop(e.nativeEvent);
      }}
      style={{
        position: "absolute", inset: 0, overflow: "hidden", userSelect: "none", WebkitUserSelect: "none", cursor,
        pointerEvents: editing ? "none" : "auto",
      }}
    >
      <CanvasOverlays context={context} tracker={tracker} preferences={preferences} />
    </div>
  );
}

export function CanvasView({ context }: CanvasViewProps) {
  const { ui, surface } = context;
  const covered = useStore(surface.covered);
  const preview = useStore(ui, (s) => s.mode === "preview");
  const viewRef = useRef<HTMLDivElement>(null);
  const hostRef = useRef<HTMLDivElement>(null);
  const preferences = viewPreferences();
  const tracker = useMemo(() => createOverlayTracker(surface, context.session, ui, preferences), [surface, context.session, ui, preferences]);

  useLayoutEffect(() => {
    const view = viewRef.current;
    const host = hostRef.current;
    if (!view || !host) return;
    surface.mount(host);
    const handler = createGestureHandler({ ui, clientToHost: (x, y) => surface.clientToHost(x, y) });
    surface.setFrameInput((event, offset) => handler.handle(event, offset));
    const listen = (e: Event) => handler.handle(e as unknown as CanvasInputEvent);
    for (const name of CANVAS_INPUT_EVENTS) view.addEventListener(name, listen, { passive: false });
    const stopTracking = tracker.start();
    return () => {
      stopTracking();
      for (const name of CANVAS_INPUT_EVENTS) view.removeEventListener(name, listen);
      handler.dispose();
      surface.setFrameInput(null);
      surface.unmount();
    };
  }, [ui, surface, tracker]);

  useEffect(() => noteMountedCanvas(context), [context]);

  return (
    <div ref={viewRef} role="region" aria-label={CANVAS_LABEL} style={{ ...VIEW_STYLE, visibility: covered ? "hidden" : "visible" }}>
      <div ref={hostRef} data-canvas-host="" style={HOST_STYLE} />
      {preview ? null : <InputLayer context={context} tracker={tracker} preferences={preferences} />}
    </div>
  );
}
