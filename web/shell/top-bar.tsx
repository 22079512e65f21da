import { useStore } from "zustand";
import { activateTab, tabStore, type Tab } from "./tabs";

function tabLabel(tab: Tab): string {
  return tab.kind === "home" ? "Home" : tab.kind === "design" ? "Design" : "Project";
}

/** The strip of open tabs at the top of the window. */
export function TopBar() {
  const { tabs, activeId } = useStore(tabStore);
  return (
    <header className="flex h-10 shrink-0 items-center gap-1 border-b border-neutral-800 bg-[#0b0b0b] px-2 select-none">
      <div role="tablist" aria-label="Tabs" className="flex items-center gap-1">
        {tabs.map((tab) => (
          <button
            key={tab.id}
            type="button"
            role="tab"
            aria-selected={tab.id === activeId}
            tabIndex={tab.id === activeId ? 0 : -1}
            onClick={() => activateTab(tab.id)}
            className="h-7 rounded-md px-3 text-xs text-neutral-300 aria-selected:bg-neutral-800 aria-selected:text-neutral-100"
          >
            {tabLabel(tab)}
          </button>
        ))}
      </div>
    </header>
  );
}
