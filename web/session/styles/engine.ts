// Reaching the class engine and the class names of a theme from a view, and the computed
// style of a layer rendered on the canvas.

import { useEffect, useState } from "react";
import { classEngineFor, tailwindNames, type ClassEngine } from "../../document/class-engine";
import { createLogger } from "../../shell/log";

const log = createLogger("PropertiesPanel");

// The canvas builds its engine through the same cache, so the panel and the canvas share one engine per theme text.
export { classEngineFor };

// The engine last ready, so a view mounted again for the same theme has it at once rather than after a tick.
let ready: { theme: string; engine: ClassEngine } | null = null;

/** The class engine of the theme's printed CSS for a view; null until it is built (and while a build fails). */
export function useClassEngine(theme: string): ClassEngine | null {
  const [state, setState] = useState<{ theme: string; engine: ClassEngine } | null>(() => (ready?.theme === theme ? ready : null));
  useEffect(() => {
    let live = true;
    classEngineFor(theme).then(
      (engine) => {
        ready = { theme, engine };
        if (live) setState({ theme, engine });
      },
      (error) => {
        if (live) log.warn("Could not load the class engine:", error);
      },
    );
    return () => {
      live = false;
    };
  }, [theme]);
  return state?.theme === theme ? state.engine : null;
}

let names: { theme: string; list: Promise<string[]> } | null = null;

/** Every class name the theme offers, kept for the latest theme text; an empty list when they cannot be listed. */
export function classNamesFor(theme: string): Promise<string[]> {
  if (names?.theme === theme) return names.list;
  const slot = {
    theme,
    list: tailwindNames(theme).then(
      (all) => all.classes,
      (error) => {
        log.warn("Could not list the class names:", error);
        if (names === slot) names = null;
        return [];
      },
    ),
  };
  names = slot;
  return slot.list;
}

// A quoted attribute value needs only quotes, backslashes and line breaks escaped.
const layerSelector = (id: string) => `[data-pv="${id.replace(/["\\]/g, "\\$&").replace(/\n/g, "\\a ")}"]`;

function documentsOf(win: Window, out: Document[], seen: Set<Window>): void {
  if (seen.has(win)) return;
  seen.add(win);
  try {
    out.push(win.document);
  } catch {
    return; // A frame of another origin cannot be read; its layers are not ours.
  }
  for (let i = 0; i < win.frames.length; i++) documentsOf(win.frames[i], out, seen);
}

/** The computed style of the first rendered element of the layer in this window or any frame of it. */
export function computedStyleOf(id: string): CSSStyleDeclaration | undefined {
  if (typeof window === "undefined") return undefined;
  const docs: Document[] = [];
  documentsOf(window, docs, new Set());
  for (const doc of docs) {
    let el: Element | null;
    try {
      el = doc.querySelector(layerSelector(id));
    } catch {
      continue;
    }
    if (el) return (doc.defaultView ?? window).getComputedStyle(el);
  }
  return undefined;
}
