// The chat groups of Settings, Agents: how hard the agent thinks, and the coding agents found on
// this computer with whether Plovik's tool server is registered in each. Settings only looks for
// the agents: registering is the tool server's, after each of its starts, and the rows show what the
// last of those passes recorded.

import { useEffect, useState } from "react";
import { useStore } from "zustand";
import { HOST_COMMANDS } from "../host-commands";
import { Button } from "../kit/button";
import { SettingRow, SettingSection } from "../kit/setting";
import { createLogger } from "../log";
import { settingsWindowStore } from "../settings-window-store";
import { agentRegistration, readAgentStatuses, withRegistration, type AgentStatus } from "./agent-registration";
import { AGENT_SPEEDS, agentSpeed, type AgentSpeed } from "./stores";

export { readAgentStatuses, type AgentStatus };

const log = createLogger("Settings");

export const CLAUDE_CODE_PAGE = "https://claude.com/product/claude-code";

export const AGENT_TEXTS = {
  speed: "Speed",
  speeds: {
    fast: ["Fast", "Least thinking. Quick replies for simple changes."],
    balanced: ["Balanced", "Some thinking for new designs, less for small edits to picked layers."],
    thorough: ["Thorough", "More thinking. Slower, for large or difficult designs."],
  } satisfies Record<AgentSpeed, [string, string]>,
  chat: "Chat",
  inHost: "The chat runs Claude Code on this Mac with your own account. Each change is one undo step.",
  looking: "Looking for coding agents…",
  notInstalled: "Not installed",
  installed: "Installed",
  registered: " · Plovik MCP registered",
  getClaude: "Get Claude Code",
  inBrowser:
    'In the browser, the chat runs Claude Code on your own Mac when one is online with "Allow remote agent runs" on. With none, it runs on Plovik, with a number of turns each day.',
  openRemote: "Open Remote",
  detectFailed: "Could not look for coding agents",
} as const;

export interface AgentHost {
  detect(): Promise<unknown>;
  openLink(url: string): Promise<void>;
  openRemote(): Promise<void>;
}

export function agentDescription(agent: AgentStatus): string {
  if (!agent.detected) return AGENT_TEXTS.notInstalled;
  const where = agent.path ?? AGENT_TEXTS.installed;
  const extra = [agent.error, agent.note].filter(Boolean).join(" ");
  return `${where}${agent.registered ? AGENT_TEXTS.registered : ""}${extra ? ` · ${extra}` : ""}`;
}

const hostAgents: AgentHost = {
  async detect() {
    const { invokeHost } = await import("../bridge");
    return invokeHost(HOST_COMMANDS.detectCodingAgents);
  },
  async openLink(url) {
    const { openExternalLink } = await import("../bridge");
    await openExternalLink(url);
  },
  async openRemote() {
    // In a browser Settings is a dialog of this page: Remote is its Devices & Connections section.
    settingsWindowStore.setState({ open: true, section: "devices", accountForm: null });
  },
};

export function SpeedGroup() {
  const speed = useStore(agentSpeed);
  return (
    <SettingSection title={AGENT_TEXTS.speed}>
      {AGENT_SPEEDS.map((value) => {
        const [label, description] = AGENT_TEXTS.speeds[value];
        return (
          <SettingRow
            key={value}
            asLabel
            label={label}
            description={description}
            control={<input type="radio" name="agent-speed" value={value} checked={speed === value} onChange={() => agentSpeed.setState(value, true)} aria-label={label} />}
          />
        );
      })}
    </SettingSection>
  );
}

/** The agents found on this computer, with the registration the tool server's last start made. */
export function AgentRows({ host = hostAgents }: { host?: AgentHost }) {
  const [found, setFound] = useState<AgentStatus[] | null>(null);
  const registration = useStore(agentRegistration);
  useEffect(() => {
    let live = true;
    void (async () => {
      try {
        const rows = readAgentStatuses(await host.detect());
        if (live) setFound(rows);
      } catch (error) {
        log.warn(`${AGENT_TEXTS.detectFailed}:`, error);
        if (live) setFound([]);
      }
    })();
    return () => {
      live = false;
    };
  }, [host]);
  const agents = found === null ? null : withRegistration(found, registration);
  const claude = agents?.find((a) => a.id === "claude-code" || a.name === "Claude Code");
  return (
    <SettingSection title={AGENT_TEXTS.chat}>
      <SettingRow label={AGENT_TEXTS.inHost} />
      {agents === null ? <SettingRow label={AGENT_TEXTS.looking} /> : agents.map((agent) => <SettingRow key={agent.id} label={agent.name} description={agentDescription(agent)} />)}
      {agents !== null && !claude?.detected ? (
        <SettingRow
          label="Claude Code"
          control={
            <Button size="sm" variant="outline" onClick={() => void host.openLink(CLAUDE_CODE_PAGE)}>
              {AGENT_TEXTS.getClaude}
            </Button>
          }
        />
      ) : null}
    </SettingSection>
  );
}

export function BrowserAgents({ host = hostAgents }: { host?: AgentHost }) {
  return (
    <SettingSection title={AGENT_TEXTS.chat}>
      <SettingRow
        label={AGENT_TEXTS.inBrowser}
        control={
          <Button size="sm" variant="outline" onClick={() => void host.openRemote()}>
            {AGENT_TEXTS.openRemote}
          </Button>
        }
      />
    </SettingSection>
  );
}
