// The minimap: the page's frames and the visible area, small, in the canvas's bottom
// right corner while some frame is off screen. Pressing on it centres the view there and
// dragging pans; Escape puts the view back as it was before the press.

import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { useStore } from "zustand";
import { ContextMenuArea } from "../../../../shell/kit/context-menu-area";
import { minimapShown, toggleMinimap } from "../../../../shell/preferences";
import type { TabContext } from "../../../design/context";
import type { UiState } from "../../ui-store";
import type { Viewport } from "../../viewport";
import { useLiveCanvasValue } from "../live-value";
import {
  allFramesInside, centredOn, dragged, EMPTY_SNAPSHOT, fitMinimap, fromMinimap, MINIMAP_HEIGHT, MINIMAP_WIDTH, minimapSnapshot, minimapWorld,
  sameSnapshot, showsLabel, toMinimap, type MinimapTransform,
} from "./geometry";

export const MINIMAP_LABEL = "Minimap";
export const HIDE_MINIMAP = "Hide Minimap";

interface Drag {
  pointerId: number;
  /** The view before the press, for Escape. */
  before: Viewport;
  /** The view the drag moves from (after centring). */
  start: Viewport;
  from: { x: number; y: number };
  transform: MinimapTransform;
}

const inside = (r: { x: number; y: number; width: number; height: number }, p: { x: number; y: number }) =>
  p.x >= r.x && p.y >= r.y && p.x <= r.x + r.width && p.y <= r.y + r.height;

const viewOrPageChanged = (now: UiState, before: UiState) => now.viewport !== before.viewport || now.pageId !== before.pageId;

export function Minimap({ ctx }: { ctx: TabContext }) {
  const shown = useStore(minimapShown);
  const preview = useStore(ctx.ui, (s) => s.mode === "preview");
  if (!shown || preview) return null;
  return <MinimapBox ctx={ctx} />;
}

function MinimapBox({ ctx }: { ctx: TabContext }) {
  const snapshot = useLiveCanvasValue(ctx, EMPTY_SNAPSHOT, () => minimapSnapshot(ctx), sameSnapshot, { filter: viewOrPageChanged });
  const [drag, setDrag] = useState<Drag | null>(null);
  const dragRef = useRef<Drag | null>(null);
  dragRef.current = drag;
  const world = minimapWorld(snapshot);
  const transform = drag?.transform ?? fitMinimap(world);

  const end = (restore: boolean) => {
    const current = dragRef.current;
    if (!current) return;
    dragRef.current = null;
    setDrag(null);
    document.documentElement.style.removeProperty("cursor");
    ctx.ui.setState(restore ? { gesture: false, viewport: current.before } : { gesture: false });
  };

  useEffect(() => {
    if (!drag) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      e.stopPropagation();
      end(true);
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
    // `end` reads the drag through its ref, so the listener only has to follow whether a drag runs.
  }, [drag !== null]);

  // A minimap that goes away mid-drag (hidden, or the editor closing) leaves no gesture behind.
  useEffect(() => () => end(false), []);

  if (!drag && allFramesInside(snapshot)) return null;

  const local = (e: ReactPointerEvent) => {
    const r = e.currentTarget.getBoundingClientRect();
    return { x: e.clientX - r.left, y: e.clientY - r.top };
  };

  const onPointerDown = (e: ReactPointerEvent<HTMLDivElement>) => {
    if (e.button !== 0) return;
    e.preventDefault();
    const before = ctx.ui.getState().viewport;
    const at = local(e);
    let start = before;
    if (!inside(toMinimap(transform, world.visible), at)) {
      start = centredOn(before, snapshot.host, fromMinimap(transform, at));
      ctx.ui.setState({ viewport: start });
    }
    e.currentTarget.setPointerCapture?.(e.pointerId);
    const next: Drag = { pointerId: e.pointerId, before, start, from: at, transform };
    dragRef.current = next;
    setDrag(next);
    document.documentElement.style.cursor = "grabbing";
    ctx.ui.setState({ gesture: true });
  };

  const onPointerMove = (e: ReactPointerEvent<HTMLDivElement>) => {
    const current = dragRef.current;
    if (!current || e.pointerId !== current.pointerId) return;
    const at = local(e);
    ctx.ui.setState({ viewport: dragged(current.start, current.transform, at.x - current.from.x, at.y - current.from.y) });
  };

  const visible = toMinimap(transform, world.visible);
  return (
    <ContextMenuArea
      entries={() => [{ label: HIDE_MINIMAP, run: toggleMinimap }]}
      role="navigation"
      aria-label={MINIMAP_LABEL}
      data-minimap=""
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={(e) => dragRef.current?.pointerId === e.pointerId && end(false)}
      onPointerCancel={() => end(true)}
      onLostPointerCapture={() => end(dragRef.current !== null)}
      style={{ bottom: "var(--edge)", right: "var(--right-slot)", width: MINIMAP_WIDTH, height: MINIMAP_HEIGHT, cursor: drag ? "grabbing" : "pointer" }}
      className="absolute z-30 overflow-hidden rounded-md border border-neutral-700 bg-neutral-900/90 shadow-lg select-none"
    >
      {world.frames.map((f) => {
        const box = toMinimap(transform, f.world);
        return (
          <div
            key={f.id}
            data-minimap-frame={f.id}
            style={{ left: box.x, top: box.y, width: box.width, height: box.height }}
            className={`absolute overflow-hidden rounded-[1px] border text-[9px] leading-3 ${f.component ? "border-violet-400/70 bg-violet-400/20 text-violet-200" : "border-neutral-500 bg-neutral-600/50 text-neutral-300"}`}
          >
            {showsLabel(box) ? <span className="block truncate px-0.5">{f.name}</span> : null}
          </div>
        );
      })}
      <div
        data-minimap-view=""
        style={{ left: visible.x, top: visible.y, width: visible.width, height: visible.height }}
        className="pointer-events-none absolute rounded-[1px] border border-sky-400 bg-sky-400/10"
      />
    </ContextMenuArea>
  );
}
