// The stories stage: a sandboxed frame holding the design's head style, where each story is
// rendered by the live item renderer as a tile; the classes used inside get their CSS from the
// class engine of the design's theme.

import { useEffect, useRef, useState } from "react";
import { createRoot, type Root } from "react-dom/client";
import { flushSync } from "react-dom";
import { classEngineFor } from "../../document/class-engine/engine";
import type { DesignDocument, Item } from "../../document/model";
import { printTheme } from "../../document/theme/theme";
import { designHeadStyle } from "../../render/browser/frame";
import { renderItem } from "../../session/canvas/render-item";
import { createLogger } from "../../shell/log";
import type { StageStory } from "./controls";
import type { StageBackground, StageWidth } from "./state";
import { STAGE_WIDTHS } from "./state";
import { WORKBENCH_TEXTS as T } from "./texts";

const log = createLogger("Workbench");

export const STAGE_COLOURS: Record<StageBackground, string> = {
  canvas: "#171717",
  light: "#ffffff",
  dark: "#111111",
  transparent: "repeating-conic-gradient(#808080 0% 25%, #bfbfbf 0% 50%) 0 0 / 16px 16px",
};

const ACCENT = "#0d99ff";
const MUTED = "rgb(160 160 160)";

/** The frame document: the head style, an empty class sheet and the root. */
export function stageDocument(headStyle: string): string {
  const style = `<style>${headStyle.replace(/<\/(style)/gi, "<\\/$1")}</style>`;
  return `<!doctype html><html><head><meta charset="utf-8">${style}<style>#plovik-workbench [data-plovik-frame]{position:relative!important;left:auto!important;top:auto!important}[data-workbench-fill]{width:100%}[data-workbench-fill]>[data-plovik-frame]{width:100%!important}</style>`
    + `<style id="plovik-classes"></style></head>`
    + `<body style="margin:0;background:transparent"><div id="plovik-workbench"></div></body></html>`;
}

/** The story as a canvas item of the tile: at 0, 0, with the chosen width. */
export function tileItem(component: string, story: StageStory, index: number, width: StageWidth): Item {
  const px = STAGE_WIDTHS.find((w) => w.id === width)?.px ?? null;
  return { id: `workbench-${index}`, component, props: story.props, x: 0, y: 0, ...(px === null ? {} : { width: px }) };
}

interface TilesProps {
  doc: DesignDocument;
  component: string;
  stories: StageStory[];
  selected: number;
  width: StageWidth;
  onChoose: (index: number) => void;
}

function Tiles({ doc, component, stories, selected, width, onChoose }: TilesProps) {
  const fill = width === "fill";
  return (
    <div style={{ display: "flex", flexWrap: "wrap", gap: 32, padding: 32, alignItems: "flex-start" }}>
      {stories.map((story, index) => (
        <div
          key={`${story.key}:${index}`}
          role="button"
          tabIndex={0}
          aria-label={story.label}
          aria-pressed={index === selected}
          data-story-tile={index}
          onClick={() => onChoose(index)}
          onKeyDown={(event) => {
            if (event.key !== "Enter" && event.key !== " ") return;
            event.preventDefault();
            onChoose(index);
          }}
          style={{ display: "flex", flexDirection: "column", gap: 8, cursor: "pointer", outline: "none", ...(fill ? { width: "100%", containerType: "inline-size" } : {}) }}
        >
          <div data-workbench-fill={fill ? "" : undefined}>{renderItem(doc, tileItem(component, story, index, width))}</div>
          <span style={{ font: "500 11px/14px Inter, system-ui, sans-serif", color: index === selected ? ACCENT : MUTED }}>{story.label}</span>
        </div>
      ))}
    </div>
  );
}

export interface StoriesStageProps extends TilesProps {
  background: StageBackground;
}

/** Collects every class used in the frame and writes their CSS into its class sheet. */
async function writeClasses(frame: Document, themeCss: string): Promise<void> {
  const classes = new Set<string>();
  for (const el of frame.querySelectorAll("[class]")) for (const c of el.classList) classes.add(c);
  const engine = await classEngineFor(themeCss);
  const sheet = frame.getElementById("plovik-classes");
  if (sheet) sheet.textContent = engine.css([...classes]);
}

export function StoriesStage(props: StoriesStageProps) {
  const { doc, background } = props;
  const [head, setHead] = useState<string | null>(null);
  const frameRef = useRef<HTMLIFrameElement | null>(null);
  const rootRef = useRef<Root | null>(null);
  const [loaded, setLoaded] = useState<string | null>(null);

  // The frame is rebuilt when the design's head changes.
  useEffect(() => {
    let live = true;
    designHeadStyle(doc).then(
      (style) => live && setHead(style),
      (error) => {
        log.warn(T.stageFailed, error);
        if (live) setHead("");
      },
    );
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [doc.head]);

  useEffect(() => () => {
    const root = rootRef.current;
    rootRef.current = null;
    // Unmounting during React's own render is refused; the next task is clear of it.
    if (root) setTimeout(() => root.unmount(), 0);
  }, [head]);

  // Re-rendered when the component, the stories, the selection or the width change.
  useEffect(() => {
    const frame = frameRef.current?.contentDocument;
    if (head === null || loaded !== head || !frame) return;
    try {
      const mount = frame.getElementById("plovik-workbench");
      if (!mount) throw new Error("The stage has no root.");
      rootRef.current ??= createRoot(mount);
      const root = rootRef.current;
      flushSync(() => root.render(<Tiles {...props} />));
      void writeClasses(frame, printTheme(doc.theme)).catch((error) => log.warn(T.stageFailed, error));
    } catch (error) {
      log.warn(T.stageFailed, error);
    }
  });

  return (
    <div className="min-h-0 flex-1 overflow-hidden rounded-md border border-neutral-800" style={{ background: STAGE_COLOURS[background] }}>
      {head === null ? null : (
        <iframe
          key={head}
          ref={frameRef}
          title={T.stage}
          sandbox="allow-scripts allow-same-origin"
          srcDoc={stageDocument(head)}
          onLoad={() => setLoaded(head)}
          className="block h-full w-full border-0"
          style={{ background: "transparent", colorScheme: "normal" }}
        />
      )}
    </div>
  );
}
