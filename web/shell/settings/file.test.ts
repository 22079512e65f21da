// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setLogSink, type LogEntry } from "../log";
import { DEFAULT_PREFERENCES, preferences, setAutosave } from "../preferences";
import { currentValues } from "./bindings";
import { createSettingsFile, type SettingsFileDeps } from "./file";
import { parseSettings, settingsText } from "./format";
import { GROUPS, SETTING_KEYS, type Guard } from "./keys";
import { agentSpeed, connections, minimapShown, mcpRequireToken, storageProvider } from "./stores";

const PATH = "/home/u/.plovik/settings.json";

/** An in-memory file system standing in for the host's, recording each write. */
function fakeDisk(initial: string | null, answers: Array<boolean | null> = []) {
  let text = initial;
  const writes: string[] = [];
  const asked: string[] = [];
  let onChange: ((paths: string[]) => void) | null = null;
  const deps: SettingsFileDeps = {
    location: async () => ({ folder: "/home/u/.plovik", path: PATH }),
    readText: async () => text,
    writeText: async (_path, next) => {
      text = next;
      writes.push(next);
    },
    mkdir: async () => undefined,
    watch: async (_folder, listener) => {
      onChange = listener;
      return () => undefined;
    },
    ask: async (guard: Guard) => {
      asked.push(guard.question);
      return answers.length > 0 ? answers.shift()! : false;
    },
  };
  return {
    deps,
    writes,
    asked,
    get text() {
      return text;
    },
    /** Someone edits the file; the watcher has not told of it yet. */
    change(next: string) {
      text = next;
    },
    /** Someone edits the file and the watcher reports it. */
    edit(next: string | null) {
      text = next;
      onChange?.([PATH]);
    },
  };
}

let log: LogEntry[] = [];
beforeEach(() => {
  localStorage.clear();
  preferences.setState(structuredClone(DEFAULT_PREFERENCES), true);
  for (const [store, value] of [
    [minimapShown, true],
    [storageProvider, "plovik-cloud"],
    [agentSpeed, "balanced"],
    [mcpRequireToken, true],
  ] as const)
    (store as { setState(v: unknown, r: true): void }).setState(value, true);
  connections.setState({ accounts: {}, vercelTeamId: null, githubRepo: null, convexURL: null }, true);
  log = [];
  setLogSink((entry) => log.push(entry));
});
afterEach(() => {
  setLogSink(null);
  vi.useRealTimers();
});

const warnings = () => log.filter((e) => e.scope === "SettingsFile" && e.level === "warn").map((e) => e.message);
const settle = () => vi.waitFor(() => undefined);

describe("reading the settings file", () => {
  it.each<[string, string, boolean, Record<string, Record<string, unknown>>, string[]]>([
    ["not JSON", "{ general: ", false, {}, ["The file is not valid JSON: "]],
    ["a list", "[1, 2]", false, {}, ["The file is not a JSON object"]],
    ["null", "null", false, {}, ["The file is not a JSON object"]],
    ["empty object", "{}", true, {}, []],
    ["a group that is not an object", '{"view": 3, "general": {"autosave": false}}', true, { general: { autosave: false } }, ['"view" is not an object']],
    ["a mistyped key among good ones", '{"view": {"minimap": "yes", "layoutGrids": false}}', true, { view: { layoutGrids: false } }, ['"view.minimap" is not valid: "yes"']],
    ["choices, lists, texts and nulls", '{"agents": {"speed": "fast", "mcpTools": "chat", "mcpDisabledTools": ["a", 2], "claudeModel": ""}, "connections": {"vercelTeamId": null, "convexUrl": "https://x.convex.cloud"}}', true,
      { agents: { speed: "fast" }, connections: { vercelTeamId: null, convexUrl: "https://x.convex.cloud" } },
      ['"agents.claudeModel" is not valid: ""', '"agents.mcpTools" is not valid: "chat"', '"agents.mcpDisabledTools" is not valid: ["a",2]']],
    ["unknown groups and keys", '{"mine": {"a": 1}, "general": {"later": true}}', true, {}, []],
  ])("%s", (_name, text, ok, values, expected) => {
    const parsed = parseSettings(text);
    expect(parsed.ok).toBe(ok);
    expect(parsed.values).toEqual(values);
    expect(parsed.warnings.length).toBe(expected.length);
    parsed.warnings.forEach((w, i) => expect(w.startsWith(expected[i])).toBe(true));
  });
});

describe("the text the app writes", () => {
  it("holds all 24 keys in their 8 groups in order, the app's values over the file's, what a person added kept in place", () => {
    const raw = JSON.parse('{"zeta": [1], "view": {"mine": "kept", "minimap": "yes"}, "general": {"autosave": true}, "__proto__": {"odd": 1}}');
    setAutosave(false);
    const text = settingsText(currentValues(), raw);
    expect(text.endsWith("}\n")).toBe(true);
    expect(text).toContain('\n  "general": {\n    "autosave": false,');
    const back = JSON.parse(text);
    expect(Object.keys(back)).toEqual([...GROUPS, "zeta", "__proto__"]);
    expect(Object.values(back).slice(0, 8).reduce((n: number, g) => n + Object.keys(g as object).length, 0)).toBe(SETTING_KEYS.length + 1);
    expect(Object.keys(back.view)).toEqual(["pixelPreview", "layoutGrids", "minimap", "mine"]);
    expect(back.view.minimap).toBe(true);
    expect(back.__proto__).toEqual({ odd: 1 });
    expect(back.connections).toEqual({ vercelTeamId: null, convexUrl: null });
    expect(back.agents.mcpDisabledTools).toEqual([]);
  });
});

describe("keeping the file in step", () => {
  it("writes a missing file at once, and once more 200 ms after a burst of changes", async () => {
    const disk = fakeDisk(null);
    const file = createSettingsFile(disk.deps);
    await file.start();
    expect(disk.writes).toHaveLength(1);
    expect(JSON.parse(disk.text!).general.autosave).toBe(true);
    vi.useFakeTimers();
    setAutosave(false);
    minimapShown.setState(false, true);
    await vi.advanceTimersByTimeAsync(199);
    expect(disk.writes).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    vi.useRealTimers();
    await vi.waitFor(() => expect(disk.writes).toHaveLength(2));
    expect(JSON.parse(disk.text!)).toMatchObject({ general: { autosave: false }, view: { minimap: false } });
    // Its own write, reported by the watcher, is not read as a change; a deleted file comes back whole.
    disk.edit(disk.text);
    disk.edit(null);
    await vi.waitFor(() => expect(disk.writes).toHaveLength(3));
    expect(JSON.parse(disk.text!).general.autosave).toBe(false);
    file.stop();
  });

  it("writes a change made while the first read is still under way, so the next start does not take the old value back", async () => {
    for (const initial of [null, settingsText(currentValues(), {})]) {
      setAutosave(true);
      const disk = fakeDisk(initial);
      let release!: () => void;
      const reading = new Promise<void>((resolve) => (release = resolve));
      const readText = disk.deps.readText;
      const file = createSettingsFile({ ...disk.deps, readText: async (path) => (await reading, readText(path)) });
      const started = file.start();
      // The person (or a test) turns autosave off while the file is being read.
      setAutosave(false);
      release();
      await started;
      await vi.waitFor(() => expect(JSON.parse(disk.text!).general.autosave).toBe(false));
      // Only the start's own read keeps such a change: a later edit of the file applies as usual.
      disk.edit(settingsText({ ...currentValues(), general: { ...currentValues().general, autosave: true } }, {}));
      await vi.waitFor(() => expect(preferences.getState().autosave.enabled).toBe(true));
      file.stop();
    }
  });

  it("applies an edit, skipping a mistyped key with a warning, and reads an unknown provider as the cloud", async () => {
    const disk = fakeDisk("{}");
    const file = createSettingsFile(disk.deps);
    await file.start();
    disk.edit('{"general": {"autosave": false}, "view": {"minimap": "yes", "pixelPreview": true}, "storage": {"provider": "nowhere"}, "connections": {"convexUrl": "https://c.example"}}');
    await vi.waitFor(() => expect(preferences.getState().autosave.enabled).toBe(false));
    expect(preferences.getState().view.pixelPreview).toBe(true);
    expect(minimapShown.getState()).toBe(true);
    expect(storageProvider.getState()).toBe("plovik-cloud");
    expect(connections.getState().convexURL).toBe("https://c.example");
    expect(warnings()).toEqual([`${PATH}: "view.minimap" is not valid: "yes"`]);
    file.stop();
  });

  it("leaves an invalid file alone, applying nothing, until it is fixed", async () => {
    const broken = '{"general": {"autosave": false},';
    const disk = fakeDisk(broken);
    const file = createSettingsFile(disk.deps);
    await file.start();
    expect(preferences.getState().autosave.enabled).toBe(true);
    expect(warnings()[0]).toMatch(/^\/home\/u\/\.plovik\/settings\.json: The file is not valid JSON: /);
    minimapShown.setState(false, true);
    await file.write();
    expect(disk.writes).toEqual([]);
    expect(disk.text).toBe(broken);
    disk.edit('{"general": {"autosave": false}, "mine": 1}');
    await vi.waitFor(() => expect(preferences.getState().autosave.enabled).toBe(false));
    minimapShown.setState(true, true);
    await file.write();
    expect(JSON.parse(disk.text!)).toMatchObject({ general: { autosave: false }, view: { minimap: true }, mine: 1 });
    file.stop();
  });

  it("takes in a change the watcher has not told of yet before writing, rather than overwriting it", async () => {
    const disk = fakeDisk("{}");
    const file = createSettingsFile(disk.deps);
    await file.start();
    disk.change('{"view": {"pixelPreview": true}, "mine": {"kept": 1}}');
    minimapShown.setState(false, true);
    await file.write();
    expect(preferences.getState().view.pixelPreview).toBe(true);
    expect(JSON.parse(disk.text!)).toMatchObject({ view: { pixelPreview: true, minimap: false }, mine: { kept: 1 } });
    file.stop();
  });

  it.each<[string, string, Array<boolean | null>, boolean, boolean]>([
    // [what, edit, answers, token check afterwards, the file's value afterwards]
    ["Keep writes the app's value back", '{"agents": {"mcpRequireToken": false}, "general": {"autosave": false}}', [false], true, true],
    ["Apply turns the check off", '{"agents": {"mcpRequireToken": false}, "general": {"autosave": false}}', [true], false, false],
    ["another window asking leaves both alone", '{"agents": {"mcpRequireToken": false}, "general": {"autosave": false}}', [null], true, false],
  ])("holds back a file that turns off the token check: %s", async (_name, edit, answers, token, inFile) => {
    const disk = fakeDisk("{}", answers);
    const file = createSettingsFile(disk.deps);
    await file.start();
    disk.edit(edit);
    await vi.waitFor(() => expect(disk.asked).toEqual(["The settings file turns off the MCP token check. Apply this change?"]));
    await settle();
    // The rest applies at once, whatever the answer.
    expect(preferences.getState().autosave.enabled).toBe(false);
    await vi.waitFor(() => expect(mcpRequireToken.getState()).toBe(token));
    await file.write();
    expect(JSON.parse(disk.text!).agents.mcpRequireToken).toBe(inFile);
    // The tool server reads the stored key itself: only "false" turns its check off.
    expect(localStorage.getItem("plovik:mcp:authentication-enabled") !== "false").toBe(token);
    file.stop();
  });

  it("asks before letting agents act without asking, and not when the app already lets them", async () => {
    const disk = fakeDisk('{"agents": {"allowEverything": true}}', [false]);
    const file = createSettingsFile(disk.deps);
    await file.start();
    // The app's default already allows everything: nothing is weakened, nothing asked.
    expect(disk.asked).toEqual([]);
    disk.edit('{"agents": {"allowEverything": false}}');
    await vi.waitFor(() => expect(currentValues().agents.allowEverything).toBe(false));
    disk.edit('{"agents": {"allowEverything": true}}');
    await vi.waitFor(() => expect(disk.asked).toEqual(["The settings file lets agents act without asking you. Apply this change?"]));
    await vi.waitFor(() => expect(JSON.parse(disk.text!).agents.allowEverything).toBe(false));
    expect(currentValues().agents.allowEverything).toBe(false);
    file.stop();
  });
});
