// The "Ask" button at the selection's top-right corner and the one-line question it opens; the
// question goes to the design's chat, which sends it with the selected layers mentioned.

import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { useStore } from "zustand";
import { Sparkles } from "lucide-react";
import type { TabContext } from "../../session/design/context";
import type { UiState } from "../../session/canvas/ui-store";
import { unionRect, type Rect } from "../../session/canvas/viewport";
import { registerMenuActions } from "../../shell/menus/actions";
import { menuShortcutLabel } from "../../shell/menus/model";
import { Icon } from "../../shell/kit/icon";
import { askChat } from "../sessions/registry";
import { CHAT_TEXTS } from "./texts";

export const ASK_COMMAND = "ask-claude";

/** Whether the ask button belongs on the canvas now: layers selected, the select tool, nothing else going on. */
export function mayAsk(s: Pick<UiState, "selection" | "gesture" | "editingText" | "readOnly" | "tool" | "mode">): boolean {
  return s.selection.length > 0 && !s.gesture && s.editingText === null && s.readOnly === null && s.tool === "select" && s.mode === "design";
}

function selectionBox(ctx: TabContext, ids: readonly string[]): Rect | null {
  return unionRect(ids.map((id) => ctx.surface.hostBoxOf(id)).filter((r): r is Rect => r !== null));
}

function useSelectionBox(ctx: TabContext, ids: readonly string[], shown: boolean): Rect | null {
  const [box, setBox] = useState<Rect | null>(null);
  useEffect(() => {
    if (!shown) {
      setBox(null);
      return;
    }
    let frame = 0;
    const read = () => {
      frame = 0;
      const next = selectionBox(ctx, ids);
      setBox((before) => (before && next && before.x === next.x && before.y === next.y && before.width === next.width && before.height === next.height ? before : next));
    };
    const schedule = () => {
      if (!frame) frame = requestAnimationFrame(read);
    };
    read();
    const offs = [ctx.ui.subscribe(schedule), ctx.surface.subscribe(schedule), ctx.session.history.subscribe(schedule)];
    window.addEventListener("resize", schedule);
    return () => {
      for (const off of offs) off();
      window.removeEventListener("resize", schedule);
      if (frame) cancelAnimationFrame(frame);
    };
  }, [ctx, ids, shown]);
  return box;
}

export function AskBox({ ctx }: { ctx: TabContext }) {
  const selection = useStore(ctx.ui, (s) => s.selection);
  const allowed = useStore(ctx.ui, mayAsk);
  const [open, setOpen] = useState(false);
  const [text, setText] = useState("");
  const input = useRef<HTMLInputElement>(null);
  const box = useSelectionBox(ctx, selection, allowed);

  // A new selection closes the question.
  useEffect(() => {
    setOpen(false);
    setText("");
  }, [selection]);
  useEffect(() => {
    if (!allowed) setOpen(false);
  }, [allowed]);
  useEffect(() => {
    if (open) input.current?.focus();
  }, [open]);
  useEffect(
    () =>
      registerMenuActions({
        [ASK_COMMAND]: () => {
          if (mayAsk(ctx.ui.getState())) setOpen(true);
        },
      }),
    [ctx],
  );

  if (!allowed || !box) return null;
  const close = () => {
    setOpen(false);
    setText("");
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    event.stopPropagation();
    if (event.key === "Escape") {
      event.preventDefault();
      close();
    } else if (event.key === "Enter" && !event.nativeEvent.isComposing) {
      event.preventDefault();
      const question = text.trim();
      if (!question) return;
      askChat(ctx.session, { text: question, ids: [...selection] });
      if (ctx.ui.getState().sidebarHidden) ctx.ui.setState({ sidebarHidden: false });
      close();
    }
  };
  const shortcut = menuShortcutLabel(ASK_COMMAND);
  const tooltip = shortcut ? `${CHAT_TEXTS.askTooltip} (${shortcut})` : CHAT_TEXTS.askTooltip;
  return (
    <div data-canvas-cover="" className="absolute z-20" style={{ left: box.x + box.width + 6, top: box.y - 28 }}>
      {open ? (
        <input
          ref={input}
          value={text}
          aria-label={CHAT_TEXTS.askLabel}
          placeholder={CHAT_TEXTS.askPlaceholder}
          onChange={(event) => setText(event.target.value)}
          onKeyDown={onKeyDown}
          onBlur={() => {
            if (!text.trim()) close();
          }}
          className="h-7 w-64 rounded-md border border-violet-500/50 bg-neutral-900 px-2 text-xs text-neutral-100 shadow-lg outline-none placeholder:text-neutral-500"
        />
      ) : (
        <button
          type="button"
          title={tooltip}
          aria-label={CHAT_TEXTS.askTooltip}
          onClick={() => setOpen(true)}
          className="flex h-6 items-center gap-1 rounded-md bg-violet-600 px-2 text-[11px] font-medium text-white shadow hover:bg-violet-500"
        >
          <Icon icon={Sparkles} size={12} />
          {CHAT_TEXTS.ask}
        </button>
      )}
    </div>
  );
}
