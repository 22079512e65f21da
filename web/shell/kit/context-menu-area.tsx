// An area of the page with a context menu of its own: inside the desktop host its entries
// go to the page's context-menu routing, which shows them as a native popup; in a browser
// a right click (or a long press on a touch screen) opens the page's own menu.

import { useEffect, useId, useRef, useState, type HTMLAttributes, type ReactNode, type Ref } from "react";
import { isContextMenuItem, registerMenuSurface, type ContextMenuEntry } from "../context-menu";
import { hostPresent } from "../env";
import { cn } from "./cn";
import { ContextMenu } from "./primitives";

export interface ContextMenuAreaProps extends Omit<HTMLAttributes<HTMLDivElement>, "children"> {
  /** The entries at the moment the menu opens. */
  entries: () => ContextMenuEntry[];
  /** The label of the entry drawn in the destructive style. */
  dangerous?: string;
  /** Classes of the page menu's popup (its width). */
  menuClassName?: string;
  ref?: Ref<HTMLDivElement>;
  children?: ReactNode;
}

export function ContextMenuArea(props: ContextMenuAreaProps) {
  return hostPresent ? <HostArea {...props} /> : <PageArea {...props} />;
}

function HostArea({ entries, dangerous: _dangerous, menuClassName: _menu, children, ...rest }: ContextMenuAreaProps) {
  const id = `area${useId()}`;
  const latest = useRef(entries);
  latest.current = entries;
  useEffect(() => registerMenuSurface(id, () => latest.current()), [id]);
  return (
    <div data-context-menu={id} {...rest}>
      {children}
    </div>
  );
}

function PageArea({ entries, dangerous, menuClassName, children, ...rest }: ContextMenuAreaProps) {
  const [shown, setShown] = useState<ContextMenuEntry[] | null>(null);
  const onOpenChange = (open: boolean) => {
    if (!open) return setShown(null);
    const now = entries();
    // A menu with nothing in it does not open.
    setShown(now.length > 0 ? now : null);
  };
  return (
    <ContextMenu.Root open={shown !== null} onOpenChange={onOpenChange}>
      <ContextMenu.Trigger {...rest}>{children}</ContextMenu.Trigger>
      <ContextMenu.Portal>
        <ContextMenu.Positioner className="z-50 outline-none">
          <ContextMenu.Popup
            className={cn("min-w-40 rounded-md border border-neutral-700 bg-neutral-900 p-1 text-xs text-neutral-100 shadow-xl outline-none", menuClassName)}
          >
            {(shown ?? []).map((entry, i) =>
              isContextMenuItem(entry) ? (
                <ContextMenu.Item
                  key={i}
                  disabled={entry.enabled === false}
                  onClick={() => void entry.run()}
                  className={cn(
                    "flex h-7 cursor-default items-center gap-4 rounded px-2 outline-none select-none data-[disabled]:opacity-40 data-[highlighted]:bg-sky-600",
                    entry.label === dangerous && "text-red-400 data-[highlighted]:bg-red-600 data-[highlighted]:text-white",
                  )}
                >
                  <span className="flex-1 truncate">{entry.label}</span>
                  {entry.shortcut ? <span className="text-neutral-400">{entry.shortcut}</span> : null}
                </ContextMenu.Item>
              ) : (
                <ContextMenu.Separator key={i} className="my-1 h-px bg-neutral-700" />
              ),
            )}
          </ContextMenu.Popup>
        </ContextMenu.Positioner>
      </ContextMenu.Portal>
    </ContextMenu.Root>
  );
}
