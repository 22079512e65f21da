// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { AgentRows, AGENT_TEXTS, BrowserAgents, CLAUDE_CODE_PAGE, SpeedGroup, type AgentHost } from "./agents";
import { agentSpeed } from "./stores";

beforeEach(() => localStorage.clear());
afterEach(cleanup);

const status = (id: string, name: string, more: Record<string, unknown> = {}) => ({ id, name, detected: false, path: null, registered: false, changed: false, error: null, note: null, ...more });

function scriptedHost(detected: unknown[], registered: unknown[] | Error) {
  let finishDetect!: (v: unknown) => void;
  let finishRegister!: (v: unknown) => void;
  const host: AgentHost = {
    detect: () => new Promise((resolve) => (finishDetect = resolve)),
    register: () => new Promise((resolve, reject) => (finishRegister = (v) => (v instanceof Error ? reject(v) : resolve(v)))),
    openLink: vi.fn(async () => undefined),
    openRemote: vi.fn(async () => undefined),
  };
  return { host, detect: () => act(async () => finishDetect(detected)), register: () => act(async () => finishRegister(registered)) };
}

const descriptions = () => Object.fromEntries(["Claude Code", "Codex", "Cursor", "pi"].flatMap((name) => {
  const label = screen.queryAllByText(name).find((e) => e.nextElementSibling);
  return label ? [[name, label.nextElementSibling!.textContent]] : [];
}));

describe("Settings, Agents", () => {
  it("shows the agents as found, then as registered", async () => {
    const found = [status("claude-code", "Claude Code", { detected: true, path: "/home/u/.local/bin/claude" }), status("codex", "Codex", { detected: true }), status("cursor", "Cursor"), status("pi", "pi", { detected: true, note: "pi has no MCP support." })];
    const registered = [
      status("claude-code", "Claude Code", { detected: true, path: "/home/u/.local/bin/claude", registered: true }),
      status("codex", "Codex", { detected: true, error: "/home/u/.codex/config.toml is not valid TOML: bad key" }),
      status("cursor", "Cursor"),
      status("pi", "pi", { detected: true, note: "pi has no MCP support." }),
    ];
    const script = scriptedHost(found, registered);
    render(<AgentRows host={script.host} />);
    expect(screen.getByText(AGENT_TEXTS.looking)).toBeTruthy();
    expect(screen.getByText(AGENT_TEXTS.inHost)).toBeTruthy();
    await script.detect();
    expect(screen.queryByText(AGENT_TEXTS.looking)).toBeNull();
    expect(descriptions()).toEqual({ "Claude Code": "/home/u/.local/bin/claude", Codex: "Installed", Cursor: "Not installed", pi: "Installed · pi has no MCP support." });
    await script.register();
    expect(descriptions()).toMatchObject({
      "Claude Code": "/home/u/.local/bin/claude · Plovik MCP registered",
      Codex: "Installed · /home/u/.codex/config.toml is not valid TOML: bad key",
    });
    expect(screen.queryByText(AGENT_TEXTS.getClaude)).toBeNull();
  });

  it("offers Claude Code's page when it is not installed, and keeps the found rows when registering fails", async () => {
    const script = scriptedHost([status("claude-code", "Claude Code"), status("codex", "Codex", { detected: true })], new Error("the companion executable was not found"));
    render(<AgentRows host={script.host} />);
    await script.detect();
    await script.register();
    expect(descriptions()).toMatchObject({ Codex: "Installed" });
    fireEvent.click(screen.getByRole("button", { name: AGENT_TEXTS.getClaude }));
    expect(script.host.openLink).toHaveBeenCalledWith(CLAUDE_CODE_PAGE);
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
    const script = scriptedHost([], []);
    render(<BrowserAgents host={script.host} />);
    expect(screen.getByText(AGENT_TEXTS.inBrowser)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: AGENT_TEXTS.openRemote }));
    expect(script.host.openRemote).toHaveBeenCalled();
  });
});
