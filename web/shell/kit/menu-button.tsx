// A button that opens a menu: a native GTK popup below it in the desktop host, the page's own menu elsewhere.

import type { ReactNode } from "react";
import { Check } from "lucide-react";
import { hasDesktopFacilities, menuPositionBelow, popupMenu, type PopupMenuItem } from "../bridge";
import { Icon } from "./icon";
import { Menu } from "./primitives";
import { cn } from "./cn";

const itemClass =
  "flex h-7 cursor-default items-center gap-2 rounded px-2 text-xs text-neutral-200 outline-none data-[highlighted]:bg-sky-600 data-[disabled]:text-neutral-500";

export interface MenuButtonProps {
  /** The button's accessible name. */
  label: string;
  items: () => PopupMenuItem[];
  className?: string;
  disabled?: boolean;
  /** Which edge of the button the page's own menu lines up with. */
  align?: "start" | "end";
  children: ReactNode;
}

export function MenuButton({ label, items, className, disabled, align = "start", children }: MenuButtonProps) {
  const buttonClass = cn("flex items-center outline-none focus-visible:ring-1 focus-visible:ring-sky-500", className);
  if (hasDesktopFacilities) {
    return (
      <button
        type="button"
        aria-label={label}
        aria-haspopup="menu"
        disabled={disabled}
        onClick={(event) => void popupMenu(items(), menuPositionBelow(event.currentTarget))}
        className={buttonClass}
      >
        {children}
      </button>
    );
  }
  return (
    <Menu.Root>
      <Menu.Trigger aria-label={label} disabled={disabled} className={buttonClass}>
        {children}
      </Menu.Trigger>
      <Menu.Portal>
        <Menu.Positioner className="z-50 outline-none" sideOffset={2} align={align}>
          <Menu.Popup className="min-w-[10rem] rounded-md border border-neutral-700 bg-neutral-900 p-1 shadow-xl outline-none">
            <MenuItems items={items()} />
          </Menu.Popup>
        </Menu.Positioner>
      </Menu.Portal>
    </Menu.Root>
  );
}

function MenuItems({ items }: { items: PopupMenuItem[] }) {
  return items.map((item, index) => {
    if (item.type === "separator") return <Menu.Separator key={`separator-${index}`} className="mx-1 my-1 h-px bg-neutral-700" />;
    const checks = items.some((i) => i.type !== "separator" && i.checked !== undefined);
    return (
      <Menu.Item key={`${index}:${item.label}`} className={itemClass} disabled={item.enabled === false} onClick={() => item.run()}>
        {checks ? <span className="w-3">{item.checked ? <Icon icon={Check} size={12} /> : null}</span> : null}
        <span className="flex-1">{item.label}</span>
        {item.accelerator ? <span className="pl-4 text-neutral-400">{item.accelerator}</span> : null}
      </Menu.Item>
    );
  });
}
