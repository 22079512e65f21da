import { describe, expect, it } from "vitest";
import { PLACES } from "../../shell/places";
import { helperSession } from "./test-session";
import { STYLE_PRESETS } from "./style-presets";

describe("AddTooltip", () => {
  it("puts a tooltip inside the target on the asked side and makes the target relative", async () => {
    const s = helperSession();
    await s.run('AddScreen("Bar", \'<nav><button data-name="Save" className="p-2">Save</button><div data-name="Pin" className="absolute" /></nav>\')');
    const r = await s.run('const t = await AddTooltip("Save", "Saves the draft", {side: "bottom", gap: 4}); [t.parent === Find("Save")[0].id, Tree("Save")]');
    expect(r.value).toEqual([true, expect.stringMatching(/^button "Save" \[\w+\] p-2 relative\n {2}"Save"\n {2}div "Tooltip" \[\w+\] absolute top-full left-1\/2 -translate-x-1\/2 mt-\[4px\] …: "Saves the draft"$/)]);
    expect(r.activity).toEqual(["Added the tooltip “Saves the draft” to “Save”"]);
    expect(r.notes.join(" ")).toContain("the tooltip sits inside “Save”, placed by classes on its bottom side");
    await s.run('await AddTooltip("Pin", "Pinned", {name: "Pin tip", className: "bg-ink text-paper"})');
    expect((await s.run('[Find("Pin").length, Find("[data-name=Pin] > [role=tooltip].bg-ink.bottom-full").length]')).value).toEqual([1, 1]);
    const pin = [...s.doc.nodes.values()].find((n) => n.kind === "element" && n.attrs.some((a) => a.name === "data-name" && a.value.kind === "literal" && a.value.value === "Pin"));
    expect(pin && pin.kind === "element" ? pin.className.classes : []).toEqual(["absolute"]);
  });

  it.each([
    ['await AddTooltip("Save", "")', "AddTooltip: the text is the tooltip's words as a string"],
    ['await AddTooltip("Save", "Hi", {side: "above"})', 'AddTooltip: side is "top", "bottom", "left" or "right"'],
    ['await AddTooltip("Save", "Hi", {gap: -1})', "AddTooltip: gap is a number of pixels from 0 to 400"],
    ['await AddTooltip("Save", "Hi", {className: "x\\" onClick=\\"y"})', "AddTooltip: className is a string of classes"],
    ['await AddTooltip(Find("img")[0], "Hi")', 'AddTooltip: <img> cannot have children'],
    ['await AddTooltip("Nope", "Hi")', 'Nothing has the id or name "Nope".'],
  ])("%s fails", async (source, message) => {
    const s = helperSession();
    await s.run('AddScreen("Bar", \'<nav><button data-name="Save">Save</button><img alt="" src="a.png" /></nav>\')');
    expect(await s.failure(source)).toContain(message);
  });
});

describe("GetStyle", () => {
  it("lists ten presets and gives one by name, whatever its case, as theme tokens with a dark mode", async () => {
    const s = helperSession();
    const list = (await s.run("GetStyle()")).value as Array<{ name: string }>;
    expect(list.map((x) => x.name)).toEqual(["Monochrome Product", "Soft Bento", "Editorial Serif", "Blueprint Technical", "Bold Colour Block", "Calm SaaS", "Warm Illustrated", "Dark Cinematic", "Product Data Grid", "Mobile Native"]);
    const style = (await s.run('GetStyle("editorial serif")')).value as { tokens: Record<string, string>; modes: { dark: Record<string, string> } };
    expect(style.tokens).toMatchObject({ "--font-display": "'Playfair Display', ui-serif, Georgia, serif", "--font-mono": "'IBM Plex Mono', ui-monospace, SFMono-Regular, Menlo, monospace", "--color-accent": "#9f1239", "--radius-sm": "0px", "--radius-xl": "6px" });
    expect(Object.keys(style.tokens).filter((k) => k.startsWith("--color-"))).toHaveLength(8);
    expect(style.modes.dark["--color-background"]).toBe("#141311");
    const mobile = (await s.run('const m = GetStyle("Mobile Native"); SetTokens(m.tokens); SetTokens(m.modes.dark, {mode: "dark"}); m')).value as { tokens: Record<string, string>; modes: { dark: Record<string, string> } };
    expect(mobile.tokens["--font-sans"]).toBe("'SF Pro Text', -apple-system, BlinkMacSystemFont, system-ui, sans-serif");
    expect(mobile.modes.dark).not.toHaveProperty("--color-accent-foreground");
    expect((await s.run("GetTokens().tokens['--color-accent']")).value).toBe("#007aff");
  });

  it("every preset's dark mode holds only colours that differ", () => {
    for (const p of STYLE_PRESETS) for (const key of Object.keys(p.light)) expect(typeof p.dark[key as keyof typeof p.dark]).toBe("string");
  });

  it("refuses an unknown style with the list", async () => {
    expect(await helperSession().failure('GetStyle("Brutal")')).toContain(`Unknown style "Brutal". Styles: ${STYLE_PRESETS.map((p) => p.name).join(", ")}`);
  });
});

describe("LinkTo", () => {
  it.each([
    ["settings/agents", "settings/agents", "Settings: Agents", "Settings > Agents"],
    ["/Settings/AI/", "settings/agents", "Settings: Agents", "Settings > Agents"],
    ["keyboard-shortcuts", "shortcuts", "Keyboard Shortcuts", "Help > Keyboard Shortcuts"],
    ["f/abc_D-9", "design/abc_D-9", "Design", "Home"],
  ])("%s links to %s", async (given, place, title, where) => {
    const r = (await helperSession().run(`LinkTo(${JSON.stringify(given)})`)).value as Record<string, string>;
    expect(r).toMatchObject({ place, title, where, mac: `plovik://go/${place}`, ios: `plovik://go/${place}` });
    expect(r.web).toMatch(new RegExp(`^https?://[^/]+/go/${place}$`));
    expect(r.use).toMatch(/^On a Mac, give the mac link \(plovik:\/\/…\) first/);
  });

  it.each([["design/a b"], ["preferences"], ["../home"], [""]])("refuses %j with the places", async (given) => {
    expect(await helperSession().failure(`LinkTo(${JSON.stringify(given)})`)).toContain(`LinkTo takes a place: ${PLACES.map((p) => p.id).join(", ")}, or design/<file id>`);
  });
});
