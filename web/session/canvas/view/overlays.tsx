// The overlays of the input layer: outlines, handles, the size badge, frame labels,
// drafts, guides, measurements and grids, all in host pixels. Only handles, labels and
// their buttons take the pointer; everything else lets it through to the input layer.

import { memo, useLayoutEffect, useRef, useState, type CSSProperties, type KeyboardEvent, type PointerEvent } from "react";
import { MoveHorizontal, MoveVertical } from "lucide-react";
import { useStore } from "zustand";
import type { StoreApi } from "zustand/vanilla";
import type { TabContext } from "../../design/context";
import { createLogger } from "../../../shell/log";
import { selectLayers, setHover, type Line, type UiState } from "../ui-store";
import type { Rect, Viewport } from "../viewport";
import {
  CAP_SIZE, HANDLE_SIZE, LABEL_HEIGHT, RENAME_MIN_WIDTH, TEXT_RESIZE_LABELS, columnBands, distanceLines, dotGridOpacity,
  frameComponentName, handlesShown, labelBox, patternOffset, pixelGridShown, resizeHandles, sizeBadgeAnchor, sizeBadgeText,
  squareGridStep, storiesButtonShown, type HandleName, type LabelGeometry, type MeasureLine, type Strip, type TextResize,
} from "./geometry";
import type { GridOverlay, OverlayGeometry, OverlayTracker } from "./tracker";
import type { ViewPreferencesStore } from "./preferences";
import { canvasPointerTools } from "./pointer-tools";
import { GradientHandles, PathOverlay, SpacingHandles } from "./handles";
import { GestureMarks } from "./gesture-marks";

const log = createLogger("CanvasView");

export const FRAME_NAME_LABEL = "Frame name";
export const RENAME_LABEL = "Rename";
export const STORIES_TEXT = "Stories";
export const openStoriesLabel = (name: string) => `Open the stories of ${name}`;

// The editor's theme colours, with the values of the dark theme when a page does not define them.
const PRIMARY = "var(--canvas-primary, #0d99ff)";
const COMPONENT = "var(--canvas-component, #9747ff)";
const ERROR = "var(--canvas-error, #f24822)";
const PADDING = "rgba(52, 199, 89, 0.35)";
const MARGIN = "rgba(255, 149, 0, 0.35)";

const FILL: CSSProperties = { position: "absolute", inset: 0, pointerEvents: "none" };
const at = (box: Rect): CSSProperties => ({ position: "absolute", left: box.x, top: box.y, width: box.width, height: box.height, pointerEvents: "none" });
const BADGE_STYLE: CSSProperties = {
  position: "absolute", transform: "translateX(-50%)", display: "flex", alignItems: "center", gap: 3, padding: "1px 4px",
  borderRadius: 3, background: PRIMARY, color: "#fff", font: "500 10px/14px Inter, system-ui, sans-serif", whiteSpace: "nowrap", pointerEvents: "none",
};

// ---------------------------------------------------------------------------
// Grids

function PixelGrid({ viewport }: { viewport: Viewport }) {
  const s = viewport.scale;
  const line = "rgba(128, 128, 128, 0.25)";
  return (
    <div
      data-overlay="pixel-grid"
      style={{
        ...FILL,
        backgroundImage: `linear-gradient(to right, ${line} 1px, transparent 1px), linear-gradient(to bottom, ${line} 1px, transparent 1px)`,
        backgroundSize: `${s}px ${s}px`,
        backgroundPosition: `${patternOffset(viewport.x, s)}px ${patternOffset(viewport.y, s)}px`,
      }}
    />
  );
}

function DotGrid({ viewport, opacity }: { viewport: Viewport; opacity: number }) {
  const s = viewport.scale;
  const size = `${s}px ${s}px`;
  const position = `${patternOffset(viewport.x, s)}px ${patternOffset(viewport.y, s)}px`;
  // One pixel wide columns, masked by one pixel high rows: a 1 × 1 dot at each cell's corner.
  const rows = "linear-gradient(to bottom, #000 1px, transparent 1px)";
  return (
    <div
      data-overlay="dot-grid"
      style={{
        ...FILL,
        opacity,
        backgroundImage: "linear-gradient(to right, rgba(128, 128, 128, 0.8) 1px, transparent 1px)",
        backgroundSize: size,
        backgroundPosition: position,
        maskImage: rows,
        WebkitMaskImage: rows,
        maskSize: size,
        WebkitMaskSize: size,
        maskPosition: position,
        WebkitMaskPosition: position,
      }}
    />
  );
}

function LayoutGridOverlay({ grid, scale }: { grid: GridOverlay; scale: number }) {
  const g = grid.grid;
  let inside = null;
  if (g.kind === "columns") {
    inside = columnBands(g, grid.box.width / scale, scale).map((band, i) => (
      <div key={i} style={{ position: "absolute", top: 0, bottom: 0, left: band.x, width: band.width, background: "rgba(255, 59, 48, 0.1)" }} />
    ));
  } else {
    const step = squareGridStep(g.size, scale);
    if (step !== null) {
      const line = "rgba(255, 59, 48, 0.18)";
      inside = (
        <div
          style={{
            ...FILL,
            backgroundImage: `linear-gradient(to right, ${line} 1px, transparent 1px), linear-gradient(to bottom, ${line} 1px, transparent 1px)`,
            backgroundSize: `${step}px ${step}px`,
          }}
        />
      );
    }
  }
  return (
    <div data-overlay="layout-grid" data-frame={grid.id} style={{ ...at(grid.box), overflow: "hidden" }}>
      {inside}
    </div>
  );
}

// ---------------------------------------------------------------------------
// Outlines, handles and the badge

function StripView({ strip }: { strip: Strip }) {
  return (
    <div
      data-overlay={`${strip.kind}-strip`}
      style={{
        ...at(strip.box), background: strip.kind === "padding" ? PADDING : MARGIN, display: "flex", alignItems: "center", justifyContent: "center",
        color: "#111", font: "500 9px/1 Inter, system-ui, sans-serif", overflow: "hidden",
      }}
    >
      {strip.label}
    </div>
  );
}

function Outline({ box, colour, kind, faint, dashed }: { box: Rect; colour: string; kind: string; faint?: boolean; dashed?: boolean }) {
  return (
    <div
      data-overlay={kind}
      style={{ ...at(box), outline: `1px ${dashed ? "dashed" : "solid"} ${colour}`, outlineOffset: -0.5, opacity: faint ? 0.5 : 1 }}
    />
  );
}

function ResizeHandles({ context, id, box }: { context: TabContext; id: string; box: Rect }) {
  const press = (name: HandleName) => (e: PointerEvent) => {
    const start = canvasPointerTools(context.ui).startResize;
    if (e.button !== 0 || !start) return;
    e.stopPropagation();
    e.preventDefault();
    start(id, name, e.nativeEvent);
  };
  const twice = (name: HandleName) => () => canvasPointerTools(context.ui).resizeText?.(id, name);
  return (
    <>
      {resizeHandles(box).map((h) => (
        <div
          key={h.name}
          data-handle={h.name}
          onPointerDown={press(h.name)}
          onDoubleClick={twice(h.name)}
          style={{
            position: "absolute", left: h.x - HANDLE_SIZE / 2, top: h.y - HANDLE_SIZE / 2, width: HANDLE_SIZE, height: HANDLE_SIZE,
            boxSizing: "border-box", background: "#fff", border: `1px solid ${PRIMARY}`, cursor: h.cursor, pointerEvents: "auto",
          }}
        />
      ))}
    </>
  );
}

export function SizeBadge({ box, scale, textResize }: { box: Rect; scale: number; textResize?: TextResize | null }) {
  const anchor = sizeBadgeAnchor(box);
  const label = textResize ? TEXT_RESIZE_LABELS[textResize] : undefined;
  const Icon = textResize === "auto-width" ? MoveHorizontal : MoveVertical;
  return (
    <div data-overlay="size-badge" style={{ ...BADGE_STYLE, left: anchor.x, top: anchor.y }}>
      <span>{sizeBadgeText(box, scale)}</span>
      {label ? <Icon role="img" aria-label={label} size={10} strokeWidth={2.5} /> : null}
    </div>
  );
}

// ---------------------------------------------------------------------------
// Frame labels

function renameFrame(context: TabContext, component: string, text: string): void {
  const to = frameComponentName(text);
  const doc = context.session.store.document();
  if (to === component || doc.components.has(to) || !doc.components.has(component)) return;
  try {
    context.session.history.apply({ label: RENAME_LABEL, origin: "user", ops: [{ op: "rename", from: component, to }] });
  } catch (error) {
    log.warn("Could not rename the frame:", error);
  }
}

function RenameInput({ label, onDone }: { label: LabelGeometry; onDone: (text: string | null) => void }) {
  const ref = useRef<HTMLInputElement>(null);
  const cancelled = useRef(false);
  useLayoutEffect(() => {
    ref.current?.focus();
    ref.current?.select();
  }, []);
  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    e.stopPropagation();
    if (e.key === "Enter") ref.current?.blur();
    else if (e.key === "Escape") {
      cancelled.current = true;
      ref.current?.blur();
    }
  };
  return (
    <input
      ref={ref}
      aria-label={FRAME_NAME_LABEL}
      defaultValue={label.name}
      onKeyDown={onKeyDown}
      onPointerDown={(e) => e.stopPropagation()}
      onBlur={(e) => onDone(cancelled.current ? null : e.currentTarget.value)}
      style={{
        position: "absolute", left: 0, top: -1, height: LABEL_HEIGHT + 2, width: Math.max(RENAME_MIN_WIDTH, label.box.width),
        boxSizing: "border-box", padding: "0 3px", border: `1px solid ${PRIMARY}`, borderRadius: 2, background: "#1e1e1e", color: "#fff",
        font: "500 11px/1 Inter, system-ui, sans-serif", outline: "none", pointerEvents: "auto",
      }}
    />
  );
}

function FrameLabel({ context, label, selected, hovered, readOnly }: {
  context: TabContext; label: LabelGeometry; selected: boolean; hovered: boolean; readOnly: boolean;
}) {
  const [renaming, setRenaming] = useState(false);
  const box = labelBox(label.box);
  if (!box) return null;
  const { ui } = context;
  const colour = label.component ? COMPONENT : PRIMARY;
  const onPointerDown = (e: PointerEvent) => {
    const state = ui.getState();
    if (e.button !== 0 || state.tool === "hand" || state.spaceHeld) return;
    e.stopPropagation();
    if (e.shiftKey) {
      selectLayers(ui, [label.id], true);
      return;
    }
    if (!state.selection.includes(label.id)) selectLayers(ui, [label.id]);
    canvasPointerTools(ui).startMove?.(label.id, e.nativeEvent);
  };
  const onPointerMove = (e: PointerEvent) => {
    if (e.buttons !== 0) return;
    setHover(ui, label.id, true);
    if (ui.getState().edgeCursor !== null) ui.setState({ edgeCursor: null });
  };
  const openStories = canvasPointerTools(ui).openStories;
  return (
    <div
      data-frame-label={label.id}
      data-selected={selected || undefined}
      data-hovered={hovered || undefined}
      data-component={label.component || undefined}
      onPointerDown={readOnly ? undefined : onPointerDown}
      onPointerMove={readOnly ? undefined : onPointerMove}
      onDoubleClick={readOnly ? undefined : (e) => {
        e.stopPropagation();
        setRenaming(true);
      }}
      style={{
        ...at(box), display: "flex", alignItems: "center", gap: 4, pointerEvents: readOnly ? "none" : "auto", cursor: "default",
        color: selected || hovered || label.component ? colour : "#8e8e93", font: "500 11px/16px Inter, system-ui, sans-serif",
      }}
    >
      {renaming ? (
        <RenameInput
          label={label}
          onDone={(text) => {
            setRenaming(false);
            if (text !== null) renameFrame(context, label.name, text);
          }}
        />
      ) : (
        <span style={{ overflow: "hidden", textOverflow: "ellipsis", whiteSpace: "nowrap", minWidth: 0 }}>{label.name}</span>
      )}
      {!renaming && openStories && storiesButtonShown(label, readOnly) ? (
        <button
          type="button"
          aria-label={openStoriesLabel(label.name)}
          onPointerDown={(e) => e.stopPropagation()}
          onClick={() => openStories(label.name)}
          style={{
            marginLeft: "auto", flexShrink: 0, height: 14, padding: "0 4px", border: 0, borderRadius: 3, background: "transparent",
            color: COMPONENT, font: "500 10px/14px Inter, system-ui, sans-serif", cursor: "pointer", pointerEvents: "auto",
          }}
        >
          {STORIES_TEXT}
        </button>
      ) : null}
    </div>
  );
}

const FrameLabels = memo(function FrameLabels({ context, labels }: { context: TabContext; labels: StoreApi<LabelGeometry[]> }) {
  const list = useStore(labels);
  const selection = useStore(context.ui, (s) => s.selection);
  const hover = useStore(context.ui, (s) => s.hover);
  const readOnly = useStore(context.ui, (s) => s.readOnly !== null);
  return (
    <>
      {list.map((label) => (
        <FrameLabel key={label.id} context={context} label={label} selected={selection.includes(label.id)} hovered={hover === label.id} readOnly={readOnly} />
      ))}
    </>
  );
});

// ---------------------------------------------------------------------------
// Measurement lines, guides, gaps, drafts

export function MeasureLineView({ line, colour = ERROR, kind = "measure" }: { line: MeasureLine; colour?: string; kind?: string }) {
  const horizontal = Math.abs(line.x2 - line.x1) >= Math.abs(line.y2 - line.y1);
  const x = Math.min(line.x1, line.x2);
  const y = Math.min(line.y1, line.y2);
  const length = horizontal ? Math.abs(line.x2 - line.x1) : Math.abs(line.y2 - line.y1);
  const bar: CSSProperties = horizontal
    ? { position: "absolute", left: x, top: y - 0.5, width: length, height: 1, background: colour }
    : { position: "absolute", left: x - 0.5, top: y, width: 1, height: length, background: colour };
  // Both end caps in one box, as its two borders across the line: one element fewer per mark.
  const side = `1px solid ${colour}`;
  const caps: CSSProperties = horizontal
    ? { position: "absolute", left: x - 0.5, top: y - CAP_SIZE / 2, width: length + 1, height: CAP_SIZE, boxSizing: "border-box", borderLeft: side, borderRight: side }
    : { position: "absolute", left: x - CAP_SIZE / 2, top: y - 0.5, width: CAP_SIZE, height: length + 1, boxSizing: "border-box", borderTop: side, borderBottom: side };
  const mid = { x: (line.x1 + line.x2) / 2, y: (line.y1 + line.y2) / 2 };
  return (
    <div data-overlay={kind} data-label={line.label} style={{ ...FILL }}>
      <div style={bar} />
      {line.caps ? <div style={caps} /> : null}
      <div
        style={{
          position: "absolute", left: mid.x, top: mid.y, transform: "translate(-50%, -50%)", padding: "0 3px", borderRadius: 2,
          background: colour, color: "#fff", font: "500 10px/14px Inter, system-ui, sans-serif", whiteSpace: "nowrap",
        }}
      >
        {line.label}
      </div>
    </div>
  );
}

function LineBox({ line, width, colour, kind }: { line: Line; width: number; colour: string; kind: string }) {
  const dx = line.x2 - line.x1;
  const dy = line.y2 - line.y1;
  const length = Math.hypot(dx, dy);
  return (
    <div
      data-overlay={kind}
      style={{
        position: "absolute", left: line.x1, top: line.y1 - width / 2, width: length, height: width, background: colour,
        transformOrigin: `0 ${width / 2}px`, transform: `rotate(${Math.atan2(dy, dx)}rad)`, pointerEvents: "none",
      }}
    />
  );
}

type MarkState = Pick<UiState, "marquee" | "draft" | "draftLine"> & {
  /** Only while a draft is drawn, so that panning without one does not re-render the marks. */
  viewport: Viewport | null;
};

const pickMarks = (s: UiState): MarkState => ({
  marquee: s.marquee, draft: s.draft, draftLine: s.draftLine,
  viewport: s.draft ? s.viewport : null,
});

const sameMarks = (a: MarkState, b: MarkState) =>
  a.marquee === b.marquee && a.draft === b.draft && a.draftLine === b.draftLine && a.viewport === b.viewport;

const Marks = memo(function Marks({ context }: { context: TabContext }) {
  const [marks, setMarks] = useState(() => pickMarks(context.ui.getState()));
  useLayoutEffect(() => {
    setMarks(pickMarks(context.ui.getState()));
    return context.ui.subscribe((s) => setMarks((old) => {
      const next = pickMarks(s);
      return sameMarks(old, next) ? old : next;
    }));
  }, [context.ui]);
  const { marquee, draft, draftLine, viewport } = marks;
  return (
    <>
      {marquee ? <div data-overlay="marquee" style={{ ...at(marquee), background: "rgba(13, 153, 255, 0.08)", outline: `1px solid ${PRIMARY}`, outlineOffset: -0.5 }} /> : null}
      {draft ? <Outline box={draft} colour={PRIMARY} kind="draft" /> : null}
      {draft && viewport ? <SizeBadge box={draft} scale={viewport.scale} /> : null}
      {draftLine ? <LineBox line={draftLine} width={1.5} colour={PRIMARY} kind="draft-line" /> : null}
      <GestureMarks ui={context.ui} />
    </>
  );
});

/** The pixel or dot grid; it follows the viewport only while one of them is drawn. */
const ViewGrids = memo(function ViewGrids({ ui, preferences }: { ui: TabContext["ui"]; preferences: ViewPreferencesStore }) {
  const pixelPreview = useStore(preferences, (p) => p.pixelPreview);
  const viewport = useStore(ui, (s) => (pixelGridShown(pixelPreview, s.viewport.scale) || dotGridOpacity(s.viewport.scale, pixelPreview) > 0 ? s.viewport : null));
  if (!viewport) return null;
  if (pixelGridShown(pixelPreview, viewport.scale)) return <PixelGrid viewport={viewport} />;
  return <DotGrid viewport={viewport} opacity={dotGridOpacity(viewport.scale, pixelPreview)} />;
});

// ---------------------------------------------------------------------------
// All of them, in drawing order

export function CanvasOverlays({ context, tracker, preferences }: { context: TabContext; tracker: OverlayTracker; preferences: ViewPreferencesStore }) {
  const { ui } = context;
  const geometry: OverlayGeometry = useStore(tracker.overlays);
  // The viewport moves the boxes, and those come from the tracker; only the badge and the layout grids read the
  // scale, so a pan or zoom with nothing of them drawn does not re-render the overlays.
  const scale = useStore(ui, (s) => (geometry.union !== null || geometry.grids.length > 0 ? s.viewport.scale : 0));
  const gesture = useStore(ui, (s) => s.gesture);
  const altHeld = useStore(ui, (s) => s.altHeld);
  const editing = useStore(ui, (s) => s.editingText !== null);
  const oneSelected = useStore(ui, handlesShown);
  const { hover, selection, union, parent } = geometry;
  const target = hover?.box ?? parent;
  const measuring = altHeld && !gesture && union !== null && target !== null;
  return (
    <>
      <ViewGrids ui={ui} preferences={preferences} />
      {geometry.grids.map((g) => <LayoutGridOverlay key={g.id} grid={g} scale={scale} />)}
      {geometry.boxModel.map((s, i) => <StripView key={i} strip={s} />)}
      {hover && !gesture ? <Outline box={hover.box} colour={hover.component ? COMPONENT : PRIMARY} kind="hover" /> : null}
      {selection.map((s) => <Outline key={s.id} box={s.box} colour={s.component ? COMPONENT : PRIMARY} kind="selection" />)}
      {selection.length > 1 && union ? <Outline box={union} colour={PRIMARY} kind="union" faint /> : null}
      {oneSelected && selection.length === 1 ? <ResizeHandles context={context} id={selection[0].id} box={selection[0].box} /> : null}
      {union && !editing ? <SizeBadge box={union} scale={scale} textResize={geometry.textResize} /> : null}
      <SpacingHandles context={context} geometry={geometry.spacing} />
      <GradientHandles context={context} box={selection.length === 1 ? selection[0].box : null} />
      <FrameLabels context={context} labels={tracker.labels} />
      <Marks context={context} />
      <PathOverlay context={context} />
      {measuring ? <Outline box={target} colour={ERROR} kind="distance-target" dashed /> : null}
      {measuring ? distanceLines(union, target, scale).map((l, i) => <MeasureLineView key={i} line={l} kind="distance" />) : null}
    </>
  );
}

