import { describe, expect, it } from "vitest";
import { isPlace, PLACE_ALIASES, PLACES, parsePlace, placeFromLink, placeLinks } from "./places";

const IDS = [
  "home", "new", "open", "code/open", "templates", "this-mac", "get-started", "logos", "cli-design", "shortcuts",
  "import/file", "import/web", "import/simulator", "import/library", "import/schema",
  "settings/general", "settings/account", "settings/storage", "settings/remote", "settings/agents", "settings/connections",
  "settings/flagged-chats", "settings/partners", "settings/about", "settings/file", "install-cli", "sign-in", "sign-up",
];

describe("the place catalogue", () => {
  it("holds the 28 places in order, each with a title, a menu path, one sentence and search words", () => {
    expect(PLACES.map((p) => p.id)).toEqual(IDS);
    for (const p of PLACES) {
      expect([p.id, p.title.length > 0, p.where.includes(" > "), /[.)]$/.test(p.summary), /^[a-z0-9 ]+$/.test(p.words)]).toEqual([p.id, true, true, true, true]);
    }
    expect(PLACES.find((p) => p.id === "code/open")?.summary).toMatch(/An agent needs no open tab: execute\(\{ project: "<path>", input: "return await Screens\(\)" \}\)\.$/);
  });

  it("sends every alias to a place of the catalogue, and aliases are not places themselves", () => {
    for (const [alias, id] of Object.entries(PLACE_ALIASES)) expect([alias, isPlace(alias), isPlace(id)]).toEqual([alias, false, true]);
    expect(Object.keys(PLACE_ALIASES)).toHaveLength(10);
  });
});

describe("parsePlace", () => {
  it.each([
    ["design/Ab_9-x", { kind: "design", fileId: "Ab_9-x" }],
    ["/F/Ab-1/", { kind: "design", fileId: "Ab-1" }],
    ["  DESIGN/x  ", { kind: "design", fileId: "x" }],
    ["design/a b", null],
    ["design/a/b", null],
    ["design/", null],
    ["/Templates/", { kind: "catalog", id: "templates" }],
    ["/SETTINGS/AI/", { kind: "catalog", id: "settings/agents" }],
    ["settings", { kind: "catalog", id: "settings/general" }],
    ["Settings/Connected-Apps", { kind: "catalog", id: "settings/connections" }],
    ["import", { kind: "catalog", id: "import/file" }],
    ["import/", { kind: "catalog", id: "import/file" }],
    ["settings/ai/extra", null],
    ["nonsense", null],
    ["", null],
  ])("%j gives %j", (text, want) => {
    expect(parsePlace(text)).toEqual(want);
  });
});

describe("placeFromLink", () => {
  it.each([
    ["plovik://go/templates?from=agent", { kind: "catalog", id: "templates" }],
    ["PLOVIK:go/Keyboard-Shortcuts#top", { kind: "catalog", id: "shortcuts" }],
    ["https://app.plovik.com/go/design/Abc-12", { kind: "design", fileId: "Abc-12" }],
    ["http://localhost:5173//go//settings/flags/", { kind: "catalog", id: "settings/flagged-chats" }],
    ["plovik://settings", null],
    ["plovik://go/", null],
    ["https://app.plovik.com/templates", null],
    ["plovik://go/design/a%20b", null],
  ])("%j gives %j", (link, want) => {
    expect(placeFromLink(link)).toEqual(want);
  });
});

describe("placeLinks", () => {
  it.each([
    ["templates", "plovik://go/templates", "https://web.test/go/templates"],
    ["settings/ai", "plovik://go/settings/agents", "https://web.test/go/settings/agents"],
    ["f/Xy_1", "plovik://go/design/Xy_1", "https://web.test/go/design/Xy_1"],
  ])("%j links to %j", (text, app, web) => {
    expect(placeLinks(text, "https://web.test/")).toEqual({ mac: app, ios: app, web });
  });

  it("takes a place as well as a text, and every link reads back as its place", () => {
    for (const id of IDS) {
      const links = placeLinks({ kind: "catalog", id });
      expect([placeFromLink(links.mac), placeFromLink(links.web)]).toEqual([{ kind: "catalog", id }, { kind: "catalog", id }]);
    }
  });

  it("refuses an unknown place with the list of every place", () => {
    expect(() => placeLinks("nowhere")).toThrow(`Unknown place "nowhere". Places: ${IDS.join(", ")}, design/<file id>`);
    expect(() => placeLinks({ kind: "catalog", id: "settings" })).toThrow('Unknown place "settings". Places: home, new,');
  });
});
