// Generated from the host's command table (src/lib/commands.cpp) by build/plovik-command-names;
// edit the table, then run `build/plovik-command-names > web/shell/host-commands.ts`.

/** The name of every command of the app the page may call. */
export const HOST_COMMANDS = {
  /** Main thread, no arguments. */
  takePendingOpen: "take_pending_open",
  /** Main thread, no arguments. */
  takePendingDeepLinks: "take_pending_deep_links",
  /** Main thread, arguments path. */
  noteRecentDocument: "note_recent_document",
  /** Off the main thread, arguments path, png. */
  setDesignIcon: "set_design_icon",
  /** Main thread, arguments path, keywords, description. */
  tagDesignFile: "tag_design_file",
  /** Main thread, no arguments. */
  popupTextMenu: "popup_text_menu",
  /** Main thread, arguments pane?, accountForm?. */
  openSettingsWindow: "open_settings_window",
  /** Main thread, arguments id. */
  nativeMenuChecked: "native_menu_checked",
  /** Main thread, arguments id, checked. */
  setNativeMenuChecked: "set_native_menu_checked",
  /** Main thread, arguments items. */
  setNativeMenuEnabled: "set_native_menu_enabled",
  /** Main thread, arguments items. */
  setNativeMenuText: "set_native_menu_text",
  /** Main thread, arguments family, size. */
  showFontPanel: "show_font_panel",
  /** Main thread, arguments red, green, blue, alpha. */
  showColorPanel: "show_color_panel",
  /** Off the main thread, no arguments. */
  listSystemFonts: "list_system_fonts",
  /** Off the main thread, arguments family, style; answers bytes. */
  readSystemFont: "read_system_font",
  /** Main thread, no arguments. */
  titleBarDoubleClick: "title_bar_double_click",
  /** Main thread, no arguments. */
  titleBarHeight: "title_bar_height",
  /** Main thread, no arguments. */
  isFullScreen: "is_full_screen",
  /** Main thread, no arguments. */
  toggleFullScreen: "toggle_full_screen",
  /** Main thread, no arguments. */
  appIsActive: "app_is_active",
  /** Main thread, no arguments. */
  showRestoredWindow: "show_restored_window",
  /** Main thread, arguments frame. */
  setWindowFrame: "set_window_frame",
  /** Main thread, no arguments. */
  windowFrame: "window_frame",
  /** Main thread, arguments frame?, record. */
  openRestoredWindow: "open_restored_window",
  /** Main thread, no arguments. */
  takeWindowRestore: "take_window_restore",
  /** Main thread, arguments record. */
  saveWindowRestore: "save_window_restore",
  /** Main thread, arguments path?, edited. */
  setWindowDocument: "set_window_document",
  /** Main thread, no arguments. */
  systemAccentColor: "system_accent_color",
  /** Main thread, no arguments. */
  reduceTransparency: "reduce_transparency",
  /** Main thread, arguments activity?. */
  setUserActivity: "set_user_activity",
  /** Main thread, no arguments. */
  performAlignmentHaptic: "perform_alignment_haptic",
  /** Off the main thread, arguments request; answers bytes. */
  renderFrames: "render_frames",
  /** Off the main thread, arguments request, names. */
  renderFramesToFiles: "render_frames_to_files",
  /** Off the main thread, arguments paths, anchor?. */
  shareFiles: "share_files",
  /** Off the main thread, arguments paths. */
  dragFilesOut: "drag_files_out",
  /** Main thread, no arguments. */
  detectCodingAgents: "detect_coding_agents",
  /** Main thread, no arguments. */
  syncAgentMcpConfigs: "sync_agent_mcp_configs",
  /** Main thread, no arguments. */
  mcpStdioCommand: "mcp_stdio_command",
  /** Off the main thread, arguments port. */
  stopOrphanMcpServer: "stop_orphan_mcp_server",
  /** Off the main thread, no arguments. */
  safariTabs: "safari_tabs",
  /** Off the main thread, arguments index. */
  safariPage: "safari_page",
  /** Off the main thread, arguments request, onEvent. */
  proxyHttpStream: "proxy_http_stream",
  /** Main thread, arguments id. */
  proxyHttpCancel: "proxy_http_cancel",
  /** Off the main thread, arguments url, expect, timeoutMs, maxBytes; answers bytes. */
  downloadPublic: "download_public",
  /** Main thread, no arguments. */
  readClipboard: "read_clipboard",
  /** Off the main thread, arguments reference. */
  credentialRead: "credential_read",
  /** Off the main thread, arguments reference, value. */
  credentialWrite: "credential_write",
  /** Off the main thread, arguments reference. */
  credentialRemove: "credential_remove",
  /** Off the main thread, arguments reference. */
  credentialStatus: "credential_status",
  /** Off the main thread, no arguments. */
  credentialStoreAvailability: "credential_store_availability",
  /** Main thread, arguments doneUrl?. */
  oauthLoopbackStart: "oauth_loopback_start",
  /** Off the main thread, no arguments. */
  installCli: "install_cli",
  /** Main thread, no arguments. */
  cliStatus: "cli_status",
  /** Main thread, arguments key. */
  cliSignIn: "cli_sign_in",
  /** Off the main thread, no arguments. */
  loginAgentRegister: "login_agent_register",
  /** Off the main thread, no arguments. */
  loginAgentStatus: "login_agent_status",
  /** Off the main thread, no arguments. */
  loginAgentUnregister: "login_agent_unregister",
  /** Main thread, no arguments. */
  openLoginItemsSettings: "open_login_items_settings",
  /** Main thread, no arguments. */
  remoteStatus: "remote_status",
  /** Off the main thread, arguments enabled. */
  remoteSetEnabled: "remote_set_enabled",
  /** Main thread, no arguments. */
  remoteRestart: "remote_restart",
  /** Main thread, arguments paused. */
  remotePause: "remote_pause",
  /** Off the main thread, no arguments. */
  deviceKeyExists: "device_key_exists",
  /** Off the main thread, arguments key. */
  deviceKeyStore: "device_key_store",
  /** Off the main thread, no arguments. */
  deviceKeyRemove: "device_key_remove",
  /** Main thread, no arguments. */
  daemonConfigRead: "daemon_config_read",
  /** Main thread, arguments config. */
  daemonConfigWrite: "daemon_config_write",
} as const;

export type HostCommandName = (typeof HOST_COMMANDS)[keyof typeof HOST_COMMANDS];
