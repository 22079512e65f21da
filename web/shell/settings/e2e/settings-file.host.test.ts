// The settings file with the real host: a switch in the Settings window reaches the file, an edit of
// the file reaches every window and the menu bar's check marks, a file that turns off the token check
// is asked about rather than applied, and a deleted file comes back.

import { describe, expect, it } from "vitest";
import { existsSync, readFileSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { hostBinary as binary, loadHarness, missingForHost, until, visibleWindows, xdotool, type HostSession } from "../../../test-support/host";
import { lockToolServerPort } from "../../../test-support/tool-server-port";

const missing = missingForHost("the settings file tests in the host window", [[existsSync("/usr/bin/xdotool"), "xdotool"]]);
const shots = process.env.PLOVIK_E2E_SHOTS;

type Session = HostSession & { windowHandle(): Promise<string>; newWindow(): Promise<string>; switchTo(handle: string): Promise<void> };

const readJson = (file: string): Record<string, Record<string, unknown>> | null => {
  try {
    return JSON.parse(readFileSync(file, "utf8"));
  } catch {
    return null;
  }
};

const preference = (path: string) => `JSON.parse(localStorage.getItem("plovik:preferences:v1") ?? "{}")?.${path}`;
const checked = (session: HostSession, id: string) =>
  session.run(`return await window.__PLOVIK_INTERNALS__.invoke("native_menu_checked", { id: ${JSON.stringify(id)} });`).then((r) => r.value);
const QUESTION_TITLE = "Settings file";

/**
 * Writes the file whole in one step, as text editors save: a plain write truncates first, and a read of the
 * empty file in between is (rightly) logged as not valid JSON, which the log check below would take for a fault.
 */
function saveAsAnEditorDoes(path: string, text: string) {
  writeFileSync(`${path}.edit`, text);
  renameSync(`${path}.edit`, path);
}

describe.skipIf(missing.length > 0)("the settings file in the host", () => {
  it("follows the Settings window's switch, applies edits everywhere, asks before turning off the token check and comes back when deleted", { timeout: 300_000 }, async () => {
    // The app's windows run the tool server's supervisor; the port's lock keeps the tool server tests off meanwhile.
    const release = await lockToolServerPort();
    const harness = await loadHarness();
    const home = harness.makeHome();
    const file = join(home.root, ".plovik", "settings.json");
    const session = (await harness.startHost({ plovik: binary, home })) as Session;
    try {
      await session.waitFor(`return !!window.__plovikShellProbe && !document.getElementById("boot-splash");`, 60_000);
      // A missing file is written at once, with every key.
      await until("the settings file", () => readJson(file)?.general?.autosave === true);
      expect(Object.keys(readJson(file)!)).toEqual(["general", "editing", "view", "storage", "agents", "import", "connections", "code"]);

      const main = await session.windowHandle();
      expect((await session.run("return await window.__plovikShellProbe.invokeHost('open_settings_window', { pane: 'general' });")).value).toEqual({ value: null });
      // The Settings window is the app's own, outside the driver's reach: a person's keys drive it.
      let settings = "";
      await until("the Settings window", () => ([settings] = visibleWindows(session.display, "General")).length === 1, 60_000);
      xdotool(session.display, "windowfocus", "--sync", settings);
      // The seven sections, then the first row's switch: Autosave.
      for (let i = 0; i < 8; i += 1) xdotool(session.display, "key", "--clearmodifiers", "Tab");
      xdotool(session.display, "key", "--clearmodifiers", "space");
      await until("autosave off in the file", () => readJson(file)?.general?.autosave === false, 30_000);
      await session.waitFor(`return ${preference("autosave.enabled")} === false`, 30_000);
      await until("the Autosave check mark off", async () => (await checked(session, "autosave")) === false, 30_000);

      // A second editor window, then an edit of the file: both windows and the check marks follow.
      await session.switchTo(await session.newWindow());
      await session.waitFor(`return !!window.__plovikShellProbe && !document.getElementById("boot-splash");`, 60_000);
      const second = await session.windowHandle();
      const edited = readJson(file)!;
      edited.general.autosave = true;
      edited.view.pixelPreview = true;
      edited.mine = { kept: true } as Record<string, unknown>;
      saveAsAnEditorDoes(file, JSON.stringify(edited, null, 2));
      await until("the check marks on", async () => (await checked(session, "autosave")) === true && (await checked(session, "pixel-preview")) === true, 10_000);
      for (const handle of [second, main]) {
        await session.switchTo(handle);
        await session.waitFor(`return ${preference("autosave.enabled")} === true && ${preference("view.pixelPreview")} === true`, 10_000);
      }
      if (shots) {
        xdotool(session.display, "windowraise", settings);
        session.screenshot(join(shots, "settings-window.png"));
      }

      // Turning off the token check is asked, not applied; the rest of the edit applies, and Keep writes the check back.
      const weakened = readJson(file)!;
      weakened.agents.mcpRequireToken = false;
      weakened.general.agentGlow = false;
      saveAsAnEditorDoes(file, JSON.stringify(weakened, null, 2));
      await until("the question", () => visibleWindows(session.display, QUESTION_TITLE).length === 1, 20_000);
      await session.waitFor(`return ${preference("agentGlow.enabled")} === false`, 10_000);
      expect((await session.run(`return localStorage.getItem("plovik:mcp:authentication-enabled");`)).value).not.toBe("false");
      expect(readJson(file)!.agents.mcpRequireToken).toBe(false);
      if (shots) session.screenshot(join(shots, "settings-file-question.png"));
      const [question] = visibleWindows(session.display, QUESTION_TITLE);
      xdotool(session.display, "windowfocus", "--sync", question);
      xdotool(session.display, "key", "--clearmodifiers", "Escape");
      await until("the token check back in the file", () => readJson(file)?.agents?.mcpRequireToken === true, 10_000);
      expect(visibleWindows(session.display, QUESTION_TITLE)).toEqual([]);
      expect(readJson(file)!.mine).toEqual({ kept: true });
      expect((await session.run(`return localStorage.getItem("plovik:mcp:authentication-enabled");`)).value).not.toBe("false");

      // A deleted file comes back whole, with the app's values.
      rmSync(file);
      await until("the file written again", () => readJson(file)?.general?.agentGlow === false, 10_000);
      expect(readJson(file)!.agents.mcpRequireToken).toBe(true);
      expect(readJson(file)!.view.pixelPreview).toBe(true);
      const log = (await session.run("return window.__plovikShellProbe.log().filter((e) => e.scope === 'SettingsFile');")).value;
      expect(log).toEqual([]);
    } finally {
      await session.stop();
      home.remove();
      release();
    }
  });
});
