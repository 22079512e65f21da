import { useEffect } from "react";
import { useStore } from "zustand";
import { LayoutGrid, List, Plus, SlidersHorizontal } from "lucide-react";
import type { PopupMenuItem } from "../bridge";
import type { ContextMenuEntry } from "../context-menu";
import { appVersion, hostPresent } from "../env";
import { Button } from "../kit/button";
import { ContextMenuArea } from "../kit/context-menu-area";
import { Icon } from "../kit/icon";
import { WithTooltip } from "../kit/tooltip";
import { notAvailable, service } from "../services";
import { storage } from "./actions";
import { cardMenuAt, CARD_MENU_TEXTS } from "./cards";
import { Designs } from "./designs";
import { followListing, homeListing, refreshListing, type ListingDeps } from "./listing";
import { MenuButton } from "../kit/menu-button";
import { RecoveredDesigns } from "./recovered-designs";
import { Sidebar } from "./sidebar";
import { allMacProjects, hiddenTemplates, homeSearch, homeView, showArchived, toggleView } from "./state";
import { TemplatesSection } from "./templates-section";
import { followHomeThumbnails } from "./thumbnails";

export const HOME_TEXTS = {
  title: (version: string) => `Plovik ${version}`,
  create: "Create",
  newDesign: "New design",
  logo: "Logo",
  cliText: "CLI text",
  listView: "List view",
  gridView: "Grid view",
  openLocalFile: "Open local file",
  openFailed: "Could not open the design",
  menuNewDesign: "New Design",
  openProject: "Open Project…",
  openOnMac: "Open Project on Another Mac…",
  clone: "Clone from GitHub…",
  showArchived: "Show Archived Designs",
  showRecent: "Show Recent Designs",
  allMacProjects: "Show All Mac Projects",
  launchmarkOnly: "Show Only Launchmark Apps",
  showTemplates: "Show Templates",
} as const;

function newDesign(): void {
  const create = service("newDesignTab");
  if (!create) return notAvailable("Making designs");
  create();
}

/** What Home lists through: the storage engine of this window and its preferred provider. */
export function listingDeps(): ListingDeps | null {
  const s = storage();
  if (!s) return null;
  return {
    engine: s.engine,
    current: () => s.preferredProvider(),
    owner: () => null,
    list: (providerId) => s.engine.providers.adapter(providerId).listDocuments(),
  };
}

// The element the last context menu was asked on, so that a card's menu wins over the background's.
let menuTarget: Element | null = null;

export function backgroundMenu(): ContextMenuEntry[] {
  const card = cardMenuAt(menuTarget);
  if (card) return card;
  const archived = showArchived.getState();
  const allMac = allMacProjects.getState();
  return [
    { label: HOME_TEXTS.menuNewDesign, run: newDesign },
    { label: HOME_TEXTS.openProject, run: () => notAvailable("Code projects") },
    ...(hostPresent
      ? [
          { label: HOME_TEXTS.openOnMac, run: () => notAvailable("Projects on other Macs") },
          { label: HOME_TEXTS.clone, run: () => notAvailable("Cloning from GitHub") },
        ]
      : []),
    { type: "separator" },
    { label: archived ? HOME_TEXTS.showRecent : HOME_TEXTS.showArchived, run: () => showArchived.setState(!archived, true) },
    { label: allMac ? HOME_TEXTS.launchmarkOnly : HOME_TEXTS.allMacProjects, run: () => allMacProjects.setState(!allMac, true) },
    { label: HOME_TEXTS.showTemplates, run: () => hiddenTemplates.setState([], true) },
  ];
}

const menuButton = (label: string, items: () => PopupMenuItem[]) => (
  <MenuButton label={label} items={items} align="end" className="size-7 justify-center rounded-md text-neutral-400 hover:bg-neutral-800 hover:text-neutral-100">
    <Icon icon={SlidersHorizontal} size={14} />
  </MenuButton>
);

/** The Home tab: where a window starts, with the designs of the current storage, templates, and the ways to make or open a design. */
export function HomeScreen() {
  const view = useStore(homeView);
  const archived = useStore(showArchived);
  const searching = useStore(homeSearch, (s) => s.trim() !== "");
  useEffect(() => {
    const deps = listingDeps();
    if (!deps) {
      homeListing.setState({ state: "failed", message: "Storage is not available in this window.", documents: [] }, true);
      return;
    }
    const stopListing = followListing(deps);
    const stopThumbnails = followHomeThumbnails();
    return () => {
      stopListing();
      stopThumbnails();
    };
  }, []);
  const retry = () => {
    const deps = listingDeps();
    if (deps) void refreshListing(deps);
  };
  return (
    <div className="flex min-h-0 flex-1">
      <Sidebar />
      <ContextMenuArea
        entries={backgroundMenu}
        dangerous={CARD_MENU_TEXTS.delete}
        onContextMenuCapture={(event) => (menuTarget = event.target instanceof Element ? event.target : null)}
        className="flex min-w-0 flex-1 flex-col gap-6 overflow-y-auto p-6">
        <header className="flex items-center justify-between gap-4">
          <h1 className="text-lg font-semibold text-neutral-100">{HOME_TEXTS.title(appVersion)}</h1>
          <div className="flex items-center gap-2">
            <WithTooltip label={view === "grid" ? HOME_TEXTS.listView : HOME_TEXTS.gridView}>
              <Button size="icon-sm" variant="ghost" aria-label={view === "grid" ? HOME_TEXTS.listView : HOME_TEXTS.gridView} onClick={toggleView}>
                <Icon icon={view === "grid" ? List : LayoutGrid} />
              </Button>
            </WithTooltip>
            <div role="group" aria-label={HOME_TEXTS.create} className="flex gap-2">
              <Button size="sm" onClick={newDesign}>
                <Icon icon={Plus} />
                {HOME_TEXTS.newDesign}
              </Button>
              <Button size="sm" variant="secondary" onClick={() => (service("openLogoTool") ?? (() => notAvailable("Logo generation")))()}>
                {HOME_TEXTS.logo}
              </Button>
              <Button size="sm" variant="secondary" onClick={() => (service("openCliTool") ?? (() => notAvailable("CLI designs")))()}>
                {HOME_TEXTS.cliText}
              </Button>
            </div>
          </div>
        </header>
        <RecoveredDesigns />
        {!searching && !archived ? <TemplatesSection menuButton={menuButton} /> : null}
        <Designs retry={retry} />
      </ContextMenuArea>
    </div>
  );
}
