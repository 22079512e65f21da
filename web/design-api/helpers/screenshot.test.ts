import { describe, expect, it } from "vitest";
import type { DesignDocument, ElementNode } from "../../document/model";
import type { ExecuteHost, RunResult } from "../execute/runtime";
import { RenderHealth } from "../pictures/health";
import type { Box, FileExport, Picture, PictureHost, ShotTarget } from "../pictures/types";
import { HOSTED_NO_RENDER } from "../repair/hosted";
import { cappedScale } from "./screenshot";
import { blankDesign, helperSession } from "./test-session";

interface RenderCall {
  doc: DesignDocument;
  keys: string[];
  scale: number;
}

/** A host that draws nothing real: it answers boxes from the items' sizes and names each picture after what it drew. */
function fakePictures(options: { hang?: boolean; fail?: string } = {}) {
  const renders: RenderCall[] = [];
  const exports: FileExport[] = [];
  const pictures: PictureHost = {
    health: new RenderHealth(),
    noRender: () => null,
    async measure(doc, targets) {
      const boxes = new Map<string, Box>();
      for (const t of targets) {
        const item = doc.pages.flatMap((p) => p.items).find((i) => i.id === t.item)!;
        boxes.set(t.key, t.node ? { x: 10, y: 20, width: 300, height: 80 } : { x: 0, y: 0, width: item.width ?? 400, height: item.height ?? 900 });
      }
      return boxes;
    },
    render(doc, targets: readonly ShotTarget[], scale) {
      renders.push({ doc, keys: targets.map((t) => t.key), scale });
      if (options.hang) return new Promise<Map<string, Picture>>(() => {});
      if (options.fail) return Promise.reject(new Error(options.fail));
      return Promise.resolve(new Map(targets.map((t) => [t.key, { data: `png:${t.key}@${scale}`, width: 1, height: 1 }])));
    },
    async exportFolder(path) {
      if (path === "/etc") throw new Error('Export: the folder "/etc" cannot be used');
      return `/home/me/Downloads${path ? `/${path}` : ""}`;
    },
    async exportFiles(request) {
      exports.push(request);
      return request.targets.map((t) => ({ path: `${request.folder}/${t.key}.${request.format}`, mimeType: "image/png", size: 3 }));
    },
  };
  return { pictures, renders, exports };
}

function session(pictures: PictureHost | null, extra: Partial<ExecuteHost> = {}) {
  const host: ExecuteHost = {
    kind: "app",
    capabilities: pictures ? { layout: true, screenshot: true, export: ["png", "jpg", "pdf", "svg"], browser: false, simulator: false } : { layout: false, screenshot: false, export: [], browser: false, simulator: false },
    ...(pictures ? { pictures } : {}),
    ...extra,
  };
  return helperSession(blankDesign(), host);
}

const HOME = `AddScreen("Home", '<main className="bg-white p-8"><section data-name="Hero" className="p-4"><button data-name="Go" className="bg-blue-600 hover:bg-red-500 focus:ring-2">Go</button></section></main>', {width: 1200, height: 800})`;

async function withHome(pictures: PictureHost | null = fakePictures().pictures, extra: Partial<ExecuteHost> = {}) {
  const s = session(pictures, extra);
  await s.run(HOME);
  return s;
}

const images = (r: RunResult) => r.images as Array<{ id: string; label: string; mimeType: string; data: string }>;

describe("Screenshot and CompareShot arguments", () => {
  it.each([
    ['Screenshot("Home", {scale: 5})', "Screenshot: scale is a number from 0.25 to 4, such as 2"],
    ['Screenshot("Home", {scale: 0.2})', "Screenshot: scale is a number from 0.25 to 4, such as 2"],
    ['Screenshot("Home", {scale: "2"})', "Screenshot: scale is a number from 0.25 to 4, such as 2"],
    ['Screenshot("Home", {widths: [100]})', "Screenshot: widths is a list of 1 to 4 different widths from 120 to 4000 px"],
    ['Screenshot("Home", {widths: [375, 375]})', "Screenshot: widths is a list of 1 to 4 different widths"],
    ['Screenshot("Home", {widths: [320, 375, 768, 1024, 1440]})', "Screenshot: widths is a list of 1 to 4"],
    ['Screenshot("Home", {widths: []})', "Screenshot: widths is a list of 1 to 4"],
    ['Screenshot("Home", {state: "pressed"})', 'Screenshot: state is "hover", "focus", "active" or "disabled"'],
    ['Screenshot("Home", {compare: "yes"})', "Screenshot: compare is true or false"],
    ['Screenshot("Home", {zoom: 2})', "Screenshot: zoom is not one of its options"],
    ['CompareShot("Home", {compare: true})', "CompareShot: compare is not one of its options"],
    ["Screenshot([])", "Screenshot takes the screens or layers to draw"],
    ['Screenshot("Nowhere")', 'Nothing has the id or name "Nowhere".'],
    ['Screenshot("Home", {widths: [375, 768, 1440]}); CompareShot("Hero")', "CompareShot: at most 4 images per execute call (each width and each side of a compare is one). Look at fewer, or call execute again."],
    ['Screenshot(["Home", "Hero", "Go"], {compare: true})', "Screenshot: at most 4 images per execute call"],
    ['Insert("Hero", "<p>New</p>", {screenshot: {scale: 9}})', "Insert: scale is a number from 0.25 to 4, such as 2"],
    ['AddScreen("Other", "<main />", {screenshot: {widths: [50]}})', "AddScreen: widths is a list of 1 to 4"],
  ])("%s fails: %s", async (source, message) => {
    const s = await withHome();
    expect(await s.failure(source)).toContain(message);
  });

  it("takes four images in one call, the last a budget warning", async () => {
    const s = await withHome();
    const result = await s.run('Screenshot("Home", {widths: [375, 768]}); CompareShot("Hero")');
    expect(images(result).map((i) => i.label)).toEqual(["Home at 375 px", "Home at 768 px", "Before: “Hero”", "After: “Hero”"]);
    expect(result.warnings).toContain("This call used 4 of the 4 screenshots one call may take.");
  });
});

describe("Screenshot pictures", () => {
  it("draws a screen and a layer after the snippet, at the asked scale and widths, and records one line", async () => {
    const fake = fakePictures();
    const s = await withHome(fake.pictures);
    const result = await s.run('const go = Find("button")[0]; Screenshot(["Home", go], {scale: 0.5, widths: [375, 1440]})');
    expect(result.activity).toEqual(["Took a screenshot of Home and “Go” at 375 and 1440 px"]);
    expect(images(result).map((i) => [i.label, i.mimeType, i.data.split("@")[1]])).toEqual([
      ["Home at 375 px", "image/png", "0.5"],
      ["“Go” at 375 px", "image/png", "0.5"],
      ["Home at 1440 px", "image/png", "0.5"],
      ["“Go” at 1440 px", "image/png", "0.5"],
    ]);
    // Each width renders the screen at that width; the document itself keeps its width.
    expect(fake.renders.map((r) => r.doc.pages[0].items[0].width)).toEqual([375, 1440]);
    expect(s.doc.pages[0].items[0].width).toBe(1200);
    expect(result.ops).toEqual([]);
  });

  it("draws a picture whose long side would pass 1600 px at a smaller scale, with a note", async () => {
    const fake = fakePictures();
    const s = await withHome(fake.pictures);
    const result = await s.run('Screenshot(["Home", "Hero"], {scale: 2})');
    expect(fake.renders.map((r) => [r.scale, r.keys.length])).toEqual([[1.33, 1], [2, 1]]);
    expect(result.notes).toContain("Screenshot: Home is 1200×800 px, so it was drawn at scale 1.33 to stay within 1600 px.");
    expect([cappedScale(1600, 1), cappedScale(1601, 1), cappedScale(100_000, 4)]).toEqual([1, 0.99, 0.25]);
  });

  it("takes the screenshot option's picture of the layer Insert made", async () => {
    const fake = fakePictures();
    const s = await withHome(fake.pictures);
    const result = await s.run('Insert("Hero", "<p data-name=\\"Note\\">Later</p>", {screenshot: true})');
    expect(images(result).map((i) => i.label)).toEqual(["“Note”"]);
    expect(fake.renders[0].doc.nodes.has(fake.renders[0].keys[0])).toBe(true);
    expect(result.activity).toEqual(["Added “Note” (a text) to “Hero”", "Took a screenshot of “Note”"]);
  });

  it("compares the start of the call with its end, and says a new layer has no before picture", async () => {
    const fake = fakePictures();
    const s = await withHome(fake.pictures);
    const result = await s.run('Update("Hero", {classes: "p-10"}); const n = Insert("Hero", "<p>New</p>"); CompareShot(["Hero", n])');
    expect(images(result).map((i) => i.label)).toEqual(["Before: “Hero”", "After: “Hero”", "After: p “New”"]);
    const classesOf = (doc: DesignDocument) => (doc.nodes.get(fake.renders[0].keys[0]) as ElementNode).className.classes;
    expect(classesOf(fake.renders[0].doc)).toEqual(["p-4"]);
    expect(classesOf(fake.renders[1].doc)).toEqual(["p-10"]);
    expect(result.warnings).toContain("CompareShot: p “New” is new in this call, so it has no before picture.");
    expect(result.activity[result.activity.length - 1]).toBe("Compared “Hero” and p “New”");
  });

  it("draws a state with its variant classes applied, and warns for a target without any", async () => {
    const fake = fakePictures();
    const s = await withHome(fake.pictures);
    const result = await s.run('Screenshot("Go", {state: "hover"}); Screenshot("Hero", {state: "disabled"})');
    const go = [...fake.renders[0].doc.nodes.values()].find((n) => n.kind === "element" && n.tag === "button") as ElementNode;
    expect(go.className.classes).toEqual(["hover:bg-red-500", "focus:ring-2", "bg-red-500"]);
    expect(images(result).map((i) => i.label)).toEqual(["“Go” (hover)", "“Hero” (disabled)"]);
    expect(result.warnings).toContain("Screenshot: “Hero” has no disabled: classes, so it is drawn as it is.");
    expect(result.activity).toContain("Took a screenshot of “Go” in the hover state");
  });

  it("warns for a component no screen shows", async () => {
    const s = await withHome();
    const result = await s.run('Define("export function Badge() { return <span>New</span> }"); Screenshot("Badge")');
    expect(images(result)).toEqual([]);
    expect(result.warnings).toContain("Screenshot: Badge gave no picture: it is not on a screen, has no size or is hidden.");
  });

  it("stops taking pictures when a render runs out of time, and the render health says so", async () => {
    const fake = fakePictures({ hang: true });
    const s = await withHome(fake.pictures, { renderLimitMs: 1000 });
    const result = await s.run('Screenshot("Home"); Screenshot("Hero")');
    expect(images(result)).toEqual([]);
    expect(fake.renders).toHaveLength(1);
    expect(result.warnings).toContain(
      "The render took more than 1 s, so it stopped. Do not try again at a smaller scale or with fewer pictures: stop, tell the user that rendering is slow or fails on this host now (GetAppState().capabilities.render says more), and go on without pictures.",
    );
    const state = (await s.run("await GetAppState()")).value as { capabilities: { render: { status: string; failures: number; reason: string } } };
    expect(state.capabilities.render).toMatchObject({ status: "failing", failures: 1, reason: "it took more than 1 s and stopped" });
  });

  it("turns a failed render into a warning and keeps the call's changes", async () => {
    const fake = fakePictures({ fail: "render_frames: The design has no frames to export." });
    const s = await withHome(fake.pictures);
    const result = await s.run('Update("Hero", {classes: "p-6"}); Screenshot("Hero")');
    expect(result.ops.length).toBeGreaterThan(0);
    expect(result.warnings).toContain("Screenshot failed: render_frames: The design has no frames to export.");
    expect(fake.pictures.health.summary()).toMatchObject({ status: "failing", reason: "render_frames: The design has no frames to export." });
  });

  it("without a renderer warns with the reason and records nothing", async () => {
    const s = await withHome(null);
    const result = await s.run('Screenshot("Home"); Insert("Hero", "<p>x</p>", {screenshot: true})');
    expect(images(result)).toEqual([]);
    expect(result.warnings).toContain(`Screenshot: no picture was taken, because ${HOSTED_NO_RENDER.offline}`);
    expect(result.warnings).toContain(`Insert: no picture was taken, because ${HOSTED_NO_RENDER.offline}`);
    expect(result.activity).toEqual(["Added p “x” (a text) to “Hero”"]);
  });
});

describe("Export files", () => {
  it("asks the host for the folder first and writes after the snippet, at the scale rounded to 1, 2 or 3", async () => {
    const fake = fakePictures();
    const s = await withHome(fake.pictures);
    const result = await s.run('await Export(["Home", "Hero"], "png", "Shots", {scale: 2.5})');
    expect(result.value).toEqual({ folder: "/home/me/Downloads/Shots", files: ["Web-Home@3x.png", "Hero.png"] });
    expect(fake.exports.map((e) => [e.format, e.scale, e.folder, e.targets.map((t) => t.node === null)])).toEqual([["png", 3, "/home/me/Downloads/Shots", [true, false]]]);
    expect(result.exports).toHaveLength(2);
    expect(result.activity).toContain("Exported 2 PNG files to /home/me/Downloads/Shots");
  });

  it.each([
    [1, 1], [1.49, 1], [1.5, 2], [2.49, 2], [2.5, 3], [4, 3], [0.25, 1],
  ])("draws scale %s at %s", async (asked, drawn) => {
    const fake = fakePictures();
    const s = await withHome(fake.pictures);
    await s.run(`await Export("Home", "jpg", undefined, {scale: ${asked}})`);
    expect(fake.exports[0].scale).toBe(drawn);
  });

  it("gives PDFs a paper by name or size", async () => {
    const fake = fakePictures();
    const s = await withHome(fake.pictures);
    await s.run('await Export("Home", "pdf", undefined, {page: "letter"}); await Export("Home", "pdf", undefined, {page: {width: 600, height: 900}})');
    expect(fake.exports.map((e) => e.page)).toEqual([{ width: 816, height: 1056, name: "Letter" }, { width: 600, height: 900 }]);
  });

  it.each([
    ['Export("Home", "png", undefined, {scale: 0})', "Export: scale is a number from 0.25 to 4, such as 2"],
    ['Export("Home", "png", undefined, {page: "A4"})', "Export: page sets the paper of a PDF, and this export is png"],
    ['Export("Home", "pdf", undefined, {page: "B5"})', 'Export: page is "A4", "A5", "Letter" or a size in CSS pixels'],
    ['Export("Home", "png", undefined, {quality: 1})', "Export: quality is not one of its options"],
    ['Export("Home", "png", 42)', "Export: path is a folder"],
    ['Define("export function Badge() { return <span>New</span> }"); Export("Badge", "png")', "Export: Badge has no screen to draw."],
    ['await Export("Home", "png", "/etc")', 'Export: the folder "/etc" cannot be used'],
  ])("%s fails: %s", async (source, message) => {
    const s = await withHome();
    expect(await s.failure(source)).toContain(message);
  });

  it("warns without a renderer and makes nothing", async () => {
    const s = await withHome(null);
    const none = await s.run('Export("Home", "png")');
    expect(none.value).toBeNull();
    expect(none.warnings).toContain(`Export: no png file was made, because ${HOSTED_NO_RENDER.offline.slice(0, -1)}. Export(targets, "tsx") gives code.`);
    const svg = await s.run('Export("Home", "svg")');
    expect(svg.value).toBeNull();
    expect(svg.warnings).toContain(`Export: no svg file was made, because ${HOSTED_NO_RENDER.offline.slice(0, -1)}. Export(targets, "tsx") gives code.`);
  });

  it("writes screens as SVG after the snippet, named without a scale", async () => {
    const fake = fakePictures();
    const s = await withHome(fake.pictures);
    const result = await s.run('await Export("Home", "svg", "Vectors", {scale: 2})');
    expect(result.value).toEqual({ folder: "/home/me/Downloads/Vectors", files: ["Web-Home.svg"] });
    expect(fake.exports.map((e) => [e.format, e.folder, e.targets.map((t) => t.node)])).toEqual([["svg", "/home/me/Downloads/Vectors", [null]]]);
    expect(result.activity).toContain("Exported 1 SVG file to /home/me/Downloads/Vectors");
  });

  it("warns when the host draws but does not make the format", async () => {
    const fake = fakePictures();
    const s = session(fake.pictures, { capabilities: { layout: true, screenshot: true, export: ["png"], browser: false, simulator: false } });
    await s.run(HOME);
    const result = await s.run('Export("Home", "pdf")');
    expect(result.value).toBeNull();
    expect(result.warnings).toContain('Export: no pdf file was made, because this host makes no pdf files. Export(targets, "tsx") gives code.');
    expect(fake.exports).toEqual([]);
  });

  it.each([
    ["jpg", 'Export: JPG works on screens; export “Go” as png, such as Export('],
    ["pdf", "Export: PDF works on screens; export “Go” as png"],
    ["svg", "Export: SVG works on screens; export “Go” as png"],
  ])("refuses a layer as %s, and nothing is written", async (format, message) => {
    const fake = fakePictures();
    const s = await withHome(fake.pictures);
    expect(await s.failure(`Export(["Home", "Go"], "${format}")`)).toContain(message);
    expect(fake.exports).toEqual([]);
  });
});
