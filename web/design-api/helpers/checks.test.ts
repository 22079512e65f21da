import { describe, expect, it } from "vitest";
import { findingId } from "./checks";
import { helperSession } from "./test-session";

const screen = (body: string) => `AddScreen("Home", \`<main className="bg-white p-8">${body}</main>\`)`;
type F = { findingId: string; id?: string; code: string; severity: string; message: string; fix?: { add: string; replace?: string }; needed?: number; ratio?: number };

async function findings(body: string, call = "CheckAccessibility()") {
  const s = helperSession();
  await s.run(screen(body));
  const r = await s.run(`await ${call}`);
  return { s, r, list: r.value as F[] };
}

describe("CheckAccessibility", () => {
  it.each([
    ['<p className="text-[19px] font-bold text-[#949494]">Big bold</p>', 3, false],
    ['<p className="text-[19px] font-semibold text-[#949494]">Big semibold</p>', 4.5, true],
    ['<p className="text-[18px] font-bold text-[#767676]">Bold 18</p>', 4.5, false],
    ['<p className="text-[18px] font-bold text-[#949494]">Bold 18 grey</p>', 4.5, true],
    ['<p className="text-2xl text-[#949494]">Large</p>', 3, false],
    ['<p className="text-white">White on nothing</p>', 4.5, true],
  ])("%s needs %d:1 (fails: %s)", async (body, needed, fails) => {
    const { list } = await findings(body);
    const contrast = list.filter((f) => f.code === "a11y/contrast");
    expect(contrast.length).toBe(fails ? 1 : 0);
    if (fails) expect(contrast[0]).toMatchObject({ severity: "warning", needed });
  });

  it("reads token colours through the theme and the screen's modes, and leaves gradients unchecked", async () => {
    const s = helperSession();
    await s.run('SetTokens({"--color-ink": "#111111", "--color-paper": "#ffffff"}); SetTokens({"--color-paper": "#1a1a1a"}, {mode: "dark"})');
    await s.run('AddScreen("Light", \'<main className="bg-paper"><p className="text-ink">Ink</p></main>\'); AddScreen("Dark", \'<main className="bg-paper"><p className="text-ink">Ink</p></main>\', {modes: {theme: "dark"}}); AddScreen("Fade", \'<main className="bg-linear-to-r from-white to-black"><p>Over a gradient</p></main>\')');
    const list = (await s.run("await CheckAccessibility()")).value as F[];
    expect(list.map((f) => f.message)).toEqual([
      "p “Ink” has a contrast of 1.08:1 (#111111 on #1a1a1a); WCAG AA asks for 4.5:1 at 16 px. Make the text or its background darker or lighter.",
      "The contrast of p “Over a gradient” was not checked: it sits on a background image or gradient. Look at it in a Screenshot.",
    ]);
    expect(list[0]).toMatchObject({ code: "a11y/contrast", ratio: 1.08, colour: "#111111", background: "#1a1a1a" });
  });

  it("asks for alt text and for tap targets of 44 px, with the fix that adds the missing minimum", async () => {
    const { list } = await findings('<img src="https://example.com/a.png" /><img alt="" src="b.png" /><button className="w-10 h-12 bg-white">Go</button><a href="#x" className="text-black">No size</a>');
    const codes = list.map((f) => f.code);
    expect(codes).toEqual(["a11y/img-alt", "a11y/tap-target"]);
    expect(list[1].message).toBe("button “Go” is 40 × 48 px by its classes; a tap target needs 44 × 44 px. The fix adds min-w-11.");
    expect(list[1].fix).toEqual({ layer: list[1].id, add: "min-w-11" });
  });

  it("finding ids are the FNV-1a hash of code and subject and stay the same across calls", async () => {
    expect(findingId("abc", "a11y/contrast", "AA")).toMatch(/^abc:[0-9a-z]{6}$/);
    expect(findingId(undefined, "a11y/img-alt", "")).toBe("file:vytim9");
    const { s, list } = await findings('<button className="h-8 w-8">x</button>');
    const again = (await s.run("await CheckAccessibility()")).value as F[];
    expect(again.map((f) => f.findingId)).toEqual(list.map((f) => f.findingId));
  });
});

describe("ApplyFix", () => {
  it("applies a fix of this call, or of an earlier call's finding found again, and fails once it is gone", async () => {
    const { s, list } = await findings('<button className="h-8 w-20 min-w-0">Buy</button>');
    const id = list[0].findingId;
    const r = await s.run(`await ApplyFix(${JSON.stringify(id)})`);
    expect(r.value).toEqual([id]);
    expect(r.activity).toEqual(["Fixed button “Buy”: added min-h-11"]);
    const button = [...s.doc.nodes.values()].find((n) => n.kind === "element" && n.tag === "button");
    expect(button && button.kind === "element" ? button.className.classes : []).toEqual(["h-8", "w-20", "min-w-0", "min-h-11"]);
    expect(await s.failure(`await ApplyFix(${JSON.stringify(id)})`)).toBe(`ApplyFix: there is no finding ${id} now. Lint or CheckAccessibility again.`);
    const same = await s.run('const f = await CheckAccessibility(); f.length');
    expect(same.value).toBe(0);
  });

  it("fixes contrast with the nearest theme colour that reaches it, also from an earlier call's finding id", async () => {
    const s = helperSession();
    await s.run('SetTokens({"--color-ink": "#111111", "--color-slate": "#4b5563", "--color-muted": "#9ca3af", "--color-paper": "#ffffff"})');
    await s.run('AddScreen("Home", \'<main className="bg-paper p-8"><p className="text-sm text-muted">Dim</p></main>\')');
    const [finding] = (await s.run("await CheckAccessibility()")).value as F[];
    expect(finding).toMatchObject({ code: "a11y/contrast", fix: { layer: finding.id, add: "text-slate" } });
    const r = await s.run(`await ApplyFix(${JSON.stringify(finding.findingId)})`);
    expect(r.activity).toEqual(["Fixed p “Dim”: added text-slate"]);
    const p = s.doc.nodes.get(finding.id!);
    expect(p && p.kind === "element" ? p.className.classes : []).toEqual(["text-sm", "text-slate"]);
    expect((await s.run("await CheckAccessibility()")).value).toEqual([]);
  });

  it.each([
    ["grey on white", '<p className="text-[#949494]">Grey</p>', "text-black", ["text-black"]],
    ["dark on dark", '<div className="bg-[#1a1a1a]"><p className="font-bold text-[#333333]">Dark</p></div>', "text-white", ["font-bold", "text-white"]],
  ])("without theme colours, %s is fixed with black or white", async (_, body, add, classes) => {
    const { s, list } = await findings(body);
    expect(list.map((f) => f.fix?.add)).toEqual([add]);
    await s.run("await ApplyFix(await CheckAccessibility())");
    const p = s.doc.nodes.get(list[0].id!);
    expect(p && p.kind === "element" ? p.className.classes : []).toEqual(classes);
    expect((await s.run("await CheckAccessibility()")).value).toEqual([]);
  });

  it("merges added classes so that conflicting ones give way", async () => {
    const { s } = await findings('<button className="min-w-4 h-12 w-4">B</button>');
    await s.run("await ApplyFix(await CheckAccessibility())");
    const button = [...s.doc.nodes.values()].find((n) => n.kind === "element" && n.tag === "button");
    expect(button && button.kind === "element" ? button.className.classes : []).toEqual(["h-12", "w-4", "min-w-11"]);
  });

  it.each([
    ["await ApplyFix(3)", "ApplyFix takes a finding id, a finding, or a list of them"],
    ["await ApplyFix([])", "ApplyFix takes a finding id, a finding, or a list of them"],
    ['await ApplyFix({code: "x", message: "Too dim"})', "ApplyFix: that finding has no fix: Too dim"],
    ['await ApplyFix({layer: "nope1234", add: "p-2"})', "ApplyFix: the layer nope1234 is gone. Lint again for new findings."],
    ['await ApplyFix("nope1234:abcdef")', "ApplyFix: there is no finding nope1234:abcdef now. Lint or CheckAccessibility again."],
    ['await CheckAccessibility(undefined, {level: "A"})', 'CheckAccessibility: level is "AA" or "AAA"'],
  ])("%s fails", async (source, message) => {
    const { s } = await findings("<p>x</p>");
    expect(await s.failure(source)).toBe(message);
  });
});

describe("Lint", () => {
  it("reports images from other sites and says what it checked; a fixed height without a renderer is skipped", async () => {
    const s = helperSession();
    await s.run('AddScreen("Home", \'<main className="bg-[url(https://cdn.example.com/bg.png)]"><img alt="x" src="https://images.example.com/a.png" /></main>\', {height: 800})');
    const r = await s.run('await Lint("Home", {layout: false})');
    const list = r.value as F[];
    expect(list.filter((f) => f.code === "lint/external-image").map((f) => f.message)).toEqual([
      'The image https://cdn.example.com/bg.png lives on another site and can change or disappear. Copy it to Plovik with UploadImage("https://cdn.example.com/bg.png") and use the URL it returns.',
      'The image https://images.example.com/a.png lives on another site and can change or disappear. Copy it to Plovik with UploadImage("https://images.example.com/a.png") and use the URL it returns.',
    ]);
    expect(r.notes).toEqual(expect.arrayContaining(["Lint checked classes and tokens, viewport variants, screen units, fixed, alt text and image sources.", "Lint skipped layers past the bottom of a fixed-height screen: Lint was called with {layout: false}."]));
  });

  it("a screen without a set height gets only the note of what was checked", async () => {
    const s = helperSession();
    await s.run('AddScreen("Home", "<main><p>x</p></main>")');
    const r = await s.run('await Lint("Home", {layout: false})');
    expect(r.notes.filter((n) => n.startsWith("Lint"))).toEqual(["Lint checked classes and tokens, viewport variants, screen units, fixed, alt text and image sources."]);
    const fixed = await s.run('Update(Get("Home").screens[0], {height: 600}); await Lint()');
    expect(fixed.warnings).toContain("Lint: the layout check (layers past the bottom of a fixed-height screen) needs a renderer and did not run, because this host does not lay out designs yet");
  });

  it("a misspelt class carries the fix that replaces it", async () => {
    const s = helperSession();
    await s.run('AddScreen("Home", \'<main className="flex flx-col"><p>x</p></main>\')');
    const list = (await s.run("await Lint()")).value as F[];
    const bad = list.find((f) => f.fix?.replace === "flx-col");
    expect(bad?.fix?.add).toBe("flex-col");
    await s.run(`await ApplyFix(${JSON.stringify(bad!.findingId)})`);
    expect((await s.run('Find("main.flex-col").length')).value).toBe(1);
    expect((await s.run("Lint().then((f) => f.length)")).value).toBe(0);
  });
});
