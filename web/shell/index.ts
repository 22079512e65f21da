// What the page shell offers the other subsystems of the page.
export * from "./bridge";
export { createLogger, setLogSink, type Logger, type LogEntry, type LogLevel } from "./log";
export { ExpectedError, isExpectedError, serialiseError } from "./errors";
export {
  dismissOutdatedBackend,
  flushErrorReports,
  mergeReports,
  noteOutdatedBackend,
  outdatedBackend,
  reportError,
  reportReactError,
  scrubEvent,
  setReportBackend,
  setReportingUser,
  type ErrorReport,
  type ReportBackend,
  type ReportOptions,
} from "./report";
export { redact, redactValue } from "./redact";
export { fingerprintOf } from "./fingerprint";
export { idMaker, newId, randomHex, setRandomSource } from "./ids";
export * from "./kit";
export * from "./jobs";
export { provideShellServices, type PendingOpenFile, type Place, type ShellServices, type ThisMacDesign } from "./services";
export { hasMenuAction, menuActions, menuText, registerMenuActions, registerWhileWatching, runMenuAction, setMenuText, type MenuHandler, type MenuHandlers } from "./menus/actions";
export { ignoreInTextField, isTextEntry, isTypingTarget, keyWasHandled, markKeyHandled } from "./menus/keys";
export { activateTab, activeTab, cycleTabs, showHomeTab, tabByFileId, tabPath, tabStore, type Tab, type TabState } from "./tabs";
export { whileSwitchingTabs } from "./tab-sync";
export { DIALOG_NAMES, dialogStores, openDialog, registerDialog, type DialogName } from "./dialogs";
export { installFileDropTarget } from "./window-life";
export * from "./context-menu";
export { addQuitCleanup, addQuitGuard, busyWithWork, guardWindowClose, mayQuitQuietly, prepareQuit, quitApp, runQuitGuards, setAgentTurn, trackAgentCall, workingAgents, type QuitGuard } from "./quit";
export { parsePlace } from "./places";
export { startShell } from "./boot";
