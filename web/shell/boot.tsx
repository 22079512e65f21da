import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { RouterProvider } from "@tanstack/react-router";
import { registerMenuActions } from "./menus/actions";
import { installMenuShortcuts } from "./menus/keys";
import { listenNativeMenu } from "./menus/native";
import { registerShellMenuActions } from "./menus/shell-actions";
import { hostPresent, isDesktop, isSettingsWindow } from "./env";
import { installFocusRegionKey } from "./focus-regions";
import { installOpenIntake } from "./intake";
import { installPalette } from "./palette/install";
import { followJobBadge } from "./jobs/store";
import { installErrorToasts } from "./kit/toasts";
import { createLogger } from "./log";
import { flushErrorReports, initErrorReporting, installGlobalErrorHandlers, installLogSink, reportReactError, type TracedRouter } from "./report";
import { createAppRouter, type AppRouter } from "./routes";
import { service } from "./services";
import { SettingsWindow, startSettingsWindow } from "./settings-window";
import { activeTab, tabStore } from "./tabs";
import { installAutomationProbe } from "./automation-probe";
import { installContextMenuRouting, installNavigationKeyGuard } from "./context-menu";
import { installFileDropTarget } from "./window-life";
import { guardWindowClose } from "./quit";
import { followMenuChecks, startSettingsFile } from "./settings";

const log = createLogger("Shell");

function step(name: string, run: () => unknown): void {
  try {
    const result = run();
    if (result instanceof Promise) result.catch((error) => log.error(`${name} failed:`, error));
  } catch (error) {
    log.error(`${name} failed:`, error);
  }
}

/** While the active tab is a design, `design.rename` starts renaming it in place. */
export function followRenameAction(): void {
  let unregister: (() => void) | null = null;
  const sync = () => {
    const tab = activeTab();
    unregister?.();
    unregister = null;
    if (tab.kind !== "design") return;
    unregister = registerMenuActions({ "design.rename": () => service("startRenamingTab")?.(tab.id) });
  };
  sync();
  tabStore.subscribe((state, previous) => {
    if (state.activeId !== previous.activeId) sync();
  });
}

let shellStarted = false;

export function startShell(): void {
  if (shellStarted) return;
  shellStarted = true;
  step("Error toasts", installErrorToasts);
  step("Navigation keys", () => installNavigationKeyGuard(window));
  step("File drop target", installFileDropTarget);
  step("Rename action", followRenameAction);
  step("Focus regions", installFocusRegionKey);
  step("Shell menu actions", () => registerShellMenuActions(isDesktop));
  step("Command palette", installPalette);
  step("Menu shortcuts", () => installMenuShortcuts());
  if (hostPresent) {
    step("Native menu events", listenNativeMenu);
    step("Context menu", () => installContextMenuRouting(window));
    step("Window close guard", () => guardWindowClose().catch((error) => log.warn("Could not guard the window close button:", error)));
    step("Settings file", startSettingsFile);
    step("Menu check marks", followMenuChecks);
    step("Dock badge", async () => {
      const { getCurrentWindow } = await import("./host/window");
      const current = getCurrentWindow();
      followJobBadge(
        (count) => current.setBadgeCount(count),
        (error) => log.warn("Could not set the Dock badge:", error),
      );
    });
    step("Open intake", installOpenIntake);
  }
}

export interface BootResult {
  router: AppRouter;
}

/** The host loads the page as "/index.html"; the routes know it as "/". */
export function normaliseEntryAddress(): void {
  if (window.location.pathname === "/index.html") {
    window.history.replaceState(window.history.state, "", `/${window.location.search}${window.location.hash}`);
  }
}

export function boot(): BootResult | undefined {
  normaliseEntryAddress();
  const router = createAppRouter();
  step("Crash reporting", () => initErrorReporting(router as unknown as TracedRouter));
  step("Global error handlers", installGlobalErrorHandlers);
  step("Log sink", installLogSink);
  step("Automation probe", installAutomationProbe);
  window.addEventListener("pagehide", () => void flushErrorReports());

  const element = document.getElementById("app");
  if (!element) throw new Error("index.html has no #app element");

  const root = createRoot(element, {
    onUncaughtError: (error, info) => reportReactError(error, info),
    onCaughtError: (error, info) => reportReactError(error, info),
    onRecoverableError: (error, info) => reportReactError(error, info),
  });

  if (isSettingsWindow) {
    startSettingsWindow((window as { __plovikSettingsWindow?: { pane?: unknown; accountForm?: unknown } }).__plovikSettingsWindow);
    step("Settings file", startSettingsFile);
    const Settings = service("SettingsApp") ?? SettingsWindow;
    root.render(<StrictMode>{<Settings />}</StrictMode>);
    return { router };
  }
  root.render(
    <StrictMode>
      <RouterProvider router={router} />
    </StrictMode>,
  );
  startShell();
  return { router };
}
