// The rail's zoom control: the zoom as a percentage, and on a click a field that takes a
// typed zoom level ("150%", "50", "2x").

import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { useStore } from "zustand";
import type { TabContext } from "../../session/design/context";
import { zoomTo } from "../../session/editor/view";
import { describeCommand } from "../../shell/menus/commands";
import { WithTooltip } from "../../shell/kit/tooltip";
import { parseZoomLevel, zoomPercent } from "./layout";
import { EDITOR_TEXTS } from "./texts";

const CONTROL = "h-7 w-full rounded text-[11px] tabular-nums";

function ZoomField({ ctx, start, close }: { ctx: TabContext; start: string; close: () => void }) {
  const [text, setText] = useState(start);
  const [refused, setRefused] = useState(false);
  const ref = useRef<HTMLInputElement>(null);
  useEffect(() => {
    ref.current?.focus();
    ref.current?.select();
  }, []);
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Escape") {
      event.preventDefault();
      close();
    } else if (event.key === "Enter") {
      event.preventDefault();
      const scale = parseZoomLevel(text);
      if (scale === null) return setRefused(true);
      zoomTo(ctx, scale);
      close();
    }
  };
  return (
    <div className="relative w-full">
      <input
        ref={ref}
        aria-label={EDITOR_TEXTS.zoomLevel}
        aria-invalid={refused || undefined}
        aria-describedby={refused ? "zoom-refused" : undefined}
        value={text}
        onChange={(e) => {
          setText(e.target.value);
          setRefused(false);
        }}
        onKeyDown={onKeyDown}
        onBlur={close}
        className={`${CONTROL} bg-neutral-800 px-1 text-center text-neutral-100 outline-none focus:ring-1 focus:ring-sky-500`}
      />
      {refused ? (
        <span
          id="zoom-refused"
          role="tooltip"
          className="absolute bottom-0 left-full z-50 ml-2 rounded-md border border-neutral-700 bg-neutral-900 px-2 py-1 text-xs whitespace-nowrap text-neutral-100 shadow-lg"
        >
          {EDITOR_TEXTS.zoomRefused}
        </span>
      ) : null}
    </div>
  );
}

export function ZoomControl({ ctx }: { ctx: TabContext }) {
  const percent = useStore(ctx.ui, (s) => zoomPercent(s.viewport.scale));
  const [typing, setTyping] = useState(false);
  if (typing) return <ZoomField ctx={ctx} start={`${percent}%`} close={() => setTyping(false)} />;
  return (
    <WithTooltip side="right" label={describeCommand(EDITOR_TEXTS.zoom, undefined, EDITOR_TEXTS.zoomHint)}>
      <button
        type="button"
        aria-label={`${EDITOR_TEXTS.zoom} ${percent}%, ${EDITOR_TEXTS.zoomHint}`}
        onClick={() => setTyping(true)}
        className={`${CONTROL} text-neutral-300 hover:bg-neutral-800 hover:text-neutral-100`}
      >
        {percent}%
      </button>
    </WithTooltip>
  );
}
