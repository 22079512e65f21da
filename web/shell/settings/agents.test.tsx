// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { AgentRows, AGENT_TEXTS, BrowserAgents, CLAUDE_CODE_PAGE, SpeedGroup, type AgentHost } from "./agents";
import { agentRegistration, noteAgentRegistration } from "./agent-registration";
import { agentSpeed } from "./stores";

beforeEach(() => {
  localStorage.clear();
  agentRegistration.setState([], true);
});
afterEach(cleanup);

const status = (id: string, name: string, more: Record<string, unknown> = {}) => ({ id, name, detected: false, path: null, registered: false, changed: false, error: null, note: null, ...more });

function scriptedHost(detected: unknown[] | Error) {
  let finishDetect!: (v: unknown) => void;
  const host: AgentHost = {
    detect: vi.fn(() => new Promise((resolve, reject) => (finishDetect = (v) => (v instanceof Error ? reject(v) : resolve(v))))),
    openLink: vi.fn(async () => undefined),
    openRemote: vi.fn(async () => undefined),
  };
  return { host, detect: () => act(async () => finishDetect(detected)) };
}

const descriptions = () => Object.fromEntries(["Claude Code", "Codex", "Cursor", "pi"].flatMap((name) => {
  const label = screen.queryAllByText(name).find((e) => e.nextElementSibling);
  return label ? [[name, label.nextElementSibling!.textContent]] : [];
}));

describe("Settings, Agents", () => {
  it("only looks for the agents, and shows each with what the tool server's last registration answered", async () => {
    const found = [status("claude-code", "Claude Code", { detected: true, path: "/home/u/.local/bin/claude" }), status("codex", "Codex", { detected: true }), status("cursor", "Cursor"), status("pi", "pi", { detected: true, note: "pi has no MCP support." })];
    // The last pass after a tool-server start: Claude Code registered, Codex's file unreadable, Cursor found then but gone now.
    noteAgentRegistration([
      status("claude-code", "Claude Code", { detected: true, path: "/home/u/.local/bin/claude", registered: true }),
      status("codex", "Codex", { detected: true, error: "/home/u/.codex/config.toml is not valid TOML: bad key" }),
      status("cursor", "Cursor", { detected: true, registered: true }),
      status("pi", "pi", { detected: true, note: "pi has no MCP support." }),
    ]);
    const script = scriptedHost(found);
    render(<AgentRows host={script.host} />);
    expect(screen.getByText(AGENT_TEXTS.looking)).toBeTruthy();
    expect(screen.getByText(AGENT_TEXTS.inHost)).toBeTruthy();
    await script.detect();
    expect(screen.queryByText(AGENT_TEXTS.looking)).toBeNull();
    expect(descriptions()).toEqual({
      "Claude Code": "/home/u/.local/bin/claude · Plovik MCP registered",
      Codex: "Installed · /home/u/.codex/config.toml is not valid TOML: bad key",
      Cursor: "Not installed",
      pi: "Installed · pi has no MCP support.",
    });
    expect(script.host.detect).toHaveBeenCalledTimes(1);
    expect(Object.keys(script.host)).not.toContain("register");
    expect(screen.queryByText(AGENT_TEXTS.getClaude)).toBeNull();
  });

  it("shows a later registration when another window's tool server starts, and none before the first", async () => {
    const script = scriptedHost([status("claude-code", "Claude Code", { detected: true, path: "/bin/claude" })]);
    render(<AgentRows host={script.host} />);
    await script.detect();
    expect(descriptions()).toEqual({ "Claude Code": "/bin/claude" });
    // Another window writes the shared key; this window hears of it through the storage event.
    const answer = JSON.stringify([status("claude-code", "Claude Code", { detected: true, path: "/bin/claude", registered: true })]);
    localStorage.setItem("plovik:agent-registration", answer);
    await act(async () => void window.dispatchEvent(new StorageEvent("storage", { key: "plovik:agent-registration", newValue: answer })));
    expect(descriptions()).toEqual({ "Claude Code": "/bin/claude · Plovik MCP registered" });
  });

  it("offers Claude Code's page when it is not installed, and shows no rows when looking fails", async () => {
    const script = scriptedHost([status("claude-code", "Claude Code"), status("codex", "Codex", { detected: true })]);
    render(<AgentRows host={script.host} />);
    await script.detect();
    expect(descriptions()).toMatchObject({ Codex: "Installed" });
    fireEvent.click(screen.getByRole("button", { name: AGENT_TEXTS.getClaude }));
    expect(script.host.openLink).toHaveBeenCalledWith(CLAUDE_CODE_PAGE);
    cleanup();
    const failing = scriptedHost(new Error("could not resolve home directory"));
    render(<AgentRows host={failing.host} />);
    await failing.detect();
    expect(screen.queryByText(AGENT_TEXTS.looking)).toBeNull();
    expect(screen.getByRole("button", { name: AGENT_TEXTS.getClaude })).toBeTruthy();
  });

  it("binds the three speeds to the speed setting", () => {
    render(<SpeedGroup />);
    expect((screen.getByRole("radio", { name: "Balanced" }) as HTMLInputElement).checked).toBe(true);
    expect(screen.getByText("More thinking. Slower, for large or difficult designs.")).toBeTruthy();
    fireEvent.click(screen.getByRole("radio", { name: "Thorough" }));
    expect(agentSpeed.getState()).toBe("thorough");
    expect(localStorage.getItem("plovik:agent-speed")).toBe("thorough");
  });

  it("tells a browser where its chat runs and opens Remote", () => {
    const script = scriptedHost([]);
    render(<BrowserAgents host={script.host} />);
    expect(screen.getByText(AGENT_TEXTS.inBrowser)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: AGENT_TEXTS.openRemote }));
    expect(script.host.openRemote).toHaveBeenCalled();
  });
});
