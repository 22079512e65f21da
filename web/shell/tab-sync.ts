import { notAvailable, service } from "./services";
import { activeTab, showHomeTab, tabPath, tabStore } from "./tabs";

let switching = false;
const guardListeners = new Set<() => void>();

export function isSwitchingTabs(): boolean {
  return switching;
}

/** Runs a tab switch started by code; address changes meanwhile are not taken as navigation. */
export async function whileSwitchingTabs<T>(action: () => Promise<T> | T): Promise<T> {
  switching = true;
  try {
    return await action();
  } finally {
    switching = false;
    for (const l of [...guardListeners]) l();
  }
}

export function onTabSwitchGuardCleared(listener: () => void): () => void {
  guardListeners.add(listener);
  return () => guardListeners.delete(listener);
}

function decoded(path: string): string {
  try {
    return decodeURIComponent(path);
  } catch {
    return path;
  }
}

/** Paths compare by what they name, whether or not their characters are percent-encoded. */
export function samePath(a: string, b: string): boolean {
  return decoded(a) === decoded(b);
}

const CLOUD_PATH = /^\/f\/([^/]+)\/?$/;

/** Turns an address the user went to into the tab it names. */
export function addressToTab(pathname: string): void {
  if (switching || samePath(pathname, tabPath(activeTab()))) return;
  const cloud = CLOUD_PATH.exec(pathname);
  if (cloud) {
    const fileId = decoded(cloud[1]);
    const open = service("openCloudDesign");
    if (open) void open(fileId);
    else notAvailable("Opening cloud designs");
    return;
  }
  if (pathname === "/design") {
    const show = service("showDesignTab");
    if (show) show();
    else notAvailable("The design tab");
    return;
  }
  showHomeTab();
  if (pathname === "/logos") (service("openLogoTool") ?? (() => notAvailable("The logo generation tool")))();
  else if (pathname === "/cli") (service("openCliTool") ?? (() => notAvailable("The CLI design tool")))();
}

/** Calls `go` with the active tab's address whenever the active tab changes or the guard clears. */
export function followActiveTab(go: (path: string) => void): () => void {
  const sync = () => go(tabPath(activeTab()));
  const stopTabs = tabStore.subscribe((state, previous) => {
    if (state.activeId !== previous.activeId || activeTab(state) !== activeTab(previous)) sync();
  });
  const stopGuard = onTabSwitchGuardCleared(sync);
  return () => {
    stopTabs();
    stopGuard();
  };
}
