import { describe, expect, it } from "vitest";
import { readDesign } from "../../document/page";
import { TEMPLATES, nextDesignName } from "./catalogue";
import { templateHTML } from "./page";

// The structure each built-in template must have: its page, fonts, components, and the frame sizes it fixes.
const STRUCTURE: Record<string, { page: string; fonts: string[]; components: string[]; frames: Array<[string, number, number?]> }> = {
  "blog-post": { page: "Web", fonts: ["Newsreader", "Inter"], components: ["PostCard", "Callout", "Article"], frames: [["Article", 1440], ["Article", 390], ["PostCard", 360], ["Callout", 480]] },
  dashboard: { page: "App", fonts: ["Inter", "JetBrains Mono"], components: ["NavItem", "Stat", "Row", "Bar", "Dashboard"], frames: [["Dashboard", 1440, 1024], ["NavItem", 220], ["Stat", 260], ["Row", 760], ["Bar", 48, 200]] },
  "expo-swiftui": {
    page: "App",
    fonts: ["Inter"],
    components: ["IOSScreen", "SwiftForm", "SwiftSection", "SymbolTile", "SwiftToggle", "SwiftOption", "SwiftPicker", "SwiftSlider", "SwiftButton", "SwiftLabeledContent", "SwiftLabel", "SwiftStepper", "SwiftTextField", "SwiftText", "SwiftSheet", "SwiftHStack", "Settings", "Habit", "NewHabit"],
    frames: [["Settings", 402, 874], ["Habit", 402, 874], ["NewHabit", 402, 874], ["SwiftToggle", 370]],
  },
  "landing-page": { page: "Web", fonts: ["Inter"], components: ["Button", "Feature", "IconBolt", "IconShield", "IconUsers", "Landing"], frames: [["Landing", 1440], ["Landing", 390], ["Feature", 360]] },
  "mobile-app": { page: "App", fonts: ["Plus Jakarta Sans"], components: ["Tab", "TabBar", "Dish", "Chip", "Welcome", "Home", "Order"], frames: [["Welcome", 390, 844], ["Home", 390, 844], ["Order", 390, 844], ["TabBar", 390], ["Dish", 350], ["Tab", 80]] },
  portfolio: { page: "Web", fonts: ["Instrument Serif", "Inter"], components: ["Project", "Service", "Portfolio"], frames: [["Portfolio", 1440], ["Portfolio", 390], ["Project", 480], ["Service", 1100]] },
  pricing: { page: "Web", fonts: ["Manrope"], components: ["Plan", "Check", "Question", "Pricing"], frames: [["Pricing", 1440], ["Pricing", 390], ["Plan", 360], ["Question", 480]] },
  settings: { page: "App", fonts: ["Geist"], components: ["SectionLink", "Field", "Switch", "Card", "Settings"], frames: [["Settings", 1440, 1100], ["SectionLink", 192], ["Field", 320], ["Switch", 480], ["Card", 640]] },
  "slide-deck": {
    page: "Deck",
    fonts: ["Space Grotesk", "Inter"],
    components: ["SlideFooter", "TitleSlide", "PointsSlide", "StatSlide", "QuoteSlide", "EndSlide"],
    frames: [["TitleSlide", 1920, 1080], ["PointsSlide", 1920, 1080], ["StatSlide", 1920, 1080], ["QuoteSlide", 1920, 1080], ["EndSlide", 1920, 1080], ["SlideFooter", 1680]],
  },
};

describe("the built-in templates", () => {
  it("are nine, in the catalogue's order", () => {
    expect(TEMPLATES.map((t) => t.id)).toEqual(["landing-page", "pricing", "dashboard", "mobile-app", "expo-swiftui", "blog-post", "portfolio", "settings", "slide-deck"]);
  });

  it.each(TEMPLATES.map((t) => [t.id, t.name] as const))("%s reads as a clean design of the fixed structure", async (id, name) => {
    const html = await templateHTML(id);
    expect(html).not.toBeNull();
    const { doc, diagnostics, kind } = readDesign(html!);
    expect(kind.kind).toBe("design");
    expect(diagnostics.filter((d) => d.severity !== "info")).toEqual([]);
    expect(doc.head.title).toBe(name);
    const want = STRUCTURE[id];
    expect(doc.head.fonts.map((f) => [f.family, f.source])).toEqual(want.fonts.map((f) => [f, "google"]));
    expect([...doc.components.keys()].sort()).toEqual([...want.components].sort());
    expect([...doc.components.values()].filter((c) => c.locked).map((c) => c.name)).toEqual([]);
    expect(doc.theme.tokens.length).toBeGreaterThanOrEqual(19);
    expect(doc.theme.tokens.length).toBeLessThanOrEqual(26);
    expect(doc.theme.modes.map((m) => [m.attribute, m.modes.map((x) => x.value)])).toEqual([["theme", ["dark"]]]);
    expect(doc.pages.map((p) => p.name)).toEqual([want.page]);
    const frames = doc.pages[0].items.map((i) => [i.component, i.width, i.height]);
    for (const [component, width, height] of want.frames) expect(frames).toContainEqual([component, width, height]);
    // Every component is on the canvas, so the user sees each part of the template.
    expect(new Set(doc.pages[0].items.map((i) => i.component))).toEqual(new Set(want.components.filter((c) => !["SwiftForm", "SwiftSection", "SymbolTile", "SwiftOption", "SwiftLabeledContent", "SwiftLabel", "SwiftTextField", "SwiftText", "SwiftSheet", "SwiftHStack", "IOSScreen"].includes(c) || !id.startsWith("expo"))));
  });

  it("has no page for an unknown id", async () => {
    expect(await templateHTML("nope")).toBeNull();
  });
});

describe("the next design name", () => {
  it.each<[string[], string]>([
    [[], "Design 1"],
    [["Design 1", "design 3.html"], "Design 2"],
    [["  DESIGN 1.htm ", "Design 2.HTML", "Design 3"], "Design 4"],
    [["Design", "Design one", "My Design 1", "Design 1 copy", "Design 2"], "Design 1"],
    [["Design 2", "Design 3"], "Design 1"],
    [["design   1", "Design 0"], "Design 2"],
  ])("among %j is %s", (names, want) => {
    expect(nextDesignName(names)).toBe(want);
  });
});
