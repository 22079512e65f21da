// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { act, cleanup, render } from "@testing-library/react";
import { createStore } from "zustand/vanilla";
import { AGENT_RIM_CSS, AgentGlow } from "./agent-glow";
import { preferences, setAgentGlow } from "./preferences";
import { provideShellServices } from "./services";
import { tabStore, HOME_TAB } from "./tabs";

afterEach(() => {
  cleanup();
  tabStore.setState({ tabs: [HOME_TAB], activeId: "home" }, true);
  setAgentGlow(true);
});

function workingDesign() {
  const working = createStore<boolean>(() => false);
  provideShellServices({ agentWorking: (tab) => (tab.kind === "design" ? working : null) });
  tabStore.setState({ tabs: [HOME_TAB, { id: "d1", kind: "design" }], activeId: "d1" }, true);
  return working;
}

const rim = () => document.querySelector<HTMLElement>('[data-agent-rim="window"]');

describe("the window's agent rim", () => {
  it("shows its four edges while the active tab's agent works, and keeps them through the fade when it stops", () => {
    const working = workingDesign();
    render(<AgentGlow />);
    expect(rim()).toBeNull();
    act(() => working.setState(true, true));
    expect(rim()?.hasAttribute("data-shown")).toBe(true);
    expect([...rim()!.children].map((e) => e.getAttribute("data-edge"))).toEqual(["top", "right", "bottom", "left"]);
    expect(rim()!.getAttribute("aria-hidden")).toBe("true");
    act(() => working.setState(false, true));
    expect(rim()).not.toBeNull();
    expect(rim()!.hasAttribute("data-shown")).toBe(false);
  });

  it("stays hidden with the setting off, and while Home is the active tab", () => {
    const working = workingDesign();
    working.setState(true, true);
    setAgentGlow(false);
    render(<AgentGlow />);
    expect(rim()).toBeNull();
    act(() => setAgentGlow(true));
    expect(rim()?.hasAttribute("data-shown")).toBe(true);
    act(() => tabStore.setState({ activeId: "home" }));
    expect(rim()!.hasAttribute("data-shown")).toBe(false);
    expect(preferences.getState().agentGlow.enabled).toBe(true);
  });

  it("turns each edge with the one gradient around the window's centre, only while shown and not with reduced motion", () => {
    const edge = /\.agent-glow-edge \{[^}]*\}/.exec(AGENT_RIM_CSS)![0];
    expect(edge).toContain("conic-gradient(from var(--agent-angle) at var(--x) var(--y),");
    expect(edge).toContain("--x: 50vw; --y: 50vh;");
    expect(edge).toContain("animation: agent-turn 6s steps(360) infinite");
    expect(edge).toContain("animation-play-state: paused");
    expect(AGENT_RIM_CSS).toContain(".agent-glow[data-shown] .agent-glow-edge { animation-play-state: running; }");
    expect(AGENT_RIM_CSS).toMatch(/prefers-reduced-motion: reduce\) \{ [^}]*\.agent-glow-edge \{ animation: none !important/);
    // The right and bottom edges sit a rim's width from the window's far sides: the centre is placed from their corner.
    expect(AGENT_RIM_CSS).toMatch(/\[data-edge="right"\] \{[^}]*--x: calc\(var\(--rim\) - 50vw\);/);
    expect(AGENT_RIM_CSS).toMatch(/\[data-edge="bottom"\] \{[^}]*--y: calc\(var\(--rim\) - 50vh\);/);
  });
});
