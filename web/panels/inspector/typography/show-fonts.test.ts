import { beforeAll, describe, expect, it, vi } from "vitest";
import { createClassEngine, type ClassEngine } from "../../../document/class-engine";
import type { ElementNode, Operation } from "../../../document/model";
import { createStore } from "../../../document/store";
import { comp, el, makeDoc } from "../../../document/test-docs";
import { printTheme } from "../../../document/theme";
import { elementView, type Run } from "../element-view";
import type { FontPanelChange } from "../fonts-panel";

const opened: { family: string; size: number; onChange: (change: FontPanelChange, gesture: number) => void }[] = [];
const detached: number[] = [];
vi.mock("../fonts-panel", () => ({
  showFontPanel: (family: string, size: number, onChange: (change: FontPanelChange, gesture: number) => void) => {
    const index = opened.push({ family, size, onChange }) - 1;
    return () => detached.push(index);
  },
}));

const { fontValue, pixels, showFonts } = await import("./show-fonts");

const THEME = { tokens: [{ name: "--font-Brand", value: "Brand, sans-serif" }], modes: [], extraCss: "" };
let engine: ClassEngine;
beforeAll(async () => {
  engine = await createClassEngine(printTheme(THEME));
}, 60_000);

describe("the system font panel from the section", () => {
  it("reads px lengths and prefers a theme token named after the family", () => {
    expect([pixels("13.337px"), pixels("-2px"), pixels("1em"), pixels(undefined)]).toEqual([13.34, -2, undefined, undefined]);
    expect(fontValue("Brand", THEME.tokens)).toEqual({ token: "--font-Brand" });
    expect(fontValue("Other", THEME.tokens)).toBe("Other");
  });

  it("opens on the computed font, writes both selected elements at base and merges one gesture", () => {
    const a: ElementNode = { ...el("a", "Home", null, ["b"]), className: { classes: ["@md:text-sm"], parts: [] } };
    const b: ElementNode = el("b", "Home", "a");
    const store = createStore({ ...makeDoc([comp("Home", "a")], [a, b]), theme: THEME });
    const runs: { label: string; key?: string }[] = [];
    const run: Run = (label, ops, mergeKey) => {
      const list = [...(typeof ops === "function" ? ops() : ops)] as Operation[];
      if (list.length === 0) return false;
      store.apply({ label, origin: "user", ops: list });
      runs.push({ label, key: mergeKey });
      return true;
    };
    const computed = { fontFamily: '"Fira Sans", sans-serif', fontSize: "18px" } as CSSStyleDeclaration;
    const node = (id: string) => store.document().nodes.get(id) as ElementNode;
    // Inspected at @md: the panel still writes at base.
    const view = elementView({ engine, doc: () => store.document(), node: node("a"), elements: [node("a"), node("b")], variant: "@md", run, computed });
    showFonts(view);
    expect(opened.at(-1)).toMatchObject({ family: "Fira Sans", size: 18 });
    opened.at(-1)!.onChange({ family: "Brand", size: null }, 7);
    opened.at(-1)!.onChange({ family: null, size: 24 }, 7);
    expect(runs).toEqual([{ label: "Change font", key: "font-panel:7" }, { label: "Change font", key: "font-panel:7" }]);
    for (const id of ["a", "b"]) {
      const read = engine.read(node(id).className.classes);
      expect(read.props).toMatchObject({ fontFamily: { token: "--font-Brand" }, fontSize: 24 });
    }
    expect(engine.read(node("a").className.classes).byVariant["@md"]).toBeDefined();
    // Opening again lets the earlier handler go; an empty element view falls back to Inter at 16.
    showFonts({ ...view, computed: null });
    expect(detached).toEqual([0]);
    expect(opened.at(-1)).toMatchObject({ family: "Inter", size: 16 });
  });
});
