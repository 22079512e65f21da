import { useCallback, useEffect, useRef, useState, useSyncExternalStore, type KeyboardEvent, type MouseEvent } from "react";
import { useStore } from "zustand";
import { Code2, House, PenTool, Plus, X } from "lucide-react";
import { joinMenuGroups, showInFinder, type PopupMenuItem } from "./bridge";
import { registerMenuSurface } from "./context-menu";
import { Icon } from "./kit/icon";
import { createLogger } from "./log";
import { notAvailable, onServicesChange, provideShellServices, service, type ShellServices, type TabStatusStore } from "./services";
import { activateTab, showHomeTab, tabStore, type Tab } from "./tabs";
import { WithTooltip } from "./kit/tooltip";
import { preferences } from "./preferences";
import { AutosaveSwitch, useFullScreen, WindowControls } from "./top-bar-controls";
import { AgentTabRim } from "./agent-glow";
import { renameAfterMenus, renameState, renameTab, RenameField } from "./top-bar-rename";

export { finishRename, renameTab } from "./top-bar-rename";

const log = createLogger("Shell");

export const TOP_BAR_TEXTS = {
  tabs: "Tabs",
  home: "Home",
  newTab: "New tab",
  unsaved: "Unsaved changes",
  unsavedPart: "unsaved changes",
  agentPart: "an agent is editing",
  agent: "An agent is editing",
  close: (name: string) => `Close ${name}`,
  rename: "Rename…",
  duplicate: "Duplicate",
  showInFinder: "Show in Finder",
  closeTab: "Close Tab",
  closeOthers: "Close Other Tabs",
  closeRight: "Close Tabs to the Right",
  saved: "Saved",
} as const;

/** How long "Saved" shows after the last save. */
export const SAVED_NOTICE_MS = 1600;

function useService<K extends keyof ShellServices>(key: K): ShellServices[K] | undefined {
  return useSyncExternalStore(onServicesChange, () => service(key));
}

const noStatus = () => () => {};

/** The tab's status ({name, dirty}), followed while the tab is shown. */
function useTabStatus(tab: Tab): { name: string; dirty: boolean } | null {
  const tabDirty = useService("tabDirty");
  const store: TabStatusStore | null = tab.kind === "home" ? null : (tabDirty?.(tab) ?? null);
  const subscribe = useCallback((listener: () => void) => (store ? store.subscribe(listener) : noStatus()), [store]);
  return useSyncExternalStore(subscribe, () => store?.getState() ?? null);
}

function fallbackName(tab: Tab): string {
  return tab.kind === "home" ? TOP_BAR_TEXTS.home : tab.kind === "design" ? "Design" : "Project";
}

function closeTab(id: string): void {
  void closeTabs([id]);
}

/** Closes the tabs one after another, each once the one before has closed; a tab kept open stops the rest. */
export async function closeTabs(ids: readonly string[]): Promise<void> {
  const close = service("closeTab");
  if (!close) return notAvailable("Closing tabs");
  for (const id of ids) {
    try {
      if ((await close(id)) === false) return;
    } catch (error) {
      log.warn("Could not close the tab:", error);
      return;
    }
  }
}

function duplicate(tabId: string): void {
  const run = service("duplicateTabDesign");
  if (!run) return notAvailable("Duplicating designs");
  void Promise.resolve(run(tabId)).catch((error) => log.warn("Could not duplicate the design:", error));
}

/** Whether an agent is editing the tab's design: its chat is working and the agent glow is on. */
function useAgentEditing(tab: Tab): boolean {
  const agentWorking = useService("agentWorking");
  const store = tab.kind === "home" ? null : (agentWorking?.(tab) ?? null);
  const subscribe = useCallback((listener: () => void) => (store ? store.subscribe(listener) : noStatus()), [store]);
  const working = useSyncExternalStore(subscribe, () => store?.getState() === true);
  const glow = useStore(preferences, (p) => p.agentGlow.enabled);
  return working && glow;
}

/** The menu of a tab in the strip. */
export function tabMenu(tab: Tab): PopupMenuItem[] {
  const { tabs } = tabStore.getState();
  const closable = tabs.filter((t) => t.kind !== "home");
  const after = tabs.slice(tabs.findIndex((t) => t.id === tab.id) + 1);
  const others = closable.filter((t) => t.id !== tab.id);
  const place = service("tabPlace")?.(tab) ?? null;
  return joinMenuGroups([
    tab.kind === "design"
      ? [
          { label: TOP_BAR_TEXTS.rename, run: () => renameAfterMenus(tab.id) },
          { label: TOP_BAR_TEXTS.duplicate, run: () => duplicate(tab.id) },
        ]
      : [],
    place ? [{ label: TOP_BAR_TEXTS.showInFinder, run: () => void showInFinder(place) }] : [],
    [
      { label: TOP_BAR_TEXTS.closeTab, run: () => void closeTabs([tab.id]) },
      { label: TOP_BAR_TEXTS.closeOthers, enabled: others.length > 0, run: () => void closeTabs(others.map((t) => t.id)) },
      { label: TOP_BAR_TEXTS.closeRight, enabled: after.length > 0, run: () => void closeTabs(after.map((t) => t.id)) },
    ],
  ]);
}

function tabMenuFor(element: Element): PopupMenuItem[] {
  const id = element.getAttribute("data-tab-id");
  const tab = tabStore.getState().tabs.find((t) => t.id === id);
  return tab && tab.kind !== "home" ? tabMenu(tab) : [];
}

/** Moves the keyboard focus along the strip: arrows wrap around, Home and End go to the ends. */
function moveFocus(event: KeyboardEvent<HTMLElement>): boolean {
  const list = event.currentTarget.closest('[role="tablist"]');
  if (!list) return false;
  const tabs = [...list.querySelectorAll<HTMLElement>('[role="tab"]')];
  const at = tabs.indexOf(event.currentTarget);
  const to =
    event.key === "ArrowLeft" ? (at - 1 + tabs.length) % tabs.length
    : event.key === "ArrowRight" ? (at + 1) % tabs.length
    : event.key === "Home" ? 0
    : event.key === "End" ? tabs.length - 1
    : -1;
  if (to < 0) return false;
  tabs[to]?.focus();
  return true;
}

function TabItem({ tab, active }: { tab: Tab; active: boolean }) {
  const tabName = useService("tabName");
  const status = useTabStatus(tab);
  const name = tab.kind === "home" ? TOP_BAR_TEXTS.home : (tabName?.(tab) ?? fallbackName(tab));
  const dirty = status?.dirty === true;
  const agent = useAgentEditing(tab);
  const renaming = useStore(renameState, (r) => r?.tabId === tab.id);
  const label = [name, ...(dirty ? [TOP_BAR_TEXTS.unsavedPart] : []), ...(agent ? [TOP_BAR_TEXTS.agentPart] : [])].join(", ");

  const onKeyDown = (event: KeyboardEvent<HTMLElement>) => {
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      activateTab(tab.id);
    } else if (moveFocus(event)) event.preventDefault();
  };
  const onAuxClick = (event: MouseEvent) => {
    if (event.button !== 1 || tab.kind === "home") return;
    event.preventDefault();
    closeTab(tab.id);
  };
  const onDoubleClick = (event: MouseEvent) => {
    if (event.button !== 0 || tab.kind !== "design" || renaming) return;
    renameTab(tab.id);
  };

  if (tab.kind === "home") {
    return (
      <WithTooltip label={TOP_BAR_TEXTS.home}>
        <div
          role="tab"
          aria-selected={active}
          aria-label={TOP_BAR_TEXTS.home}
          tabIndex={active ? 0 : -1}
          onClick={() => activateTab(tab.id)}
          onKeyDown={onKeyDown}
          className="flex h-7 cursor-default items-center rounded-md px-2 text-neutral-400 outline-none hover:text-neutral-100 focus-visible:ring-1 focus-visible:ring-sky-500 aria-selected:bg-neutral-800 aria-selected:text-neutral-100"
        >
          <Icon icon={House} />
        </div>
      </WithTooltip>
    );
  }
  return (
    <div role="presentation" className="group relative flex h-7 max-w-56 items-center rounded-md text-xs text-neutral-300 has-[[aria-selected=true]]:bg-neutral-800 has-[[aria-selected=true]]:text-neutral-100">
      <div
        role="tab"
        aria-selected={active}
        aria-label={label}
        tabIndex={active ? 0 : -1}
        data-tab-id={tab.id}
        data-context-menu="tab"
        onClick={() => activateTab(tab.id)}
        onKeyDown={onKeyDown}
        onMouseDown={(event) => event.button === 1 && event.preventDefault()}
        onAuxClick={onAuxClick}
        onDoubleClick={onDoubleClick}
        className="flex h-full min-w-0 cursor-default items-center gap-1.5 rounded-md pl-2.5 pr-1 outline-none focus-visible:ring-1 focus-visible:ring-sky-500"
      >
        {agent ? <AgentTabRim /> : null}
        {agent && !active ? <span role="img" aria-label={TOP_BAR_TEXTS.agent} className="size-1.5 shrink-0 animate-pulse rounded-full bg-violet-400" /> : null}
        <Icon icon={tab.kind === "design" ? PenTool : Code2} className="shrink-0 text-neutral-500" />
        {renaming ? <RenameField tabId={tab.id} name={name} /> : <span className="truncate">{name}</span>}
        {dirty ? <span role="img" aria-label={TOP_BAR_TEXTS.unsaved} className="size-1.5 shrink-0 rounded-full bg-neutral-300" /> : null}
      </div>
      <WithTooltip label={TOP_BAR_TEXTS.close(name)}>
        <button
          type="button"
          aria-label={TOP_BAR_TEXTS.close(name)}
          tabIndex={-1}
          onClick={(event) => {
            event.stopPropagation();
            closeTab(tab.id);
          }}
          className="mr-1 flex size-5 shrink-0 items-center justify-center rounded text-neutral-500 opacity-0 hover:bg-neutral-700 hover:text-neutral-100 group-hover:opacity-100 group-has-[[aria-selected=true]]:opacity-100"
        >
          <Icon icon={X} size={12} />
        </button>
      </WithTooltip>
    </div>
  );
}

/** "Saved" for a moment after each save; a later save keeps it up from its own time. */
function SavedNotice() {
  const saves = useService("savedAt");
  const subscribe = useCallback((listener: () => void) => (saves ? saves.subscribe(listener) : noStatus()), [saves]);
  const at = useSyncExternalStore(subscribe, () => saves?.getState().at ?? null);
  const before = useRef(at);
  const [shown, setShown] = useState(false);
  useEffect(() => {
    if (at === null || at === before.current) return;
    setShown(true);
    const timer = setTimeout(() => setShown(false), SAVED_NOTICE_MS);
    return () => clearTimeout(timer);
  }, [at]);
  return shown ? (
    <span role="status" className="shrink-0 px-2 text-xs text-neutral-400">
      {TOP_BAR_TEXTS.saved}
    </span>
  ) : null;
}

/** The strip of open tabs at the top of the window. */
export function TopBar() {
  const tabs = useStore(tabStore, (s) => s.tabs);
  const activeId = useStore(tabStore, (s) => s.activeId);
  const designActive = useStore(tabStore, (s) => s.tabs.find((t) => t.id === s.activeId)?.kind === "design");
  const fullScreen = useFullScreen();
  useEffect(() => registerMenuSurface("tab", tabMenuFor), []);
  // The rename a menu asks for (design.rename) waits for that menu to close.
  useEffect(() => provideShellServices({ startRenamingTab: (id: string) => renameAfterMenus(id) }), []);
  const newTab = () => {
    if (activeId !== "home") return showHomeTab();
    const create = service("newDesignTab");
    if (create) create();
    else notAvailable("New designs");
  };
  return (
    <header className="flex h-10 shrink-0 items-center gap-1 border-b border-neutral-800 bg-[#0b0b0b] px-2 select-none">
      {fullScreen ? <WindowControls /> : null}
      <div role="tablist" aria-label={TOP_BAR_TEXTS.tabs} className="flex min-w-0 items-center gap-1 overflow-x-auto">
        {tabs.map((tab) => (
          <TabItem key={tab.id} tab={tab} active={tab.id === activeId} />
        ))}
      </div>
      <WithTooltip label={TOP_BAR_TEXTS.newTab}>
        <button
          type="button"
          aria-label={TOP_BAR_TEXTS.newTab}
          onClick={newTab}
          className="flex size-7 shrink-0 items-center justify-center rounded-md text-neutral-400 hover:bg-neutral-800 hover:text-neutral-100"
        >
          <Icon icon={Plus} />
        </button>
      </WithTooltip>
      <div className="min-w-0 flex-1" />
      {designActive ? <AutosaveSwitch /> : null}
      <SavedNotice />
    </header>
  );
}
