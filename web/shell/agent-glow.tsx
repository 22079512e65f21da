// The light that turns around the window's edge while the active tab's agent edits its design,
// and the same rim inside a tab whose chat is working. Both are drawn by one conic gradient whose
// angle is a registered custom property, so the browser can animate it.
//
// The window's rim is four edges, each drawing its part of the one gradient around the window's
// centre (placed from each edge's own corner, so each draws no more than its own box): a step of
// the turn repaints those thin edges only. One element the size of the window would make every
// step repaint the whole window beneath it, and a gradient sized to the window would be drawn
// whole for every edge, which a web view painting on the CPU cannot do 60 times a second. The top
// edge's box spans the top bar, so the tab's own rim, which turns in the same frames, falls in the
// same repaint area instead of cutting the side edges into pieces.
//
// Even so, a web view painting on the CPU spends most of each frame on the turning, and the agent's
// own calls and the chat's replies wait behind it; there the rim stands still, as it does for a user
// who asked for reduced motion, and keeps its colours and fades.

import { useCallback, useEffect, useState, useSyncExternalStore } from "react";
import { useStore } from "zustand";
import { paintsOnCpu } from "./env";
import { preferences } from "./preferences";
import { onServicesChange, service } from "./services";
import { activeTab, tabStore } from "./tabs";

/** The top bar's height: the top edge's box covers it (see above). */
const TOP_BAND_PX = 40;
const DIM = "color-mix(in srgb, #8b5cf6 35%, transparent)";
const STOPS = `var(--agent-dim) 0deg, var(--agent-dim) 40deg, #6366f1 80deg, #7dd3fc 108deg, #a855f7 136deg, var(--agent-dim) 176deg, var(--agent-dim) 220deg, #6366f1 260deg, #7dd3fc 288deg, #a855f7 316deg, var(--agent-dim) 356deg`;

const RIM_STILL_ATTRIBUTE = "data-agent-rim-still";
/**
 * Where the rims stand still. Kept at the weight of one class, so that a later rule of one rim's own
 * (the flash's, which fades while its rim stands still) still wins.
 */
export const RIM_STILL = `:where(:root[${RIM_STILL_ATTRIBUTE}])`;

export const AGENT_RIM_CSS = `
@property --agent-angle { syntax: "<angle>"; inherits: false; initial-value: 0deg; }
.agent-rim { --agent-dim: #8b5cf659; --rim: 1.5px; position: absolute; pointer-events: none; padding: var(--rim);
  background: conic-gradient(from var(--agent-angle), ${STOPS});
  -webkit-mask: linear-gradient(#000 0 0) content-box exclude, linear-gradient(#000 0 0);
  mask: linear-gradient(#000 0 0) content-box exclude, linear-gradient(#000 0 0); }
@supports (color: color-mix(in srgb, red 50%, transparent)) { .agent-rim { --agent-dim: ${DIM}; } }
@media (prefers-contrast: more) { .agent-rim { --rim: 2.5px; } }
.agent-glow { position: fixed; inset: 0; z-index: 1000; pointer-events: none; opacity: 0; transition: opacity 0.9s ease; --rim: 1.5px; }
.agent-glow[data-shown] { opacity: 1; transition-duration: 0.6s; }
@media (prefers-contrast: more) { .agent-glow { --rim: 2.5px; } }
.agent-glow-edge { --agent-dim: #8b5cf659; position: absolute; background: conic-gradient(from var(--agent-angle) at var(--x) var(--y), ${STOPS});
  --x: 50vw; --y: 50vh; animation: agent-turn 6s steps(360) infinite; animation-play-state: paused; }
@supports (color: color-mix(in srgb, red 50%, transparent)) { .agent-glow-edge { --agent-dim: ${DIM}; } }
.agent-glow[data-shown] .agent-glow-edge { animation-play-state: running; }
.agent-glow-edge[data-edge="top"] { top: 0; left: 0; right: 0; height: ${TOP_BAND_PX}px;
  -webkit-mask: linear-gradient(#000 0 var(--rim), transparent var(--rim)); mask: linear-gradient(#000 0 var(--rim), transparent var(--rim)); }
.agent-glow-edge[data-edge="bottom"] { bottom: 0; left: 0; right: 0; height: var(--rim); --y: calc(var(--rim) - 50vh); }
.agent-glow-edge[data-edge="left"] { top: 0; bottom: 0; left: 0; width: var(--rim); }
.agent-glow-edge[data-edge="right"] { top: 0; bottom: 0; right: 0; width: var(--rim); --x: calc(var(--rim) - 50vw); }
.agent-rim-tab { inset: 4px 3px; border-radius: 6px; animation: agent-turn 4s steps(240) infinite; }
.agent-rim-canvas { animation: agent-turn 4s steps(240) infinite; }
@keyframes agent-turn { to { --agent-angle: 360deg; } }
${RIM_STILL} .agent-rim:not(.agent-flash), ${RIM_STILL} .agent-glow-edge { animation: none !important; }
`;

/** Whether the rims turn: not for a user who asked for reduced motion, nor where turning costs the CPU its frames. */
export function rimTurns(where: { reducedMotion: boolean; paintsOnCpu: boolean }): boolean {
  return !where.reducedMotion && !where.paintsOnCpu;
}

/**
 * Keeps `data-agent-rim-still` on `root` while the rims must not turn, following the reduced-motion
 * setting as it changes; answers the stop.
 */
export function followRimMotion(root: HTMLElement, cpu: boolean, reducedMotion: MediaQueryList | null): () => void {
  const sync = () => root.toggleAttribute(RIM_STILL_ATTRIBUTE, !rimTurns({ reducedMotion: reducedMotion?.matches === true, paintsOnCpu: cpu }));
  sync();
  reducedMotion?.addEventListener("change", sync);
  return () => reducedMotion?.removeEventListener("change", sync);
}

let styleAdded = false;
/** Adds the rim's style sheet once, when a rim is first drawn. */
export function useAgentRimStyle(): void {
  useEffect(() => {
    if (styleAdded || typeof document === "undefined") return;
    styleAdded = true;
    const sheet = document.createElement("style");
    sheet.dataset.agentRim = "";
    sheet.textContent = AGENT_RIM_CSS;
    document.head.append(sheet);
    followRimMotion(document.documentElement, paintsOnCpu, typeof matchMedia === "function" ? matchMedia("(prefers-reduced-motion: reduce)") : null);
  }, []);
}

/** The rim inside a tab whose chat is working; the tab strip places it over the tab. */
export function AgentTabRim() {
  useAgentRimStyle();
  return <span aria-hidden="true" data-agent-rim="tab" className="agent-rim agent-rim-tab" />;
}

function useActiveTabWorking(): boolean {
  const tab = useStore(tabStore, activeTab);
  const agentWorking = useSyncExternalStore(onServicesChange, () => service("agentWorking"));
  const store = tab.kind === "home" ? null : (agentWorking?.(tab) ?? null);
  const subscribe = useCallback((listener: () => void) => (store ? store.subscribe(listener) : () => {}), [store]);
  return useSyncExternalStore(subscribe, () => store?.getState() === true);
}

const EDGES = ["top", "right", "bottom", "left"] as const;

/** The window's rim, shown while the active tab's agent works and the setting is on. */
export function AgentGlow() {
  const working = useActiveTabWorking();
  const enabled = useStore(preferences, (p) => p.agentGlow.enabled);
  const shown = working && enabled;
  const [mounted, setMounted] = useState(shown);
  useAgentRimStyle();
  // Kept in the page after it hides, so the fade-out can run; it is drawn first when it is shown.
  useEffect(() => {
    if (shown) setMounted(true);
  }, [shown]);
  if (!mounted) return null;
  // Square corners: a Linux window frame is square.
  return (
    <div aria-hidden="true" data-agent-rim="window" data-shown={shown ? "" : undefined} className="agent-glow">
      {EDGES.map((edge) => (
        <span key={edge} data-edge={edge} className="agent-glow-edge" />
      ))}
    </div>
  );
}
