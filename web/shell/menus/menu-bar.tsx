// The menu bar the page draws itself in an ordinary browser, where there is no native
// one: the same groups and items, each enabled while something answers it.

import type { ReactNode } from "react";
import { useStore } from "zustand";
import { Menu } from "@base-ui-components/react/menu";
import { Menubar } from "@base-ui-components/react/menubar";
import { Check, ChevronRight } from "lucide-react";
import { Icon } from "../kit/icon";
import { menuCheckedState, preferences, type Preferences } from "../preferences";
import { activeTab, tabStore } from "../tabs";
import { menuActions, menuText, runMenuAction, type MenuHandlers } from "./actions";
import { isMenuItem, isVisibleOn, menuGroups, menuShortcutLabel, projectGroup, type MenuEntry, type MenuGroup, type MenuItem } from "./model";

export const COMING_SOON = "Coming soon";

/** The entries a browser shows: those visible there, with no separator straight after another. */
export function browserEntries(entries: readonly MenuEntry[]): MenuEntry[] {
  const out: MenuEntry[] = [];
  for (const entry of entries) {
    if (!isVisibleOn(entry.target, false)) continue;
    if (!isMenuItem(entry) && out.length > 0 && !isMenuItem(out[out.length - 1])) continue;
    out.push(entry);
  }
  return out;
}

/** The groups a browser shows; "Project" only while a project tab is active. */
export function browserGroups(projectActive: boolean): MenuGroup[] {
  return menuGroups.filter((group) => group !== projectGroup || projectActive);
}

/** A menu with a checkbox item leaves room for the check in front of every item. */
export const indentsItems = (entries: readonly MenuEntry[]) => entries.some((e) => isMenuItem(e) && e.checkbox === true);

export function itemEnabled(item: MenuItem, handlers: Readonly<MenuHandlers>): boolean {
  return item.soon !== true && Object.hasOwn(handlers, item.id);
}

export function itemRightText(item: MenuItem): string | undefined {
  return item.soon ? COMING_SOON : menuShortcutLabel(item.id);
}

interface Shown {
  handlers: Readonly<MenuHandlers>;
  text: Readonly<Record<string, string>>;
  prefs: Preferences;
}

const itemClass =
  "flex h-7 cursor-default items-center gap-2 rounded px-2 text-[13px] text-neutral-100 outline-none select-none data-[highlighted]:bg-sky-600 data-[disabled]:text-neutral-500";
const popupClass = "max-h-[var(--available-height)] min-w-56 overflow-y-auto rounded-md border border-neutral-700 bg-neutral-900 p-1 shadow-xl outline-none";

function Row({ item, indent, check, right }: { item: MenuItem; indent: boolean; check: ReactNode; right?: ReactNode }) {
  return (
    <>
      {indent ? <span className="flex w-3.5 shrink-0 justify-center">{check}</span> : null}
      <span className="flex-1 truncate">{item.label}</span>
      {right}
    </>
  );
}

function Entries({ entries, shown }: { entries: readonly MenuEntry[]; shown: Shown }) {
  const visible = browserEntries(entries);
  const indent = indentsItems(visible);
  return visible.map((entry, index) => {
    if (!isMenuItem(entry)) return <Menu.Separator key={`separator-${index}`} className="mx-1 my-1 h-px bg-neutral-700" />;
    const item = { ...entry, label: shown.text[entry.id] ?? entry.label };
    if (item.sub) {
      return (
        <Menu.SubmenuRoot key={item.id}>
          <Menu.SubmenuTrigger className={itemClass} data-menu-id={item.id}>
            <Row item={item} indent={indent} check={null} right={<Icon icon={ChevronRight} size={12} />} />
          </Menu.SubmenuTrigger>
          <Menu.Portal>
            <Menu.Positioner className="z-50 outline-none" alignOffset={-4}>
              <Menu.Popup className={popupClass}>
                <Entries entries={item.sub} shown={shown} />
              </Menu.Popup>
            </Menu.Positioner>
          </Menu.Portal>
        </Menu.SubmenuRoot>
      );
    }
    const disabled = !itemEnabled(item, shown.handlers);
    const right = itemRightText(item);
    const rightText = right ? <span className="shrink-0 pl-6 text-xs text-neutral-400">{right}</span> : null;
    if (item.checkbox) {
      const checked = menuCheckedState[item.id]?.(shown.prefs) ?? false;
      return (
        <Menu.CheckboxItem key={item.id} className={itemClass} data-menu-id={item.id} disabled={disabled} checked={checked} onCheckedChange={() => runMenuAction(item.id)}>
          <Row item={item} indent check={<Menu.CheckboxItemIndicator keepMounted={false}><Icon icon={Check} size={12} /></Menu.CheckboxItemIndicator>} right={rightText} />
        </Menu.CheckboxItem>
      );
    }
    return (
      <Menu.Item key={item.id} className={itemClass} data-menu-id={item.id} disabled={disabled} onClick={() => runMenuAction(item.id)}>
        <Row item={item} indent={indent} check={null} right={rightText} />
      </Menu.Item>
    );
  });
}

/** The page's own menu bar, shown outside the desktop host. */
export function MenuBar() {
  const handlers = useStore(menuActions);
  const text = useStore(menuText);
  const prefs = useStore(preferences);
  const projectActive = useStore(tabStore, (s) => activeTab(s).kind === "project");
  const shown: Shown = { handlers, text, prefs };
  return (
    <Menubar className="flex h-7 shrink-0 items-center gap-0.5 border-b border-neutral-800 bg-[#0b0b0b] px-2 select-none" aria-label="Menu bar">
      {browserGroups(projectActive).map((group) => (
        <Menu.Root key={group.label}>
          <Menu.Trigger className="h-6 rounded px-2 text-[13px] text-neutral-300 outline-none hover:bg-neutral-800 data-[popup-open]:bg-neutral-800 data-[popup-open]:text-neutral-100">
            {group.label}
          </Menu.Trigger>
          <Menu.Portal>
            <Menu.Positioner className="z-50 outline-none" sideOffset={2} align="start">
              <Menu.Popup className={popupClass}>
                <Entries entries={group.items} shown={shown} />
              </Menu.Popup>
            </Menu.Positioner>
          </Menu.Portal>
        </Menu.Root>
      ))}
    </Menubar>
  );
}
