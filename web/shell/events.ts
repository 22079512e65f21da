// Generated from events/table.json by events/generate.mjs; edit the table, not this file.

/** The name of every event between the host and the page and between windows. */
export const EVENTS = {
  /** To every window: the label of the editor window that gained focus (text). */
  windowActivated: "window-activated",
  /** To the current editor window: a menu id (text); "quit" from the tray menu. */
  menuEvent: "menu-event",
  /** To the Settings window: a menu id (text). */
  settingsMenuEvent: "settings-menu-event",
  /** To the Settings window: {pane, accountForm}. */
  settingsPane: "settings-pane",
  /** To that window: true or false. */
  fullScreen: "full-screen",
  /** To the window under the gesture: {x, y}. */
  smartZoom: "smart-zoom",
  /** To the window that opened the panel: {family, size, gesture}. */
  fontPanel: "font-panel",
  /** To the window that opened the panel: {hex, p3, wide, gesture}. */
  colorPanel: "color-panel",
  /** To the window that asked: {mimeType, data}. */
  deviceImage: "device-image",
  /** To the main window just shown: null. */
  openAssociatedFiles: "open-associated-files",
  /** To the main window just shown: list of link texts. */
  deepLink: "deep-link",
  /** To the window that started sign-in: {query}. */
  oauthCallback: "oauth-callback",
  /** To every window: the Remote service's status. */
  remoteStatus: "remote-status",
  /** To that editor window, when its page listens for it: null; the page closes the window itself once its guards agree. */
  closeRequested: "close-requested",
  /** To every editor window: null; the app ends soon (a termination signal or the end of the desktop session): save what can be saved without asking. */
  sessionEnding: "session-ending",
  /** To each other editor window, from the quitting one: request {from, reply}; answer: the window's record or null. */
  describeWindow: "describe-window",
  /** To each editor window, from the quitting one: request {from, reply}. */
  quitRequest: "quit-request",
  /** To each editor window, from the quitting one: request {from, reply}. */
  quietQuitRequest: "quiet-quit-request",
  /** To main, from the Settings window: {deviceId, folderId, path}. */
  openThisMacDesign: "open-this-mac-design",
} as const;

export type EventName = (typeof EVENTS)[keyof typeof EVENTS];

/** Events that ask another window for an answer. */
export const ANSWERED_EVENTS = ["describe-window", "quit-request", "quiet-quit-request"] as const;

/** Hexadecimal digits after the request's name and a hyphen in the name of its answer. */
export const REPLY_DIGITS = 16;
