import { beforeAll, describe, expect, it } from "vitest";
import { createClassEngine, type ClassEngine } from "../../document/class-engine";
import { emptyTheme, type DesignDocument, type ElementNode } from "../../document/model";
import { comp, el, item, makeDoc, page } from "../../document/test-docs";
import { printTheme } from "../../document/theme";
import { toastStore } from "../../shell/kit/toasts";
import { parsePath, pathBounds } from "../geometry";
import type { TabContext } from "../design/context";
import { editorTab } from "../editor/tab.test-support";
import { lendEditingHandlers } from "../editing/handlers";
import { insertArrow, insertBox, insertLine, lineEnd, snap45 } from "./draw";
import { validImageAddress } from "./image-dialog";
import {
  acceptedImageAddress, askImageSource, chooseImageSource, IMAGE_ADDRESS_ERROR, IMAGE_SIZE_ERROR, IMAGE_TYPE_ERROR, imageFileProblem, imageSourceQuestion,
} from "./images";
import { finishPen, penKey, penPress } from "./pen";
import { insertStroke, strokeCloses } from "./pencil";
import { dragBox, type BoxTool } from "./templates";
import { chooseTool, lastShape } from "./tools";
import { insertAtPoint } from "./install";
import type { Tool } from "../canvas/ui-store";
import { arrowPath } from "./vector";

let engine: ClassEngine;
beforeAll(async () => {
  engine = await createClassEngine(printTheme(emptyTheme()));
}, 30_000);

const design = (): DesignDocument => makeDoc([comp("Rectangle", "r0")], [el("r0", "Rectangle", null)], [page("p1", [item("f0", "Rectangle", 0, 0)])]);

/** A tab on an empty stretch of canvas at the given scale, host point = client point, nothing under the pointer. */
function tab(scale = 1): TabContext {
  const ctx = editorTab(design(), { engine });
  Object.assign(ctx.surface, { clientToHost: (x: number, y: number) => ({ x, y }), hitElements: () => [], hitTop: () => null });
  ctx.ui.setState({ viewport: { x: 0, y: 0, scale } });
  return ctx;
}

/** What the last insert made: its entry, the new frame and the nodes of its component, root first. */
function made(ctx: TabContext) {
  const doc = ctx.session.store.document();
  const frame = doc.pages[0].items[doc.pages[0].items.length - 1];
  const root = doc.nodes.get(doc.components.get(frame.component)!.rootId!) as ElementNode;
  const kids = root.childIds.map((id) => doc.nodes.get(id)!);
  const attr = (n: { attrs?: ElementNode["attrs"] } | undefined, name: string) => n?.attrs?.find((a) => a.name === name)?.value;
  const value = (n: unknown, name: string) => {
    const v = attr(n as ElementNode, name);
    return v?.kind === "literal" ? v.value : undefined;
  };
  return {
    steps: ctx.session.history.steps().done.map((s) => s.label),
    selection: ctx.ui.getState().selection,
    frame: [frame.component, frame.x, frame.y, frame.width, frame.height],
    frameId: frame.id,
    tag: root.tag,
    classes: root.className.classes,
    name: value(root, "data-name"),
    value,
    root,
    kids,
  };
}

describe("a click or a drag of the box tools on empty canvas", () => {
  it.each<[string, BoxTool, number, { x: number; y: number; width: number; height: number }, unknown[], string, string[]]>([
    ["rectangle click: a new frame Rectangle2 of 100 × 100", "rectangle", 1, { x: 10, y: 20, width: 1, height: 1 }, ["Rectangle2", 10, 20, 100, 100], "div", ["bg-neutral-300", "size-25"]],
    ["frame click: 400 × 300, made relative", "frame", 1, { x: 0, y: 0, width: 0, height: 0 }, ["Frame", 0, 0, 400, 300], "div", ["relative", "bg-white", "w-100", "h-75"]],
    ["ellipse drag at scale 2: half the host size, rounded", "ellipse", 2, { x: 40, y: 60, width: 61, height: 20 }, ["Ellipse", 20, 30, 31, 10], "div", ["rounded-full", "bg-neutral-300"]],
    ["text click: no size", "text", 1, { x: 5, y: 5, width: 0, height: 0 }, ["Text", 5, 5, undefined, undefined], "p", ["text-base"]],
    ["text drag: only the width", "text", 1, { x: 5, y: 5, width: 50.4, height: 30 }, ["Text", 5, 5, 50, undefined], "p", ["text-base", "w-[50px]"]],
    ["image click: 240 × 160", "image", 1, { x: 0, y: 0, width: 0, height: 0 }, ["Image", 0, 0, 240, 160], "img", ["object-cover", "w-60", "h-40"]],
  ])("%s", (_, tool, scale, box, frame, tag, classes) => {
    const ctx = tab(scale);
    ctx.ui.setState({ imageSrc: "https://example.com/a.png" });
    const result = insertBox(ctx, tool, box, null);
    const m = made(ctx);
    expect(result).toEqual({ id: m.frameId, rootId: m.root.id });
    expect(m.frame).toEqual(frame);
    expect(m.tag).toBe(tag);
    expect(m.classes).toEqual(expect.arrayContaining(classes));
    expect(m.steps).toEqual([`Add ${tool === "rectangle" ? "Rectangle" : frame[0]}`]);
    expect(m.selection).toEqual([m.frameId]);
    if (tool === "text") expect(m.kids.map((k) => k.kind === "text" && k.value)).toEqual(["Text"]);
    if (tool === "text") expect(m.classes.some((c) => c.startsWith("h-"))).toBe(false);
    if (tool === "text" && box.width === 0) expect(m.classes.some((c) => c.startsWith("w-"))).toBe(false);
    if (tool === "image") expect([m.value(m.root, "src"), m.value(m.root, "alt"), m.name]).toEqual(["https://example.com/a.png", "", "Image"]);
  });

  it.each<["polygon" | "star", number]>([["polygon", 3], ["star", 10]])("a %s click is a filled vector filling 100 × 100 with %i points", (tool, points) => {
    const ctx = tab();
    insertBox(ctx, tool, { x: 30, y: 40, width: 0, height: 0 }, null);
    const m = made(ctx);
    const path = m.kids[0] as ElementNode;
    const d = String(m.value(path, "d"));
    const shape = parsePath(d);
    expect(m.tag).toBe("svg");
    expect(m.frame).toEqual([tool === "star" ? "Star" : "Polygon", 30, 40, 100, 100]);
    expect(m.value(m.root, "viewBox")).toBe("0 0 100 100");
    expect(m.classes).toEqual(expect.arrayContaining(["overflow-visible", "text-neutral-300"]));
    expect([path.tag, m.value(path, "fill")]).toEqual(["path", "currentColor"]);
    expect(shape[0].closed).toBe(true);
    expect(shape[0].anchors.length).toBe(points);
    expect(pathBounds(shape)).toEqual({ x: 0, y: 0, width: 100, height: 100 });
  });

  it("a failed insert records nothing: without a class engine the rectangle is not drawn", () => {
    const ctx = editorTab(design(), { engine: null });
    expect(insertBox(ctx, "rectangle", { x: 0, y: 0, width: 0, height: 0 }, null)).toBeNull();
    expect(ctx.session.history.steps().done).toEqual([]);
  });
});

describe("the drawn box", () => {
  it.each<[string, boolean, { x: number; y: number }, { x: number; y: number; width: number; height: number }]>([
    ["towards the bottom right", false, { x: 130, y: 120 }, { x: 100, y: 100, width: 30, height: 20 }],
    ["towards the top left", false, { x: 70, y: 90 }, { x: 70, y: 90, width: 30, height: 10 }],
    ["a square with Shift, towards the pointer", true, { x: 70, y: 110 }, { x: 70, y: 100, width: 30, height: 30 }],
  ])("%s", (_, square, to, box) => {
    expect(dragBox({ x: 100, y: 100 }, to, square)).toEqual(box);
  });
});

describe("lines and arrows", () => {
  it("a line click is a horizontal line 200 units long: 50% on the flat axis", () => {
    const ctx = tab(2);
    const from = { x: 100, y: 50 };
    insertLine(ctx, from, lineEnd(from, null, 2), null);
    const m = made(ctx);
    const line = m.kids[0] as ElementNode;
    expect(m.frame).toEqual(["Line", 50, 25, 200, 1]);
    expect(m.classes).toEqual(expect.arrayContaining(["overflow-visible", "text-neutral-900"]));
    expect(["x1", "y1", "x2", "y2", "stroke", "strokeWidth"].map((n) => m.value(line, n))).toEqual(["0%", "50%", "100%", "50%", "currentColor", 2]);
    expect(m.steps).toEqual(["Add Line"]);
  });

  it("a line drawn up and to the left runs from 100% to 0%", () => {
    const ctx = tab();
    insertLine(ctx, { x: 100, y: 100 }, { x: 40, y: 70 }, null);
    const m = made(ctx);
    expect(["x1", "y1", "x2", "y2"].map((n) => m.value(m.kids[0], n))).toEqual(["100%", "100%", "0%", "0%"]);
    expect(m.frame).toEqual(["Line", 40, 70, 60, 30]);
  });

  it("a stroke under 2 host pixels counts as a click", () => {
    expect(lineEnd({ x: 0, y: 0 }, { x: 1, y: 1 }, 0.5)).toEqual({ x: 100, y: 0 });
    expect(lineEnd({ x: 0, y: 0 }, { x: 2, y: 0 }, 0.5)).toEqual({ x: 2, y: 0 });
  });

  it.each<[{ x: number; y: number }, { x: number; y: number }]>([
    [{ x: 10, y: 1 }, { x: Math.hypot(10, 1), y: 0 }],
    [{ x: 10, y: 9 }, { x: Math.hypot(10, 9) / Math.SQRT2, y: Math.hypot(10, 9) / Math.SQRT2 }],
    [{ x: -1, y: -10 }, { x: 0, y: -Math.hypot(1, 10) }],
  ])("Shift turns %o to the nearest 45°", (to, end) => {
    const snapped = snap45({ x: 0, y: 0 }, to);
    expect(snapped.x).toBeCloseTo(end.x, 9);
    expect(snapped.y).toBeCloseTo(end.y, 9);
    expect(snapped.x === 0 || Math.abs(snapped.x) > 1e-9).toBe(true);
  });

  it("the arrow head: two barbs 12 long at 30°, half the length on a short arrow, none without length", () => {
    const [, head] = arrowPath({ x: 0, y: 0 }, { x: 100, y: 0 });
    expect(head.anchors[1]).toMatchObject({ x: 100, y: 0 });
    expect(head.anchors[0].x).toBeCloseTo(100 - 12 * Math.cos(Math.PI / 6), 9);
    expect(head.anchors[0].y).toBeCloseTo(-12 * Math.sin(Math.PI / 6), 9);
    expect(head.anchors[2].y).toBeCloseTo(12 * Math.sin(Math.PI / 6), 9);
    const [, short] = arrowPath({ x: 0, y: 0 }, { x: 0, y: 10 });
    expect(Math.hypot(short.anchors[0].x, short.anchors[0].y - 10)).toBeCloseTo(5, 9);
    expect(arrowPath({ x: 3, y: 3 }, { x: 3, y: 3 })).toHaveLength(1);
  });

  it("an arrow is a stroked vector 'Arrow' holding the shaft and the head", () => {
    const ctx = tab();
    insertArrow(ctx, { x: 0, y: 100 }, { x: 200, y: 100 }, null);
    const m = made(ctx);
    const path = m.kids[0] as ElementNode;
    expect(m.frame).toEqual(["Arrow", 0, 94, 200, 12]);
    expect(["fill", "stroke", "strokeWidth", "strokeLinecap", "strokeLinejoin"].map((n) => m.value(path, n))).toEqual(["none", "currentColor", 2, "round", "round"]);
    expect(parsePath(String(m.value(path, "d"))).map((s) => [s.closed, s.anchors.length])).toEqual([[false, 2], [false, 3]]);
    expect(m.classes).toContain("text-neutral-900");
  });
});

/** A press of the pen at a host point, with the drag routine on a window of its own. */
function press(ctx: TabContext, x: number, y: number) {
  const view = Object.assign(new EventTarget(), { requestAnimationFrame: () => 0, cancelAnimationFrame() {} });
  const event = Object.assign(new Event("pointerdown", { cancelable: true }), { clientX: x, clientY: y, pointerId: 1, shiftKey: false, view });
  penPress(ctx, event as unknown as PointerEvent);
  view.dispatchEvent(Object.assign(new Event("pointerup"), { clientX: x, clientY: y, pointerId: 1 }));
}

describe("the pen", () => {
  it("a click on the first anchor with one anchor adds a second; with two it closes the path as 'Draw path'", () => {
    const ctx = tab();
    ctx.ui.setState({ tool: "pen" });
    press(ctx, 100, 100);
    press(ctx, 103, 102);
    expect(ctx.ui.getState().pen?.anchors.map((a) => [a.x, a.y])).toEqual([[100, 100], [103, 102]]);
    press(ctx, 150, 100);
    press(ctx, 106, 105);
    const m = made(ctx);
    expect(ctx.ui.getState().pen).toBeNull();
    expect(ctx.ui.getState().tool).toBe("select");
    expect(m.steps).toEqual(["Draw path"]);
    expect(m.frame[0]).toBe("Vector");
    expect(parsePath(String(m.value(m.kids[0], "d")))[0]).toMatchObject({ closed: true });
  });

  it("Enter keeps the path open; one anchor makes nothing", () => {
    const ctx = tab();
    ctx.ui.setState({ tool: "pen" });
    press(ctx, 10, 10);
    expect(finishPen(ctx)).toBeNull();
    expect(ctx.session.history.steps().done).toEqual([]);
    press(ctx, 10, 10);
    press(ctx, 60, 10);
    expect(penKey(ctx, { key: "Enter" } as KeyboardEvent)).toBe(true);
    const m = made(ctx);
    expect(parsePath(String(m.value(m.kids[0], "d")))[0]).toMatchObject({ closed: false });
    expect(m.frame).toEqual(["Vector", 10, 10, 50, 1]);
    expect(penKey(ctx, { key: "Enter" } as KeyboardEvent)).toBe(false);
  });

  it("choosing another tool while a path is drawn finishes it first", () => {
    const ctx = tab();
    const stop = lendEditingHandlers(ctx.ui, { finishPen: () => void finishPen(ctx) });
    ctx.ui.setState({ tool: "pen" });
    press(ctx, 10, 10);
    press(ctx, 60, 40);
    chooseTool(ctx, "ellipse");
    stop();
    expect([ctx.ui.getState().tool, ctx.ui.getState().pen, lastShape.getState()]).toEqual(["ellipse", null, "ellipse"]);
    expect(made(ctx).steps).toEqual(["Draw path"]);
  });
});

describe("image files and addresses", () => {
  const MiB = 1024 * 1024;
  it.each<[string, { type: string; name: string; size: number }, string | null]>([
    ["a 40 MB PNG", { type: "image/png", name: "big.png", size: 40 * 1000 * 1000 }, IMAGE_SIZE_ERROR],
    ["a BMP", { type: "image/bmp", name: "a.bmp", size: 10 }, IMAGE_TYPE_ERROR],
    ["a BMP by its name", { type: "", name: "a.BMP", size: 10 }, IMAGE_TYPE_ERROR],
    ["an SVG by its name", { type: "", name: "logo.svg", size: 10 }, null],
    ["a JPEG of exactly 32 MiB", { type: "image/jpeg", name: "a.jpg", size: 32 * MiB }, null],
    ["an AVIF one byte over", { type: "image/avif", name: "a.avif", size: 32 * MiB + 1 }, IMAGE_SIZE_ERROR],
  ])("%s", (_, file, problem) => {
    expect(imageFileProblem(file)).toBe(problem);
  });

  it.each<[string, boolean, boolean]>([
    ["https://example.com/a.png", true, true],
    ["HTTPS://EXAMPLE.COM/A.PNG", true, true],
    ["http://example.com/a.png", true, false],
    ["data:image/png;base64,iVBORw0KGgo=", true, true],
    ["data:text/html,<b>x</b>", true, false],
    ["ftp://example.com/a.png", false, false],
    ["example.com/a.png", false, false],
  ])("%s: the dialog takes it %s, the tool %s", (text, dialog, tool) => {
    expect([validImageAddress(text), acceptedImageAddress(text)]).toEqual([dialog, tool]);
  });

  it("the image tool follows an accepted address; a refused one says so; a dismissed dialog changes nothing", async () => {
    const ctx = tab();
    const answer = (value: Parameters<NonNullable<ReturnType<typeof imageSourceQuestion.getState>["answer"]>>[0]) => imageSourceQuestion.getState().answer!(value);
    let asked = chooseImageSource(ctx);
    answer({ kind: "address", src: "http://example.com/a.png" });
    await asked;
    expect(toastStore.getState().toasts.map((t) => t.title)).toContain(IMAGE_ADDRESS_ERROR);
    asked = chooseImageSource(ctx);
    answer(null);
    await asked;
    expect([ctx.ui.getState().tool, ctx.ui.getState().imageSrc]).toEqual(["select", null]);
    asked = chooseImageSource(ctx);
    answer({ kind: "address", src: "https://example.com/a.png" });
    await asked;
    expect([ctx.ui.getState().tool, ctx.ui.getState().imageSrc]).toEqual(["image", "https://example.com/a.png"]);
  });

  it("a new question cancels the open one", async () => {
    const first = askImageSource();
    const second = askImageSource();
    imageSourceQuestion.getState().answer!({ kind: "file" });
    expect(await first).toBeNull();
    expect(await second).toEqual({ kind: "file" });
    expect(imageSourceQuestion.getState().answer).toBeNull();
  });
});

describe("the pencil", () => {
  /** `count` points round a circle of radius 40, the last one back at the start. */
  const loop = (count: number, gap = 0) =>
    Array.from({ length: count }, (_, i) => {
      const t = (i / (count - 1)) * 2 * Math.PI;
      return { x: 100 + 40 * Math.cos(t), y: 100 + 40 * Math.sin(t) + (i === count - 1 ? gap : 0) };
    });

  it.each<[string, number, number, number, boolean]>([
    ["11 points ending at the start", 11, 0, 1, false],
    ["12 points ending at the start", 12, 0, 1, true],
    ["12 points ending 8 host pixels away", 12, 4, 2, true],
    ["12 points ending 9 host pixels away", 12, 4.5, 2, false],
  ])("%s: closed %s", (_, count, gap, scale, closed) => {
    expect(strokeCloses(loop(count, gap), scale)).toBe(closed);
  });

  it("an 11-point stroke back at its start stays an open 'Pencil' curve recorded as 'Draw with pencil'", async () => {
    const ctx = tab();
    await insertStroke(ctx, loop(11));
    const m = made(ctx);
    const path = m.kids[0] as ElementNode;
    const [sub] = parsePath(String(m.value(path, "d")));
    expect(m.steps).toEqual(["Draw with pencil"]);
    expect([m.frame[0], m.name, m.value(path, "stroke"), m.value(path, "fill")]).toEqual(["Pencil", "Pencil", "currentColor", "none"]);
    expect(sub.closed).toBe(false);
    expect(sub.anchors.length).toBeLessThan(11);
    expect(m.frame.slice(1)).toEqual([60, 60, 80, 80]);
  });

  it("a stroke of one point makes nothing", async () => {
    const ctx = tab();
    expect(await insertStroke(ctx, [{ x: 1, y: 1 }])).toBeNull();
    expect(ctx.session.history.steps().done).toEqual([]);
  });
});

describe("the image tool's file", () => {
  it("the picker opens within the dialog's answer, before anything is awaited; nothing chosen changes nothing", async () => {
    const ctx = tab();
    let opened = false;
    const asked = chooseImageSource(ctx, () => ((opened = true), Promise.resolve(null)));
    imageSourceQuestion.getState().answer!({ kind: "file" });
    expect(opened).toBe(true);
    await asked;
    expect([ctx.ui.getState().tool, ctx.session.history.steps().done]).toEqual(["select", []]);
  });
});

describe("insert at a point", () => {
  it.each<[Tool, unknown[] | null]>([
    ["ellipse", ["Ellipse", 50, 40, 100, 100, "div"]],
    ["text", ["Text", 50, 40, undefined, undefined, "p"]],
    // Half a host pixel before the press on the flat axis, 1 host pixel high: 2 units at scale 0.5.
    ["line", ["Line", 50, 39, 200, 2, "svg"]],
    ["star", ["Star", 50, 40, 100, 100, "svg"]],
    ["pen", null],
  ])("as a click of the %s tool", (name, frame) => {
    const ctx = tab(0.5);
    const result = insertAtPoint(ctx, name, { x: 25, y: 20 });
    if (frame === null) return void expect([result, ctx.session.history.steps().done]).toEqual([null, []]);
    expect(result && [...made(ctx).frame, made(ctx).tag]).toEqual(frame);
  });
});
