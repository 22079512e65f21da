// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import type { Attr, ElementNode } from "../../document/model";
import { comp, el, inst, item, makeDoc, page, text } from "../../document/test-docs";
import { toastStore } from "../../shell/kit/toasts";
import { provideShellServices } from "../../shell/services";
import { editorTab } from "../editor/tab.test-support";
import { copyTextOfSelection } from "./copy";
import { expoSwiftUI, NO_EXPO_MATCH, tailwindJsx } from "./copy-as";
import { acceptsDrag } from "./drop";
import { copyStyle, forgetCopiedStyle, pasteStyle } from "./style";

const lit = (name: string, value: string): Attr => ({ name, value: { kind: "literal", value } });
const withAttrs = (node: ElementNode, attrs: Attr[]): ElementNode => ({ ...node, attrs });

/** Home shows a root with a named div a (holding Badge) and a p b; Badge holds an Icon. */
const design = () =>
  makeDoc(
    [comp("Home", "r"), comp("Badge", "br"), comp("Icon", "ir")],
    [
      el("r", "Home", null, ["a", "b"]),
      withAttrs(el("a", "Home", "r", ["ai"]), [lit("data-name", "Hero"), lit("data-pv-src", "x.tsx:1:1"), lit("data-plovik-frame", ""), lit("title", "kept")]),
      inst("ai", "Home", "a", "Badge"),
      el("b", "Home", "r", ["bt"], "p"),
      text("bt", "Home", "b", "Body"),
      el("br", "Badge", null, ["bi"]),
      inst("bi", "Badge", "br", "Icon"),
      el("ir", "Icon", null, [], "svg"),
    ],
    [page("p1", [item("f1", "Home", 0, 0)])],
  );

afterEach(() => {
  toastStore.setState({ toasts: [] });
  forgetCopiedStyle();
});
const lastToast = () => toastStore.getState().toasts.at(-1)?.title;

describe("copying layers as text", () => {
  it("two siblings give a fragment with every line indented by two blanks; a layer inside a selected one is left to it", () => {
    const out = copyTextOfSelection(design(), ["a", "b", "bt"]);
    expect(out).toBe('<>\n  <div data-name="Hero" data-pv-src="x.tsx:1:1" data-plovik-frame="" title="kept">\n    <Badge />\n  </div>\n  <p>Body</p>\n</>');
    expect(copyTextOfSelection(design(), ["b"])).toBe("<p>Body</p>");
    expect(copyTextOfSelection(design(), ["f1"])).toMatch(/^<div>\n {2}<div data-name="Hero"/);
    expect(copyTextOfSelection(design(), ["gone"])).toBeNull();
  });

  it("Tailwind JSX drops the editor's attributes and puts the used components first, the deepest first", () => {
    const layers = tailwindJsx(design(), ["a"]);
    expect(layers).not.toMatch(/data-name|data-pv|data-plovik/);
    const parts = layers!.split("\n\n");
    expect(parts.map((p) => /export function (\w+)/.exec(p)?.[1] ?? "layers")).toEqual(["Icon", "Badge", "layers"]);
    expect(parts[2]).toBe('<div title="kept">\n  <Badge />\n</div>');
    const frame = tailwindJsx(design(), ["f1"])!.split("\n\n").map((p) => /export function (\w+)/.exec(p)?.[1]);
    expect(frame).toEqual(["Icon", "Badge", "Home"]);
    expect(tailwindJsx(design(), [])).toBeNull();
  });

  it("Expo SwiftUI asks for the selected frame's item, or a layer's component, and writes the files after what had no match", () => {
    const asked: string[] = [];
    const stop = provideShellServices({
      expoSwiftUI: (_doc, target) => {
        asked.push(target);
        return { files: [{ path: "app/home.tsx", code: "a\n" }, { path: "components/Home.tsx", code: "b\n" }], skipped: target === "f1" ? ["<img>", "<video>"] : [] };
      },
    });
    try {
      expect(expoSwiftUI(design(), ["f1"])).toBe(`${NO_EXPO_MATCH}<img>, <video>\n// app/home.tsx\na\n\n// components/Home.tsx\nb\n`);
      expect(expoSwiftUI(design(), ["b"])).toBe("// app/home.tsx\na\n\n// components/Home.tsx\nb\n");
      expect(expoSwiftUI(design(), [])).toBeNull();
      expect(asked).toEqual(["f1", "Home"]);
    } finally {
      stop();
    }
  });
});

describe("what a drag over the canvas may drop", () => {
  const transfer = (types: string[], items: [string, string][] = []) =>
    ({ types, items: items.map(([kind, type]) => ({ kind, type })) }) as unknown as DataTransfer;
  it.each<[string, DataTransfer, boolean]>([
    ["a component from the panel", transfer(["application/x-plovik-component", "text/plain"]), true],
    ["a PNG file", transfer(["Files"], [["file", "image/png"]]), true],
    ["a PDF file", transfer(["Files"], [["file", "application/pdf"]]), false],
    ["a PDF beside a JPEG", transfer(["Files"], [["file", "application/pdf"], ["file", "image/jpeg"]]), true],
    ["files beside text still need an image", transfer(["Files", "text/plain"], [["file", "application/zip"]]), false],
    ["HTML", transfer(["text/html"]), true],
    ["plain text", transfer(["text/plain"]), true],
    ["a layer of the Layers panel", transfer(["application/x-plovik-layer"]), false],
  ])("%s: %s", (_name, data, accepted) => expect(acceptsDrag(data)).toBe(accepted));
});

describe("copy and paste style", () => {
  it("copies from one layer, refuses without one, and pastes only onto other layers of the same design", async () => {
    const ctx = editorTab(design());
    ctx.ui.setState({ selection: ["a", "b"] });
    expect(copyStyle(ctx)).toBe(false);
    expect(lastToast()).toBe("Select one layer to copy its style");
    expect(await pasteStyle(ctx, "Paste Style")).toBe(false);
    expect(lastToast()).toBe("Copy a style first");
    ctx.ui.setState({ selection: ["a"] });
    expect(copyStyle(ctx)).toBe(true);
    expect(lastToast()).toBe("Copied the style of Hero");
    expect(await pasteStyle(ctx, "Paste Style")).toBe(false);
    expect(lastToast()).toBe("Select the layers to paste the style on");
    expect(await pasteStyle(editorTab(design()), "Paste Style")).toBe(false);
    expect(lastToast()).toBe("The layer with the copied style is not in this design");
    ctx.ui.setState({ selection: ["a", "b", "f1"] });
    expect(await pasteStyle(ctx, "Paste Style")).toBe(false);
    expect(lastToast()).toBe("Paste Style is not available yet.");
    const runs: [string, string][] = [];
    const stop = provideShellServices({
      runDesignSnippet: async (_tab, label, snippet) => {
        runs.push([label, snippet]);
        if (runs.length > 1) throw new Error('Layer "x" is not styleable\nat line 1');
        return { changed: true };
      },
    });
    try {
      expect(await pasteStyle(ctx, "Paste Style")).toBe(true);
      expect(runs).toEqual([["Paste style", 'return await CopyStyle("a", ["b","f1"])']]);
      expect(await pasteStyle(ctx, "Paste Style")).toBe(false);
      expect(lastToast()).toBe('Could not paste the style: Layer "x" is not styleable');
      expect(ctx.session.history.steps().done).toEqual([]);
    } finally {
      stop();
    }
  });
});
