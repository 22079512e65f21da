import { describe, expect, it } from "vitest";
import type { Theme } from "../model";
import {
  addMode, deleteToken, newTokenName, removeMode, renameToken, setModeOverride, setToken, tokenKind, tokenNameFrom,
} from "./edits";

const theme = (): Theme => ({
  tokens: [{ name: "--color-brand", value: "#f00" }, { name: "--color-ink", value: "#000" }, { name: "--color-new", value: "x" }],
  modes: [{ attribute: "theme", defaultValue: "", modes: [{ value: "dark", overrides: [{ name: "--color-ink", value: "#fff" }, { name: "--color-brand", value: "#a00" }] }] }],
  extraCss: "",
});

describe("theme edits", () => {
  it("renames a token with its overrides in every mode", () => {
    const next = renameToken(theme(), "--color-brand", "--color-accent");
    expect(next.tokens.map((t) => t.name)).toEqual(["--color-accent", "--color-ink", "--color-new"]);
    expect(next.modes[0].modes[0].overrides.map((o) => o.name)).toEqual(["--color-ink", "--color-accent"]);
    expect(renameToken(theme(), "--color-ink", "--color-ink")).toEqual(theme());
  });

  it("deletes a token with its overrides", () => {
    const next = deleteToken(theme(), "--color-ink");
    expect(next.tokens.map((t) => t.name)).toEqual(["--color-brand", "--color-new"]);
    expect(next.modes[0].modes[0].overrides.map((o) => o.name)).toEqual(["--color-brand"]);
  });

  it.each([
    [() => setToken(theme(), "--Color", "1"), "Use a lowercase variable name such as --color-accent."],
    [() => renameToken(theme(), "--color-ink", "--color-brand"), "The theme already has --color-brand."],
    [() => renameToken(theme(), "--color-ink", "color"), "Use a lowercase variable name such as --color-accent."],
    [() => addMode(theme(), "theme", "dark"), "The theme set already has dark."],
    [() => addMode(addMode(theme(), "contrast", "high"), "contrast", "high"), "The contrast set already has high."],
    [() => addMode(theme(), "Theme", "dim"), "Use a lowercase attribute such as theme."],
    [() => addMode(theme(), "theme", "  "), "Use a mode name such as dark."],
    [() => addMode(theme(), "theme", 'a"b'), "Use a mode name such as dark."],
    [() => addMode(theme(), "theme", "a]"), "Use a mode name such as dark."],
    [() => setModeOverride(theme(), "theme", "dark", "ink", "1"), "Use a lowercase variable name such as --color-accent."],
  ])("refuses %#", (edit, message) => {
    expect(edit).toThrow(message);
  });

  it("sets tokens, names new ones, adds and removes modes", () => {
    expect(setToken(theme(), "--color-ink", "#111").tokens[1]).toEqual({ name: "--color-ink", value: "#111" });
    expect(setToken(theme(), "--radius-md", "8px").tokens.at(-1)).toEqual({ name: "--radius-md", value: "8px" });
    expect(newTokenName(theme(), "color")).toBe("--color-new-2");
    expect(newTokenName(setToken(theme(), "--color-new-2", "y"), "color")).toBe("--color-new-3");
    expect(newTokenName(theme(), "radius")).toBe("--radius-new");
    const added = addMode(theme(), "density", "compact");
    expect(added.modes[1]).toEqual({ attribute: "density", defaultValue: "", modes: [{ value: "compact", overrides: [] }] });
    expect(addMode(theme(), "theme", "dim").modes[0].modes.map((m) => m.value)).toEqual(["dark", "dim"]);
    expect(removeMode(added, "density", "compact").modes.map((s) => s.attribute)).toEqual(["theme"]);
  });

  it("keeps an override's place when it changes and appends a new one", () => {
    const changed = setModeOverride(theme(), "theme", "dark", "--color-ink", "#eee").modes[0].modes[0].overrides;
    expect(changed).toEqual([{ name: "--color-ink", value: "#eee" }, { name: "--color-brand", value: "#a00" }]);
    const appended = setModeOverride(theme(), "theme", "dark", "--color-new", "y").modes[0].modes[0].overrides;
    expect(appended.map((o) => o.name)).toEqual(["--color-ink", "--color-brand", "--color-new"]);
    const removed = setModeOverride(theme(), "theme", "dark", "--color-ink", null).modes[0].modes[0].overrides;
    expect(removed.map((o) => o.name)).toEqual(["--color-brand"]);
  });

  it.each([
    ["--color-brand", "colour"], ["--radius", "radius"], ["--font-display", "type"], ["--text-lg", "type"],
    ["--spacing-4", "spacing"], ["--shadow-sm", "other"], ["--colorful", "other"], ["--ease-in", "other"],
  ])("gives %s the kind %s", (name, kind) => {
    expect(tokenKind(name)).toBe(kind);
  });

  it.each([
    ["spacing", "  Card Gap ", "--spacing-card-gap"],
    ["color", "--color-Brand Blue!", "--color-brand-blue"],
    ["color", "color-ink", "--color-ink"],
    ["radius", "-- pill --", "--radius-pill"],
  ])("names a %s token from %j", (ns, typed, name) => {
    expect(tokenNameFrom(ns, typed)).toBe(name);
  });

  it.each(["4px", "  ", "--color-", "ü"])("refuses the token name %j", (typed) => {
    expect(() => tokenNameFrom("color", typed)).toThrow("Start the token name with a letter.");
  });
});
