import { describe, expect, it } from "vitest";
import { join } from "node:path";
import { hostBinary as binary, loadHarness, missingForHost } from "../../test-support/host";

// plovik: links the app is launched with, performed by the page in the real host window.
const missing = missingForHost("the link tests in the host window");

type Shown = { title: string; active: boolean };

describe.skipIf(missing.length > 0)("plovik: links in the host window", () => {
  it("a new-design link opens a Design tab and a settings link the Settings window at its section", { timeout: 120_000 }, async () => {
    const harness = await loadHarness();
    const home = harness.makeHome();
    // With the app's own commands, as a user's launch from a link has them.
    const session = await harness.startHost({ plovik: binary, home, args: ["plovik:new", "plovik://settings/remote", "plovik:new"], env: { PLOVIK_TEST_COMMANDS: "0" } });
    const invoke = async (cmd: string, args: Record<string, unknown> = {}) => (await session.run("return await window.__PLOVIK_INTERNALS__.invoke(args[0], args[1]);", cmd, args)).value;
    try {
      await session.waitFor("return !!window.__plovikTabsProbe && window.__plovikTabsProbe.tabs().some((t) => /^Design \\d+$/.test(t.title));", 60_000);
      // The same link twice in one launch makes one design.
      const tabs = ((await session.run("return window.__plovikTabsProbe.tabs();")).value as Shown[]).map(({ title, active }) => ({ title, active }));
      expect(tabs).toEqual([{ title: "Design 1", active: true }]);

      await session.waitFor("return (await window.__PLOVIK_INTERNALS__.invoke('plugin:window|get_all_windows')).includes('settings');", 60_000);
      await session.waitFor("return (await window.__PLOVIK_INTERNALS__.invoke('plugin:window|title', { label: 'settings' })) === 'Devices & Connections';", 60_000);
      expect(await invoke("plugin:window|is_visible", { label: "settings" })).toBe(true);

      // Asked again for another section, the open window switches to it.
      expect(await invoke("open_settings_window", { pane: "ai" })).toBe(null);
      await session.waitFor("return (await window.__PLOVIK_INTERNALS__.invoke('plugin:window|title', { label: 'settings' })) === 'Agents';", 60_000);
      if (process.env.PLOVIK_E2E_SHOTS) session.screenshot(join(process.env.PLOVIK_E2E_SHOTS, "links-settings.png"));
      const labels = (await invoke("plugin:window|get_all_windows")) as string[];
      expect(labels.filter((l) => l === "settings")).toHaveLength(1);
    } finally {
      await session.stop();
      home.remove();
    }
  });
});
