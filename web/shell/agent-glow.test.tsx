// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { act, cleanup, render } from "@testing-library/react";
import { createStore } from "zustand/vanilla";
import { AGENT_RIM_CSS, AgentGlow, followRimMotion, RIM_STILL, rimTurns } from "./agent-glow";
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
    expect(AGENT_RIM_CSS).toContain(`${RIM_STILL} .agent-rim:not(.agent-flash), ${RIM_STILL} .agent-glow-edge { animation: none !important; }`);
    // The right and bottom edges sit a rim's width from the window's far sides: the centre is placed from their corner.
    expect(AGENT_RIM_CSS).toMatch(/\[data-edge="right"\] \{[^}]*--x: calc\(var\(--rim\) - 50vw\);/);
    expect(AGENT_RIM_CSS).toMatch(/\[data-edge="bottom"\] \{[^}]*--y: calc\(var\(--rim\) - 50vh\);/);
  });
});

describe("whether the rims turn", () => {
  it.each([
    { reducedMotion: false, paintsOnCpu: false, turns: true },
    { reducedMotion: true, paintsOnCpu: false, turns: false },
    { reducedMotion: false, paintsOnCpu: true, turns: false },
    { reducedMotion: true, paintsOnCpu: true, turns: false },
  ])("reduced motion $reducedMotion, painting on the CPU $paintsOnCpu: turns $turns", ({ reducedMotion, paintsOnCpu, turns }) => {
    expect(rimTurns({ reducedMotion, paintsOnCpu })).toBe(turns);
  });

  function reducedMotionSetting(matches: boolean) {
    const listeners = new Set<() => void>();
    const query = {
      matches,
      addEventListener: (_: string, fn: () => void) => listeners.add(fn),
      removeEventListener: (_: string, fn: () => void) => listeners.delete(fn),
    };
    const change = (to: boolean) => {
      query.matches = to;
      for (const fn of listeners) fn();
    };
    return { query: query as unknown as MediaQueryList, change, listeners };
  }

  it("holds the rims still on the page while either reason holds, following the reduced-motion setting as it changes", () => {
    const root = document.createElement("div");
    const setting = reducedMotionSetting(false);
    const stop = followRimMotion(root, false, setting.query);
    expect(root.hasAttribute("data-agent-rim-still")).toBe(false);
    setting.change(true);
    expect(root.hasAttribute("data-agent-rim-still")).toBe(true);
    setting.change(false);
    expect(root.hasAttribute("data-agent-rim-still")).toBe(false);
    stop();
    expect(setting.listeners.size).toBe(0);

    const onCpu = document.createElement("div");
    const cpuSetting = reducedMotionSetting(false);
    followRimMotion(onCpu, true, cpuSetting.query);
    expect(onCpu.hasAttribute("data-agent-rim-still")).toBe(true);
    cpuSetting.change(true);
    cpuSetting.change(false);
    expect(onCpu.hasAttribute("data-agent-rim-still")).toBe(true);
    // Without a way to ask for the setting, only the CPU decides.
    const unasked = document.createElement("div");
    followRimMotion(unasked, false, null);
    expect(unasked.hasAttribute("data-agent-rim-still")).toBe(false);
  });

  it("sets the mark on the document when the first rim is drawn", () => {
    const working = workingDesign();
    working.setState(true, true);
    render(<AgentGlow />);
    // This page's view is not the host's: the mark follows reduced motion alone, which jsdom cannot ask for.
    expect(document.documentElement.hasAttribute("data-agent-rim-still")).toBe(false);
    expect(document.querySelector("style[data-agent-rim]")?.textContent).toContain(RIM_STILL);
  });
});
