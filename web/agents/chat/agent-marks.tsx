// What the canvas shows while the design's agent works: a flashing frame round each layer an
// agent edit touched, the agent's cursor at the last changed layer, and a banner with the
// current step. Boxes follow the canvas, read once per animation frame while something shows.

import { useEffect, useMemo, useState, useSyncExternalStore, type CSSProperties } from "react";
import { useStore } from "zustand";
import type { TabContext } from "../../session/design/context";
import { agentCursorPoint, flashDelay, FLASH_MS, trackAgentFlashes, type FlashRecord } from "../../session/design/agent-flashes";
import type { Rect } from "../../session/canvas/viewport";
import { RIM_STILL, useAgentRimStyle } from "../../shell/agent-glow";
import { agentActivity } from "../sessions/registry";
import { CHAT_TEXTS } from "./texts";

const AGENT_COLOUR = "#8b5cf6";
const GLIDE_MS = 500;

// Where the rims stand still the flash keeps its fade (and its delay, set on each flash) but not its
// turn; reduced motion drops both.
export const AGENT_MARKS_CSS = `
@keyframes agent-flash { 0% { opacity: 0; transform: scale(1.015); } 12% { opacity: 1; transform: scale(1); } 40% { opacity: 1; } 100% { opacity: 0; } }
.agent-flash { border-radius: 6px; opacity: 0; animation: agent-flash ${FLASH_MS}ms cubic-bezier(0.16, 1, 0.3, 1) both, agent-turn 4s steps(240) infinite; }
${RIM_STILL} .agent-flash { animation-name: agent-flash; }
@media (prefers-reduced-motion: reduce) { .agent-flash { animation: none; opacity: 1; } }
`;

let marksStyle = false;
function useMarksStyle(): void {
  useAgentRimStyle();
  useEffect(() => {
    if (marksStyle) return;
    marksStyle = true;
    const sheet = document.createElement("style");
    sheet.dataset.agentMarks = "";
    sheet.textContent = AGENT_MARKS_CSS;
    document.head.append(sheet);
  }, []);
}

interface Placed {
  flashes: Array<{ record: number; id: string; index: number; box: Rect }>;
  cursor: { x: number; y: number } | null;
}

const samePlaced = (a: Placed, b: Placed) =>
  a.cursor?.x === b.cursor?.x && a.cursor?.y === b.cursor?.y && a.flashes.length === b.flashes.length &&
  a.flashes.every((f, i) => { const g = b.flashes[i]; return f.id === g.id && f.record === g.record && f.box.x === g.box.x && f.box.y === g.box.y && f.box.width === g.box.width && f.box.height === g.box.height; });

function place(ctx: TabContext, flashes: readonly FlashRecord[], last: string | null): Placed {
  const out: Placed = { flashes: [], cursor: null };
  for (const record of flashes) {
    record.ids.forEach((id, index) => {
      const box = ctx.surface.hostBoxOf(id);
      if (box) out.flashes.push({ record: record.key, id, index, box });
    });
  }
  const box = last ? ctx.surface.hostBoxOf(last) : null;
  if (box) out.cursor = agentCursorPoint(box);
  return out;
}

function AgentCursor({ at }: { at: { x: number; y: number } }) {
  const style: CSSProperties = { transform: `translate(${at.x}px, ${at.y}px)`, transition: `transform ${GLIDE_MS}ms cubic-bezier(0.16, 1, 0.3, 1)` };
  return (
    <div data-agent-cursor="" className="absolute top-0 left-0 flex items-start gap-1" style={style}>
      <svg width="14" height="14" viewBox="0 0 14 14" aria-hidden="true">
        <path d="M1 1 L13 6 L7.5 7.5 L6 13 Z" fill={AGENT_COLOUR} stroke="white" strokeWidth="1" strokeLinejoin="round" />
      </svg>
      <span className="mt-2 rounded px-1.5 py-0.5 text-[10px] leading-none font-medium text-white" style={{ background: AGENT_COLOUR }}>
        {CHAT_TEXTS.cursor}
      </span>
    </div>
  );
}

export function AgentMarks({ ctx }: { ctx: TabContext }) {
  useMarksStyle();
  const flashes = useMemo(() => trackAgentFlashes(ctx.session), [ctx.session]);
  useEffect(() => () => flashes.stop(), [flashes]);
  const { flashes: records, last } = useSyncExternalStore(flashes.subscribe, flashes.getState);
  const activity = useStore(agentActivity, (s) => s[ctx.session.id] ?? null);
  const [placed, setPlaced] = useState<Placed>({ flashes: [], cursor: null });
  const showing = records.length > 0 || last !== null;

  useEffect(() => {
    if (!showing) {
      setPlaced({ flashes: [], cursor: null });
      return;
    }
    let frame = 0;
    const step = () => {
      const next = place(ctx, records, last);
      setPlaced((before) => (samePlaced(before, next) ? before : next));
      frame = requestAnimationFrame(step);
    };
    step();
    return () => cancelAnimationFrame(frame);
  }, [ctx, records, last, showing]);

  const running = activity?.running === true;
  if (!running && !showing) return null;
  return (
    <div aria-hidden={!running} data-agent-marks="" className="pointer-events-none absolute inset-0 z-10 overflow-hidden">
      {placed.flashes.map((f) => (
        <div
          key={`${f.record}:${f.id}`}
          data-agent-flash={f.id}
          className="agent-rim agent-flash"
          style={{ left: f.box.x - 1, top: f.box.y - 1, width: f.box.width + 2, height: f.box.height + 2, animationDelay: `${flashDelay(f.index)}ms, 0ms` }}
        />
      ))}
      {placed.cursor && running ? <AgentCursor at={placed.cursor} /> : null}
      {running ? (
        <div className="absolute top-14 left-1/2 flex -translate-x-1/2 items-center gap-2 rounded-full border border-violet-500/40 bg-neutral-900/90 px-3 py-1 text-xs shadow-lg" role="status">
          <span className="size-1.5 animate-pulse rounded-full bg-violet-400" />
          <span className="font-medium text-neutral-100">{CHAT_TEXTS.editing}</span>
          {activity?.label ? <span className="max-w-64 truncate text-neutral-400">{activity.label}</span> : null}
        </div>
      ) : null}
    </div>
  );
}
