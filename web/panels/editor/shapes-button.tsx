// The rail's shapes button: the current shape tool, or the one chosen last; a hold, a right
// click or its corner trigger opens the menu of the six shapes.

import { useEffect, useRef, useState, type MouseEvent, type PointerEvent } from "react";
import { useStore } from "zustand";
import { ArrowUpRight, ChevronRight, Circle, Minus, Pentagon, Square, Star, type LucideIcon } from "lucide-react";
import type { Tool } from "../../session/canvas/ui-store";
import type { TabContext } from "../../session/design/context";
import { chooseTool, lastShape, SHAPE_TOOLS } from "../../session/editor/actions";
import { commandInfo, commandShortcut, commandTooltip, formatShortcut } from "../../shell/menus/commands";
import { Icon } from "../../shell/kit/icon";
import { Menu } from "../../shell/kit/primitives";
import { RailButton } from "./rail-button";
import { EDITOR_TEXTS } from "./texts";

/** How long the primary button is held before the shapes menu opens instead of a click. */
export const SHAPES_HOLD_MS = 400;

export const SHAPE_ICONS: Record<string, LucideIcon> = {
  rectangle: Square, ellipse: Circle, line: Minus, arrow: ArrowUpRight, polygon: Pentagon, star: Star,
};

const isShape = (tool: Tool) => SHAPE_TOOLS.includes(tool);
export const toolLabel = (tool: Tool) => commandInfo(`tool.${tool}`)?.label ?? tool;

export function ShapesButton({ ctx }: { ctx: TabContext }) {
  const tool = useStore(ctx.ui, (s) => s.tool);
  const preview = useStore(ctx.ui, (s) => s.mode === "preview");
  const remembered = useStore(lastShape);
  const shape = isShape(tool) ? tool : remembered;
  const [menuOpen, setMenuOpen] = useState(false);
  const anchor = useRef<HTMLButtonElement>(null);
  const hold = useRef<ReturnType<typeof setTimeout> | null>(null);
  const held = useRef(false);

  const cancelHold = () => {
    if (hold.current !== null) clearTimeout(hold.current);
    hold.current = null;
  };
  useEffect(() => cancelHold, []);
  const openMenu = () => {
    if (!preview) setMenuOpen(true);
  };
  const onPointerDown = (event: PointerEvent<HTMLButtonElement>) => {
    held.current = false;
    if (event.button !== 0 || preview) return;
    cancelHold();
    hold.current = setTimeout(() => {
      hold.current = null;
      held.current = true;
      openMenu();
    }, SHAPES_HOLD_MS);
  };
  const onClick = () => {
    cancelHold();
    // The click that ends a hold opened the menu; it does not also choose the shown shape.
    if (held.current) {
      held.current = false;
      return;
    }
    chooseTool(ctx, shape);
  };
  const onContextMenu = (event: MouseEvent) => {
    event.preventDefault();
    cancelHold();
    openMenu();
  };
  const tooltip = preview ? EDITOR_TEXTS.leavePreview : `${commandTooltip(`tool.${shape}`) ?? toolLabel(shape)}${EDITOR_TEXTS.moreShapesHint}`;
  const pressed = !preview && tool === shape;

  return (
    <div className="relative">
      <RailButton
        ref={anchor}
        label={toolLabel(shape)}
        tooltip={tooltip}
        icon={SHAPE_ICONS[shape] ?? Square}
        pressed={pressed}
        accent
        disabled={preview}
        onClick={onClick}
        onPointerDown={onPointerDown}
        onPointerUp={() => {
          if (hold.current !== null) cancelHold();
        }}
        onPointerLeave={cancelHold}
        onPointerCancel={cancelHold}
        onContextMenu={onContextMenu}
      />
      <button
        type="button"
        aria-label={EDITOR_TEXTS.moreShapes}
        aria-haspopup="menu"
        aria-expanded={menuOpen}
        disabled={preview}
        onClick={openMenu}
        className="absolute right-0 bottom-0 flex size-3 items-center justify-center rounded-sm text-neutral-500 hover:text-neutral-100 disabled:opacity-40"
      >
        <Icon icon={ChevronRight} size={8} className="rotate-45" />
      </button>
      <Menu.Root open={menuOpen} onOpenChange={setMenuOpen}>
        <Menu.Portal>
          <Menu.Positioner anchor={anchor} side="right" align="start" sideOffset={8} className="z-50 outline-none">
            <Menu.Popup aria-label={EDITOR_TEXTS.moreShapes} className="min-w-44 rounded-md border border-neutral-700 bg-neutral-900 p-1 text-xs text-neutral-100 shadow-xl outline-none">
              {SHAPE_TOOLS.map((s) => (
                <Menu.Item
                  key={s}
                  onClick={() => chooseTool(ctx, s)}
                  className="flex h-7 cursor-default items-center gap-2 rounded px-2 outline-none select-none data-[highlighted]:bg-sky-600"
                >
                  <Icon icon={SHAPE_ICONS[s] ?? Square} />
                  <span className="flex-1">{toolLabel(s)}</span>
                  <span className="text-neutral-400">{formatShortcut(commandShortcut(`tool.${s}`))}</span>
                </Menu.Item>
              ))}
            </Menu.Popup>
          </Menu.Positioner>
        </Menu.Portal>
      </Menu.Root>
    </div>
  );
}
