// Wires the design API into an editor window: the router answers agent commands, and in the
// desktop host the window adopts or starts the tool server.

import { invokeHost, SIDECAR_PROGRAM } from "../shell/bridge";
import { HOST_COMMANDS } from "../shell/host-commands";
import { isDesktop, isSettingsWindow } from "../shell/env";
import { EVENTS } from "../shell/events";
import { randomHex } from "../shell/ids";
import { routeAgentCommand } from "./router";
import { connectWhileActive, installAgentHandler } from "./socket";
import { COMPAT_KEY, createSupervisor, type SupervisorDeps } from "./supervisor";
import { McpToolsGroup } from "./settings";
import { generateExpo } from "./expo/generate";
import { provideShellServices } from "../shell/services";
import type { TabContext } from "../session/design/context";

/** The page's own origin, as the tool server sees it in the socket handshake. */
function pageOrigin(): string {
  const { origin, protocol, host } = window.location;
  return origin && origin !== "null" ? origin : `${protocol}//${host}`;
}

function hostDeps(): SupervisorDeps {
  const fs = () => import("../shell/host/fs");
  const path = () => import("../shell/host/path");
  return {
    inHost: isDesktop,
    fetch: (...args) => fetch(...args),
    async spawn(args, env, onEvent) {
      const shell = await import("../shell/host/shell");
      return shell.spawn(SIDECAR_PROGRAM, args, onEvent, { env });
    },
    stopOrphan: (port) => invokeHost<boolean>(HOST_COMMANDS.stopOrphanMcpServer, { port }).then((v) => v === true),
    syncAgents: () => invokeHost<unknown[]>(HOST_COMMANDS.syncAgentMcpConfigs).then((v) => (Array.isArray(v) ? v : [])),
    async discoveryPath() {
      const p = await path();
      return p.join(p.dirname(await p.appLocalDataDir()), "Plovik", "mcp.json");
    },
    homeDir: async () => (await path()).homeDir(),
    exists: async (file) => (await fs()).exists(file),
    readText: async (file) => (await fs()).readTextFile(file),
    storage: localStorage,
    origin: pageOrigin(),
    randomToken: () => randomHex(32),
    connect: (token) => {
      const stop = (async () => {
        const win = await import("../shell/host/window");
        const events = await import("../shell/host/event");
        const current = win.getCurrentWindow();
        return connectWhileActive(token, {
          label: current.label,
          inHost: true,
          focused: () => current.isFocused(),
          labels: async () => (await win.getAllWindows()).map((w) => w.label),
          onActivated: (handler) => events.listen<string>(EVENTS.windowActivated, (event) => handler(String(event.payload))),
        });
      })();
      return () => void stop.then((disconnect) => disconnect());
    },
  };
}

export function installDesignApi(): void {
  installAgentHandler(routeAgentCommand);
  provideShellServices({
    settingsGroups: { ai: McpToolsGroup },
    expoSwiftUI: generateExpo,
    // Editor commands (Paste Style) run their helper calls on the tab they act in, as one user edit.
    runDesignSnippet: async (tab, label, snippet) => {
      const ctx = tab as TabContext;
      const { runInEditor } = await import("./in-editor");
      return runInEditor({ session: ctx.session, ctx }, label, snippet);
    },
  });
  if (!isDesktop || isSettingsWindow) return;
  const supervisor = createSupervisor(hostDeps());
  // Under browser automation the window leaves the shared port alone; a test starts it itself.
  if (navigator.webdriver) {
    (window as unknown as { __plovikToolServer?: typeof supervisor }).__plovikToolServer = supervisor;
    // Tests send agent commands to the router as the socket would, when the shared port is taken.
    (window as unknown as { __plovikAgentCommand?: typeof routeAgentCommand }).__plovikAgentCommand = routeAgentCommand;
    return;
  }
  void supervisor.start();
  window.addEventListener("storage", (event) => {
    if (event.key === COMPAT_KEY) void supervisor.restart();
  });
}
