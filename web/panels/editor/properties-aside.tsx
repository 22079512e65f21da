// The right aside "Design properties": its resize handle on the left edge and its scrolling
// body with the properties of the selection and the inspector's sections.

import { lazy, Suspense, useRef, type KeyboardEvent, type PointerEvent, type ReactNode } from "react";
import { useStore } from "zustand";
import type { TabContext } from "../../session/design/context";
import { InspectorSection } from "../kit/sections";
import { PropertiesPanel } from "../inspector";
import { TabSelectionColours } from "../inspector/colour";
import { draggedWidth, keyedWidth, PROPERTIES_INITIAL_WIDTH, PROPERTIES_MAX_WIDTH, PROPERTIES_MIN_WIDTH } from "./layout";
import { currentPropertiesWidth, setPropertiesWidth, usePropertiesWidth } from "./properties-width";
import { ProposalsSection } from "../proposals";
import { ExportSection } from "../export/export-panel";
import { EDITOR_TEXTS } from "./texts";

// The Tokens panel and its class engine load when the section first opens.
const TokensPanel = lazy(() => import("../tokens/tokens-panel").then((m) => ({ default: m.TokensPanel })));

export interface EditorSection {
  value: string;
  label: string;
  content: ReactNode;
}

/** The separator on the aside's left edge: dragging left widens the aside. */
export function ResizeHandle() {
  const width = usePropertiesWidth();
  const drag = useRef<{ pointer: number; x: number; width: number } | null>(null);
  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    event.preventDefault();
    event.currentTarget.setPointerCapture(event.pointerId);
    drag.current = { pointer: event.pointerId, x: event.clientX, width: currentPropertiesWidth() };
  };
  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    const d = drag.current;
    if (d && d.pointer === event.pointerId) setPropertiesWidth(draggedWidth(d.width, d.x, event.clientX));
  };
  const end = (event: PointerEvent<HTMLDivElement>) => {
    if (drag.current?.pointer === event.pointerId) drag.current = null;
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const next = keyedWidth(currentPropertiesWidth(), event.key, event.shiftKey);
    if (next === null) return;
    event.preventDefault();
    setPropertiesWidth(next);
  };
  return (
    <div
      role="separator"
      tabIndex={0}
      aria-label={EDITOR_TEXTS.resize}
      aria-orientation="vertical"
      aria-valuemin={PROPERTIES_MIN_WIDTH}
      aria-valuemax={PROPERTIES_MAX_WIDTH}
      aria-valuenow={width}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={end}
      onPointerCancel={end}
      onLostPointerCapture={end}
      onDoubleClick={() => setPropertiesWidth(PROPERTIES_INITIAL_WIDTH)}
      onKeyDown={onKeyDown}
      className="absolute inset-y-0 -left-1 z-10 w-2 cursor-col-resize touch-none outline-none after:absolute after:inset-y-2 after:left-[3px] after:w-0.5 after:rounded after:bg-transparent hover:after:bg-sky-500/60 focus-visible:after:bg-sky-500"
    />
  );
}

export function PropertiesAside({ ctx, sections = [], top }: { ctx: TabContext; sections?: EditorSection[]; top?: ReactNode }) {
  const locked = useStore(ctx.ui, (s) => s.readOnly !== null);
  const ownProposals = sections.some((s) => s.label === EDITOR_TEXTS.proposals);
  return (
    <aside
      aria-label={EDITOR_TEXTS.properties}
      data-canvas-cover=""
      style={{ top: "var(--gap)", bottom: "var(--gap)", right: "var(--gap)", width: "var(--props-w)" }}
      className="absolute z-20 flex flex-col rounded-lg border border-neutral-800 bg-neutral-900 shadow-xl"
    >
      <ResizeHandle />
      <div
        tabIndex={-1}
        data-locked={locked ? "" : undefined}
        inert={locked}
        style={{ scrollPaddingTop: "2.75rem", opacity: locked ? 0.6 : 1 }}
        className="min-h-0 flex-1 overflow-y-auto outline-none"
      >
        <PropertiesPanel ctx={ctx} source={top} />
        <TabSelectionColours ctx={ctx} />
        <InspectorSection id="tokens" title={EDITOR_TEXTS.tokens}>
          <Suspense fallback={null}>
            <TokensPanel ctx={ctx} />
          </Suspense>
        </InspectorSection>
        <ExportSection ctx={ctx} />
        {ownProposals ? null : <ProposalsSection ctx={ctx} />}
        {sections.map((s) => (
          <InspectorSection key={s.value} id={s.value} title={s.label}>
            {s.content}
          </InspectorSection>
        ))}
      </div>
    </aside>
  );
}
