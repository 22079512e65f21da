// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { comp, el, inst, item, makeDoc, page, text } from "../../document/test-docs";
import { createSession, createTabContext, type TabContext } from "../design";
import { providedSections } from "../../shell/palette/providers";
import { layersSection, pagesSection, registerDesignPalette, toolsSection } from "./palette-sections";

/** Two pages: Hero (placed twice) holds a nested element, a text and an instance of Badge; Checkout holds Form. */
function tab(): TabContext {
  const doc = makeDoc(
    [comp("Hero", "hr"), comp("Badge", "br"), comp("Form", "fr")],
    [
      el("hr", "Hero", null, ["h1", "hb"]),
      el("h1", "Hero", "hr", ["h1t", "h2"], "h1"),
      text("h1t", "Hero", "h1", "Welcome"),
      el("h2", "Hero", "h1", [], "span"),
      inst("hb", "Hero", "hr", "Badge"),
      el("br", "Badge", null, ["bt"], "span"),
      text("bt", "Badge", "br", "New"),
      el("fr", "Form", null, ["fi"], "form"),
      el("fi", "Form", "fr", [], "input"),
    ],
    [page("p1", [item("i1", "Hero"), item("i2", "Hero")], { name: "Home" }), page("p2", [item("i3", "Form")], { name: "Checkout" })],
  );
  return createTabContext(createSession({ doc }));
}

afterEach(() => vi.useRealTimers());

describe("the design tab's palette sections", () => {
  it("lists every frame and then its element and instance layers depth first, page by page, each once", () => {
    const section = layersSection(tab());
    expect(section).toMatchObject({ title: "Layers", limit: 12, idle: false });
    expect(section.entries.map((e) => [e.id, e.label, e.detail])).toEqual([
      ["layer:i1", "Hero", "Home"],
      ["layer:h1", "Welcome", "Home"],
      ["layer:h2", "span", "Home"],
      ["layer:hb", "Badge", "Home"],
      ["layer:i2", "Hero", "Home"],
      ["layer:i3", "Form", "Checkout"],
      ["layer:fi", "input", "Checkout"],
    ]);
  });

  it("a layer entry shows its page in design mode, selects it and zooms to it two frames later", () => {
    const ctx = tab();
    ctx.ui.setState({ mode: "preview" });
    const frames: FrameRequestCallback[] = [];
    vi.spyOn(window, "requestAnimationFrame").mockImplementation((cb) => frames.push(cb));
    const zoom = vi.spyOn(ctx.surface, "visibleArea");
    layersSection(ctx).entries.find((e) => e.id === "layer:fi")!.run();
    expect(ctx.ui.getState()).toMatchObject({ pageId: "p2", mode: "design", selection: ["fi"] });
    expect(ctx.session.selected.getState().id).toBe("fi");
    frames.shift()!(0);
    expect(zoom).not.toHaveBeenCalled();
    frames.shift()!(0);
    expect(zoom).toHaveBeenCalled();
  });

  it("lists the pages, idle; a page entry shows that page with nothing selected", () => {
    const ctx = tab();
    const section = pagesSection(ctx);
    expect(section).toMatchObject({ title: "Pages", limit: 6, idle: true });
    expect(section.entries.map((e) => [e.id, e.label])).toEqual([["page:p1", "Home"], ["page:p2", "Checkout"]]);
    ctx.ui.setState({ selection: ["h1"] });
    vi.spyOn(window, "requestAnimationFrame").mockImplementation(() => 0);
    section.entries[1].run();
    expect(ctx.ui.getState()).toMatchObject({ pageId: "p2", selection: [] });
  });

  it("lists the fourteen tools in order as \"… tool\" with their keys; choosing one chooses it", () => {
    const ctx = tab();
    const section = toolsSection(ctx, undefined, "linux");
    expect(section).toMatchObject({ title: "Tools", limit: 6, idle: true });
    expect(section.entries.map((e) => [e.id, e.label, e.shortcut])).toEqual([
      ["tool:select", "Move tool", "V"],
      ["tool:hand", "Hand tool", "H"],
      ["tool:frame", "Frame tool", "F"],
      ["tool:rectangle", "Rectangle tool", "R"],
      ["tool:ellipse", "Ellipse tool", "O"],
      ["tool:line", "Line tool", "L"],
      ["tool:arrow", "Arrow tool", "Shift+L"],
      ["tool:polygon", "Polygon tool", undefined],
      ["tool:star", "Star tool", undefined],
      ["tool:text", "Text tool", "T"],
      ["tool:pen", "Pen tool", "P"],
      ["tool:pencil", "Pencil tool", "Shift+P"],
      ["tool:image", "Image tool", "Ctrl+Shift+K"],
      ["tool:comment", "Comment tool", "C"],
    ]);
    section.entries[3].run();
    expect(ctx.ui.getState().tool).toBe("rectangle");
  });

  it("reaches the palette only while registered", () => {
    const ctx = tab();
    const titles = () => providedSections(() => undefined).map((s) => s.title);
    const stop = registerDesignPalette(ctx);
    expect(titles()).toEqual(["Tools", "Layers", "Pages"]);
    stop();
    stop();
    expect(titles()).toEqual([]);
  });
});
