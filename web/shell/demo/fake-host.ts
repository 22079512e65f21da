// The stand-in for the host's bridge in the desktop demo: the windows are "main", and each command
// answers from the table below (anything else answers null).

import { installFakeInternals } from "../host/fake-internals";
import { DEMO_NOW } from "./content";

const ONLINE = { enabled: true, chosen: true, running: true, state: "online" };
const agent = (name: string, detected: boolean) => ({ name, detected, registered: detected });

export const CANNED_HOST: Readonly<Record<string, unknown>> = Object.freeze({
  title_bar_height: 38,
  is_full_screen: false,
  reduce_transparency: false,
  system_accent_color: null,
  app_is_active: true,
  credential_store_availability: "available",
  credential_status: "missing",
  credential_read: null,
  remote_status: ONLINE,
  remote_restart: ONLINE,
  device_key_exists: true,
  daemon_config_read: { allowedFolders: [{ name: "Designs", path: "/home/mira/Designs" }], updatedAt: DEMO_NOW },
  detect_coding_agents: [agent("Claude Code", true), agent("Codex", true), agent("Cursor", false), agent("Gemini CLI", false)],
  sync_agent_mcp_configs: [agent("Claude Code", true), agent("Codex", true), agent("Cursor", false), agent("Gemini CLI", false)],
  mcp_stdio_command: { command: "/Applications/Plovik.app/Contents/MacOS/plovik-sidecars", args: ["mcp-stdio"] },
  list_system_fonts: [],
  cli_status: { installed: true, current: true, signedIn: true, path: "/usr/local/bin/plovik" },
  take_pending_open: [],
  take_pending_deep_links: [],
  take_window_restore: null,
  "plugin:window|is_fullscreen": false,
  "plugin:window|is_maximized": false,
  "plugin:window|is_focused": true,
  "plugin:window|is_visible": true,
  "plugin:window|scale_factor": 2,
  "plugin:app|name": "Plovik",
  "plugin:app|identifier": "com.plovik.desktop",
  "plugin:path|resolve_directory": "/home/mira/.local/share/com.plovik.desktop",
});

export function cannedHostAnswer(cmd: string): unknown {
  if (cmd === "plugin:event|listen") return 1;
  return Object.hasOwn(CANNED_HOST, cmd) ? CANNED_HOST[cmd] : null;
}

/** Installs the fake bridge on the window; gives its removal. */
export function installFakeHost(): () => void {
  const fake = installFakeInternals((cmd) => cannedHostAnswer(cmd), "main");
  return fake.uninstall;
}
