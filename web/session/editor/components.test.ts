// @vitest-environment jsdom
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { classEngineFor, type ClassEngine } from "../../document/class-engine";
import type { ElementNode, InstanceNode } from "../../document/model";
import { comp, el, inst, item, makeDoc, page, text } from "../../document/test-docs";
import { printTheme } from "../../document/theme";
import { toastStore } from "../../shell/kit/toasts";
import { goToMainComponent, goToMainComponentOfSelection, insertInstanceAtPoint } from "./components";
import { makeToken } from "./make-token";
import { editorTab } from "./tab.test-support";
import { placeShaderAt } from "../quick-insert/place-shader";

const styled = (node: ElementNode, classes: string[]): ElementNode => ({ ...node, className: { classes, parts: [] } });
const design = () =>
  makeDoc(
    [comp("Home", "r"), comp("Button", "b"), comp("Ghost", "g")],
    [styled(el("r", "Home", null, ["x", "t"]), ["p-4", "bg-[#ff0000]"]), inst("x", "Home", "r", "Button"), text("t", "Home", "r", "Hi"),
      styled(el("b", "Button", null), ["px-2", "py-1"]), el("g", "Ghost", null)],
    [page("p1", [item("f1", "Home", 0, 0, { width: 400, height: 300 })]), page("lib", [item("f2", "Button", 600, 0)], { kind: "components", name: "Library" })],
  );

let engine: ClassEngine;
beforeAll(async () => {
  engine = await classEngineFor(printTheme(design().theme));
}, 30_000);
afterEach(() => toastStore.setState({ toasts: [] }));

const lastToast = () => toastStore.getState().toasts.at(-1)?.title;
function tab() {
  const ctx = editorTab(design(), { engine });
  // Nothing is drawn: every point is empty canvas.
  return { ...ctx, surface: { ...ctx.surface, hitElements: () => [], hitTop: () => null } } as typeof ctx;
}

describe("components on the canvas", () => {
  it("drops a component on empty canvas into a new flex frame and selects the instance", () => {
    const ctx = tab();
    ctx.ui.setState({ viewport: { x: 100, y: 50, scale: 2 } });
    const id = insertInstanceAtPoint(ctx, "Button", { x: 300, y: 250 })!;
    const doc = ctx.session.store.document();
    const instance = doc.nodes.get(id) as InstanceNode;
    expect(instance).toMatchObject({ kind: "instance", of: "Button", component: "Frame" });
    expect(doc.nodes.get(instance.parentId!)).toMatchObject({ tag: "div", className: { classes: ["flex"] }, parentId: null });
    expect(doc.components.get("Frame")!.rootId).toBe(instance.parentId);
    expect(doc.pages[0].items.at(-1)).toMatchObject({ component: "Frame", x: 100, y: 100 });
    expect(ctx.ui.getState().selection).toEqual([id]);
    expect(ctx.session.history.peekUndo()?.label).toBe("Add Frame");
    insertInstanceAtPoint(ctx, "Button", { x: 0, y: 0 });
    expect(ctx.session.store.document().components.has("Frame2")).toBe(true);
  });

  it("places a shader from quick insert as a new frame holding a shader layer of that kind", () => {
    const ctx = tab();
    const made = placeShaderAt(ctx, "perlin-noise", { x: 40, y: 40 })!;
    const doc = ctx.session.store.document();
    const shader = doc.nodes.get(made.rootId) as ElementNode;
    expect(shader).toMatchObject({ tag: "plovik-shader", className: { classes: ["h-60", "w-80"] } });
    expect(shader.attrs.map((a) => a.name)).toEqual(["data-name", "shader", "colorBack", "colorFront", "speed"]);
    expect(ctx.session.history.peekUndo()?.label).toBe("Add Perlin noise");
    expect(() => placeShaderAt(ctx, "plasma", { x: 0, y: 0 })).toThrow("There is no shader named plasma.");
  });

  it("tells why a component cannot be inserted", () => {
    expect(insertInstanceAtPoint(tab(), "Nope", { x: 1, y: 1 })).toBeNull();
    expect(lastToast()).toBe("Could not insert Nope");
  });

  it("goes to the main component of the last selected instance, and says when no page shows it", () => {
    vi.stubGlobal("requestAnimationFrame", (f: FrameRequestCallback) => (f(0), 0));
    const ctx = tab();
    ctx.ui.setState({ selection: ["t", "x"] });
    expect(goToMainComponentOfSelection(ctx)).toBe(true);
    expect(ctx.ui.getState()).toMatchObject({ pageId: "lib", selection: ["b"] });
    expect(goToMainComponent(ctx, "Ghost")).toBe(false);
    expect(lastToast()).toBe("No page shows Ghost");
    vi.unstubAllGlobals();
  });

  it("makes a colour token from a text's parent after asking its name", async () => {
    const ctx = tab();
    const ask = vi.fn(async () => "Alarm Red");
    expect(await makeToken(ctx, "t", undefined, ask)).toBe(true);
    expect(ask).toHaveBeenCalledWith("background", "#ff0000");
    const doc = ctx.session.store.document();
    expect(doc.theme.tokens.at(-1)).toEqual({ name: "--color-alarm-red", value: "#ff0000" });
    expect((doc.nodes.get("r") as ElementNode).className.classes).toContain("bg-alarm-red");
  });

  it.each([
    ["b", "padding", "This layer has no single value there to make a token from"],
    ["x", undefined, "This layer has no single value there to make a token from"],
  ] as const)("asks nothing for %s %s", async (id, property, notice) => {
    const ask = vi.fn(async () => "n");
    expect(await makeToken(tab(), id, property, ask)).toBe(false);
    expect(ask).not.toHaveBeenCalled();
    expect(lastToast()).toBe(notice);
  });

  it("records nothing when the name is dismissed, and reports a taken name", async () => {
    const ctx = tab();
    expect(await makeToken(ctx, "r", undefined, async () => null)).toBe(false);
    expect(ctx.session.store.document().theme.tokens).toEqual([]);
    await makeToken(ctx, "r", undefined, async () => "a");
    expect(await makeToken(ctx, "r", "padding", async () => "--color-a")).toBe(true);
    const other = editorTab({ ...design(), theme: { tokens: [{ name: "--color-a", value: "#000" }], modes: [], extraCss: "" } }, { engine });
    expect(await makeToken(other, "r", "background", async () => "a")).toBe(false);
    expect(lastToast()).toBe("Could not make the token");
  });
});
