import { describe, expect, it } from "vitest";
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
