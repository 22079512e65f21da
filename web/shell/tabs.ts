import { createStore } from "zustand/vanilla";

export type Tab =
  | { id: "home"; kind: "home" }
  | { id: string; kind: "design"; fileId?: string | null }
  | { id: string; kind: "project" };

export interface TabState {
  tabs: Tab[];
  activeId: string;
}

export const HOME_TAB: Tab = { id: "home", kind: "home" };

/** The open tabs; the home tab is always first. Design and project tabs are added by their subsystems. */
export const tabStore = createStore<TabState>(() => ({ tabs: [HOME_TAB], activeId: "home" }));

export function activeTab(state: TabState = tabStore.getState()): Tab {
  return state.tabs.find((t) => t.id === state.activeId) ?? HOME_TAB;
}

export function tabPath(tab: Tab): string {
  if (tab.kind === "home") return "/";
  if (tab.kind === "design" && tab.fileId) return `/f/${encodeURIComponent(tab.fileId)}`;
  return "/design";
}

export function showHomeTab(): void {
  tabStore.setState({ activeId: "home" });
}

export function activateTab(id: string): void {
  if (tabStore.getState().tabs.some((t) => t.id === id)) tabStore.setState({ activeId: id });
}

export function cycleTabs(step: number): void {
  const { tabs, activeId } = tabStore.getState();
  const at = tabs.findIndex((t) => t.id === activeId);
  const next = (((at + step) % tabs.length) + tabs.length) % tabs.length;
  tabStore.setState({ activeId: tabs[next].id });
}

export function tabByFileId(fileId: string): Tab | undefined {
  return tabStore.getState().tabs.find((t) => t.kind === "design" && t.fileId === fileId);
}
