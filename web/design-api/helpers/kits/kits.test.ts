import { wcagContrast } from "culori";
import { describe, expect, it } from "vitest";
import type { Theme } from "../../../document/model";
import { printTheme, readCSSTokens, readTheme } from "../../../document/theme";
import { readSource } from "../../../document/tsx";
import { blankDesign, helperSession } from "../test-session";
import { KIT_COMPONENTS, KITS, usesToken } from "./index";

const kits = Object.values(KITS);

describe("the kits' sources", () => {
  it.each(kits.flatMap((kit) => KIT_COMPONENTS.map((name) => [kit.name, name] as const)))("%s %s reads as one editable component without error diagnostics", (kit, name) => {
    const read = readSource(KITS[kit].components[name]);
    expect(read.diagnostics.filter((d) => d.severity === "error").map((d) => `${d.line}:${d.column} ${d.message}`)).toEqual([]);
    expect([...read.components.keys()]).toEqual([name]);
    const component = read.components.get(name)!;
    expect(component.locked).toBeUndefined();
    expect(component.rootId).not.toBeNull();
  });

  it("every kit has every component and looks its own", () => {
    for (const kit of kits) expect(Object.keys(kit.components).sort()).toEqual([...KIT_COMPONENTS].sort());
    expect(KITS.shadcn.components.Button).not.toBe(KITS.heroui.components.Button);
    expect(KITS.shadcn.tokens["--color-primary"]).not.toBe(KITS.heroui.tokens["--color-primary"]);
  });

  it.each([
    ['"bg-primary text-white"', "--color-primary", true],
    ['"hover:bg-primary/90"', "--color-primary", true],
    ['"text-primary-foreground"', "--color-primary", false],
    ['"text-default-500"', "--color-default", false],
    ['"text-default-500"', "--color-default-500", true],
    ['"rounded-medium"', "--radius-medium", true],
    ['"text-small"', "--text-small", true],
    ['"h-divider w-full"', "--spacing-divider", true],
    ['"bg-primaryish"', "--color-primary", false],
    ['"[--button:var(--color-danger)]"', "--color-danger", true],
  ])("%s uses %s: %s", (source, token, used) => {
    expect(usesToken(source, token)).toBe(used);
  });
});

describe("UseKit", () => {
  it.each(kits.map((k) => k.name))("defines all of %s's components and the tokens they use; the design then lints clean", async (kit) => {
    const s = helperSession();
    const r = await s.run(`UseKit("${kit}")`);
    expect(r.value).toEqual(KIT_COMPONENTS);
    expect([...s.doc.components.keys()].sort()).toEqual([...KIT_COMPONENTS].sort());
    const tokens = new Map(s.doc.theme.tokens.map((t) => [t.name, t.value]));
    for (const [name, value] of Object.entries(KITS[kit].tokens)) expect(tokens.get(name)).toBe(value);
    const lint = await s.run("await Lint()");
    expect((lint.value as Array<{ message: string }>).map((f) => f.message)).toEqual([]);
  });

  it("with only, defines just those and only the tokens they use", async () => {
    const s = helperSession();
    const r = await s.run('UseKit("heroui", {only: ["Badge", "Separator"]})');
    expect(r.value).toEqual(["Badge", "Separator"]);
    expect([...s.doc.components.keys()].sort()).toEqual(["Badge", "Separator"]);
    const names = s.doc.theme.tokens.map((t) => t.name);
    expect(names).toContain("--color-divider");
    expect(names).toContain("--color-warning");
    expect(names).not.toContain("--color-focus");
    expect(names).not.toContain("--radius-medium");
    expect(((await s.run("await Lint()")).value as unknown[]).length).toBe(0);
  });

  it("keeps components and tokens the design already has, with a note", async () => {
    const doc = blankDesign();
    const s = helperSession(doc);
    await s.run('SetTokens({"--color-primary": "#e11d48"}); Define("export function Button() { return <button className=\\"p-2\\">Mine</button> }")');
    const r = await s.run('UseKit("shadcn", {only: ["Button", "Badge"]})');
    expect(r.value).toEqual(["Badge"]);
    expect(r.notes).toContain("UseKit: Button is already in the design, so it stays as it is; the shadcn version was not defined.");
    expect(s.doc.theme.tokens.find((t) => t.name === "--color-primary")?.value).toBe("#e11d48");
    const again = await s.run('UseKit("shadcn", {only: ["Badge"]})');
    expect(again.value).toEqual([]);
  });

  it("kit components can be placed and take their props", async () => {
    const s = helperSession();
    await s.run('UseKit("shadcn")');
    const r = await s.run('AddScreen("Kit", \'<main className="p-8"><Button variant="outline">Save</Button><Switch checked label="Wi-Fi" /><Tabs><Tab label="One" selected /><Tab label="Two" /></Tabs></main>\')');
    expect(r.warnings.filter((w) => !w.startsWith("Saved"))).toEqual([]);
  });
});

/** The overrides of the mode named "dark", in whichever set holds it. */
const darkOf = (theme: Theme) => Object.fromEntries((theme.modes.flatMap((s) => s.modes).find((m) => m.value === "dark")?.overrides ?? []).map((t) => [t.name, t.value]));

/**
 * Text colours on the surfaces the kits' components draw them on (a colour token's name without
 * "--color-", or a fixed colour).
 */
const TEXT_ON_SURFACE: Array<[string, string, string]> = [
  ["shadcn", "foreground", "background"], ["shadcn", "card-foreground", "card"], ["shadcn", "muted-foreground", "card"],
  ["shadcn", "muted-foreground", "background"], ["shadcn", "primary-foreground", "primary"], ["shadcn", "secondary-foreground", "secondary"],
  ["shadcn", "accent-foreground", "accent"], ["shadcn", "foreground", "muted"], ["shadcn", "muted-foreground", "muted"],
  ["shadcn", "primary", "background"], ["shadcn", "#ffffff", "destructive"],
  ["heroui", "foreground", "background"], ["heroui", "foreground", "content1"], ["heroui", "default-500", "content1"],
  ["heroui", "default-600", "default-100"], ["heroui", "foreground", "default-100"], ["heroui", "default-500", "default-100"],
  ["heroui", "default-foreground", "background"], ["heroui", "primary-foreground", "primary"], ["heroui", "default-foreground", "default"],
  ["heroui", "secondary-foreground", "secondary"], ["heroui", "success-foreground", "success"], ["heroui", "warning-foreground", "warning"],
  ["heroui", "danger-foreground", "danger"],
];

describe("the kits' dark mode", () => {
  it.each(kits.map((k) => k.name))("%s's dark values are its own tokens' values that change in the dark", (kit) => {
    const { tokens, dark } = KITS[kit];
    expect(Object.keys(dark).length).toBeGreaterThan(0);
    for (const [name, value] of Object.entries(dark)) {
      expect(Object.hasOwn(tokens, name), name).toBe(true);
      expect(value, name).not.toBe(tokens[name]);
    }
    // The surfaces and the text on them turn dark and light.
    expect(dark["--color-background"]).toBeDefined();
    expect(dark["--color-foreground"]).toBeDefined();
  });

  it.each(kits.map((k) => k.name))("UseKit(%s) writes the dark values into the dark mode, and the theme reads them back", async (kit) => {
    const s = helperSession();
    await s.run(`UseKit("${kit}")`);
    const theme = s.doc.theme;
    expect(theme.modes.map((m) => [m.attribute, m.modes.map((x) => x.value)])).toEqual([["theme", ["dark"]]]);
    expect(darkOf(theme)).toEqual(KITS[kit].dark);
    // The printed style sheet holds them as a dark rule: read back as a theme and as CSS tokens.
    const css = printTheme(theme);
    expect(css).toContain('[data-theme="dark"] {');
    expect(darkOf(readTheme(css))).toEqual(KITS[kit].dark);
    const read = readCSSTokens(css);
    expect(Object.fromEntries(read.dark.map((t) => [t.name, t.value]))).toEqual(KITS[kit].dark);
    expect(Object.fromEntries(read.base.map((t) => [t.name, t.value]))).toEqual(KITS[kit].tokens);
  });

  it.each(TEXT_ON_SURFACE)("%s: %s on %s reads as well in the dark as in the light", (kit, text, surface) => {
    const value = (dark: boolean, name: string) => {
      if (name.startsWith("#")) return name;
      const token = `--color-${name}`;
      expect(Object.hasOwn(KITS[kit].tokens, token), token).toBe(true);
      return (dark ? KITS[kit].dark[token] : undefined) ?? KITS[kit].tokens[token];
    };
    const light = wcagContrast(value(false, text), value(false, surface));
    const dark = wcagContrast(value(true, text), value(true, surface));
    // WCAG AA for small text; where the library's own light look falls short, the dark one is no worse.
    expect(dark).toBeGreaterThanOrEqual(Math.min(4.5, light));
  });

  it("the design's own tokens and dark values stay; the kit's go into the design's dark mode", async () => {
    const doc = blankDesign();
    doc.theme = {
      tokens: [{ name: "--color-primary", value: "#e11d48" }, { name: "--color-brand", value: "#0ea5e9" }],
      modes: [{ attribute: "mode", defaultValue: "", modes: [{ value: "dark", overrides: [{ name: "--color-brand", value: "#0369a1" }, { name: "--color-card", value: "#1e293b" }] }] }],
      extraCss: "",
    };
    const s = helperSession(doc);
    await s.run('UseKit("shadcn", {only: ["Badge", "Card"]})');
    const { theme } = s.doc;
    expect(theme.modes.map((m) => m.attribute)).toEqual(["mode"]);
    const dark = darkOf(theme);
    // The design's primary is its own, light and dark; its dark card was given before the kit came.
    expect(theme.tokens.find((t) => t.name === "--color-primary")?.value).toBe("#e11d48");
    expect(dark["--color-primary"]).toBeUndefined();
    expect(dark["--color-card"]).toBe("#1e293b");
    expect(dark["--color-brand"]).toBe("#0369a1");
    expect(dark["--color-card-foreground"]).toBe(KITS.shadcn.dark["--color-card-foreground"]);
    expect(dark["--color-primary-foreground"]).toBe(KITS.shadcn.dark["--color-primary-foreground"]);
    // Tokens no chosen component uses get no dark value either.
    expect(dark["--color-input"]).toBeUndefined();
    expect(Object.keys(dark).filter((name) => !theme.tokens.some((t) => t.name === name))).toEqual([]);
  });

  it("with only, just the added tokens get dark values, and a second call changes nothing", async () => {
    const s = helperSession();
    await s.run('UseKit("heroui", {only: ["Badge", "Separator"]})');
    const dark = darkOf(s.doc.theme);
    expect(dark["--color-divider"]).toBe(KITS.heroui.dark["--color-divider"]);
    expect(dark["--color-content1"]).toBeUndefined();
    expect(dark["--shadow-medium"]).toBeUndefined();
    const again = await s.run('UseKit("heroui", {only: ["Badge", "Separator"]})');
    expect(again.ops).toEqual([]);
  });
});
