import { describe, expect, it } from "vitest";
import { join } from "node:path";
import { hostOnDesign, missingForHost } from "../../../test-support/host";
import { twoFrameDesign } from "../../../session/canvas/e2e/two-frames";

// The agent's rims in the real host window while its chat works. Under Xvfb the only GL is a
// software one, so the host paints its web views on the CPU, and there the rims stand still.
const missing = missingForHost("the agent rim tests in the host window");

const RIMS = `[...document.querySelectorAll('[data-agent-rim="window"] .agent-glow-edge, [data-agent-rim="tab"]')]`;

describe.skipIf(missing.length > 0)("the agent's rims in the host window", () => {
  it("show while the chat works and stand still where the web view paints on the CPU", { timeout: 240_000 }, async () => {
    const { session, home } = await hostOnDesign("two-frames.html", twoFrameDesign(), 2);
    try {
      await session.waitFor("return !!window.__plovikChatProbe && !!window.__plovikChatProbe.current();", 60_000);
      const told = await session.run("return window.__PLOVIK_INTERNALS__.metadata.paintsOnCpu;");
      expect(told.value).toBe(true);

      await session.run(`const store = window.__plovikChatProbe.current();
        const state = store.getState();
        store.setState({ ...state, status: "running", transcript: { ...state.transcript, turnStartedAt: Date.now() } }, true);
        return null;`);
      // Shown once the window's rim has faded in.
      await session.waitFor(`const glow = document.querySelector('[data-agent-rim="window"][data-shown]');
        return !!glow && getComputedStyle(glow).opacity === "1" && ${RIMS}.length === 5;`, 30_000);
      const rims = (await session.run(`return {
          still: document.documentElement.hasAttribute("data-agent-rim-still"),
          rims: ${RIMS}.map((e) => {
            const box = e.getBoundingClientRect();
            return { rim: e.dataset.edge ?? e.dataset.agentRim, animations: e.getAnimations().length, name: getComputedStyle(e).animationName, sized: box.width > 0 && box.height > 0 };
          }),
        };`)).value as { still: boolean; rims: Array<{ rim: string; animations: number; name: string; sized: boolean }> };
      expect(rims.still).toBe(true);
      expect(rims.rims.map((r) => r.rim).sort()).toEqual(["bottom", "left", "right", "tab", "top"]);
      for (const rim of rims.rims) expect(rim, rim.rim).toMatchObject({ animations: 0, name: "none", sized: true });

      // For a person to look at: the thin rims around the window and the tab, still.
      session.screenshot(join(process.env.PLOVIK_E2E_SHOTS ?? home.root, "agent-rim-still.png"));

      // Its fade still runs when the chat stops.
      await session.run(`const store = window.__plovikChatProbe.current(); store.setState({ ...store.getState(), status: "idle" }, true); return null;`);
      await session.waitFor(`const glow = document.querySelector('[data-agent-rim="window"]');
        return !!glow && !glow.hasAttribute("data-shown") && getComputedStyle(glow).opacity === "0";`, 30_000);
    } finally {
      await session.stop();
      home.remove();
    }
  });
});
