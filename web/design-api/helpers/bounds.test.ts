import { describe, expect, it } from "vitest";
import type { DesignDocument, ElementNode, Node } from "../../document/model";
import type { ExecuteHost, RunResult } from "../execute/runtime";
import { RenderHealth } from "../pictures/health";
import type { Box, Measurer, PictureHost } from "../pictures/types";
import { blankDesign, helperSession } from "./test-session";

type F = { findingId: string; id?: string; code: string; severity: string; message: string; fix?: { layer: string; add: string }; size?: unknown };

const nameOf = (n: Node | undefined) => (n?.kind === "element" ? n.attrs.find((a) => a.name === "data-name")?.value : undefined);

/**
 * A layout engine that knows boxes by layer name (from the screen's top left); a screen is its set
 * size; a layer it does not know is not drawn.
 */
function measurerOf(boxes: Record<string, Box>, behaviour: { hang?: boolean; fail?: string; from?: number } = {}): Measurer & { calls: number } {
  const m = {
    calls: 0,
    measure(doc: DesignDocument, targets: readonly { key: string; item: string; node: string | null }[]) {
      m.calls++;
      const misbehaves = m.calls > (behaviour.from ?? 0);
      if (behaviour.hang && misbehaves) return new Promise<Map<string, Box>>(() => {});
      if (behaviour.fail && misbehaves) return Promise.reject(new Error(behaviour.fail));
      const out = new Map<string, Box>();
      for (const t of targets) {
        const item = doc.pages.flatMap((p) => p.items).find((i) => i.id === t.item)!;
        if (t.node === null) out.set(t.key, { x: 0, y: 0, width: item.width ?? 400, height: item.height ?? 900 });
        else {
          const name = literalName(doc.nodes.get(t.node));
          const box = name ? boxes[name] : boxes[t.node];
          if (box) out.set(t.key, box);
        }
      }
      return Promise.resolve(out);
    },
  };
  return m;
}

function session(measurer: Measurer | null, extra: Partial<ExecuteHost> = {}) {
  const host: ExecuteHost = {
    kind: "app",
    capabilities: { layout: measurer !== null, screenshot: false, export: [], browser: false, simulator: false },
    ...(measurer ? { measurer } : {}),
    boundsLimitMs: 200,
    ...extra,
  };
  return helperSession(blankDesign(), host);
}

const literalName = (n: Node | undefined) => {
  const v = nameOf(n);
  return v && v.kind === "literal" ? String(v.value) : undefined;
};
const element = (doc: DesignDocument, name: string) => [...doc.nodes.values()].find((n): n is ElementNode => n.kind === "element" && literalName(n) === name)!;

describe("Lint's layout check", () => {
  const TALL = `AddScreen("Phone", '<main data-name="Root" className="flex flex-col"><header data-name="Top">Top</header><section data-name="List"><p data-name="Row">Row</p></section><footer data-name="Foot">Foot</footer></main>', {width: 390, height: 600})`;
  const boxes = {
    Root: { x: 0, y: 0, width: 390, height: 600 },
    Top: { x: 0, y: 0, width: 390, height: 80 },
    List: { x: 0, y: 80, width: 390, height: 560 },
    Row: { x: 0, y: 600, width: 390, height: 40 },
    Foot: { x: 0, y: 640, width: 390, height: 1 },
  };

  it("warns of layers past the bottom of a fixed-height screen, not of their children, and says it checked them", async () => {
    const s = session(measurerOf(boxes));
    await s.run(TALL);
    const r = await s.run('await Lint("Phone")');
    const past = (r.value as F[]).filter((f) => f.code === "layout/past-bottom");
    expect(past.map((f) => f.message)).toEqual([
      "“List” goes 40 px past the bottom of screen Phone, which has a fixed height of 600 px. Make the screen taller, shorten the content, or let a container scroll (overflow-y-auto).",
      "“Foot” goes 41 px past the bottom of screen Phone, which has a fixed height of 600 px. Make the screen taller, shorten the content, or let a container scroll (overflow-y-auto).",
    ]);
    expect(past[0]).toMatchObject({ id: element(s.doc, "List").id, severity: "warning" });
    expect(r.notes).toContain("Lint checked classes and tokens, viewport variants, screen units, fixed, alt text and image sources, and layers past the bottom of a fixed-height screen.");
    expect(r.warnings.filter((w) => w.startsWith("Lint:"))).toEqual([]);
  });

  it.each([
    ["a scrolling root", '<main className="overflow-y-auto"><p>x</p></main>', { height: 600 }],
    ["no set height", "<main><p>x</p></main>", {}],
  ])("measures nothing for %s", async (_, tsx, size) => {
    const m = measurerOf(boxes);
    const s = session(m);
    await s.run(`AddScreen("Phone", '${tsx}', ${JSON.stringify(size)})`);
    const r = await s.run("await Lint()");
    expect(m.calls).toBe(0);
    expect(r.notes.filter((n) => n.startsWith("Lint"))).toEqual(["Lint checked classes and tokens, viewport variants, screen units, fixed, alt text and image sources."]);
  });

  it.each([
    [{ fail: "the canvas went away" }, "the canvas went away"],
    [{ hang: true }, "the bounds took more than 20 s"],
  ])("a measurement that fails (%o) warns and skips the check", async (behaviour, message) => {
    const s = session(measurerOf(boxes, behaviour));
    await s.run(TALL);
    const r = await s.run("await Lint()");
    expect(r.warnings).toContain(`Lint: the layout check (layers past the bottom of a fixed-height screen) failed: ${message}`);
    expect(r.notes).toContain(`Lint skipped layers past the bottom of a fixed-height screen: ${message}.`);
    expect((r.value as F[]).some((f) => f.code === "layout/past-bottom")).toBe(false);
  });

  it("after a time-out the call measures no more: a second Lint skips with the reason, without measuring", async () => {
    const m = measurerOf(boxes, { hang: true });
    const s = session(m);
    await s.run(TALL);
    const r = await s.run("await Lint(); await Lint()");
    expect(m.calls).toBe(1);
    expect(r.notes).toContain("Lint skipped layers past the bottom of a fixed-height screen: the bounds for Lint took more than 20 s.");
  });
});

describe("CheckAccessibility with measured tap targets", () => {
  it.each([
    ["a 32 px button", { width: 32, height: 32 }, "“Go” is 32 × 32 px; a tap target needs 44 × 44 px. The fix adds min-h-11 min-w-11.", "min-h-11 min-w-11"],
    ["40 wide and 48 high", { width: 40, height: 48 }, "“Go” is 40 × 48 px; a tap target needs 44 × 44 px. The fix adds min-w-11.", "min-w-11"],
    ["a 48 px button", { width: 48, height: 48 }, null, null],
  ])("%s", async (_, size, message, add) => {
    const s = session(measurerOf({ Go: { x: 10, y: 10, ...size } }));
    // The classes alone would say 48 px: the measured size wins.
    await s.run('AddScreen("Home", \'<main><button data-name="Go" className="h-12 w-12">Go</button></main>\')');
    const r = await s.run("await CheckAccessibility()");
    const taps = (r.value as F[]).filter((f) => f.code === "a11y/tap-target");
    expect(taps.map((f) => f.message)).toEqual(message ? [message] : []);
    if (add) expect(taps[0].fix).toEqual({ layer: element(s.doc, "Go").id, add });
    expect(r.warnings.filter((w) => w.startsWith("CheckAccessibility"))).toEqual([]);
  });

  it("measures each instance of a component on its own, and mends the short one through its classes", async () => {
    const boxes: Record<string, Box> = {};
    const s = session(measurerOf(boxes));
    await s.run('UseKit("shadcn", {only: ["Button"]}); AddScreen("Home", \'<main><Button>Save</Button><Button size="sm">Small</Button></main>\')');
    const [save, small] = [...s.doc.nodes.values()].filter((n) => n.kind === "instance").map((n) => n.id);
    boxes[save] = { x: 0, y: 0, width: 80, height: 48 };
    boxes[small] = { x: 90, y: 0, width: 64, height: 32 };
    const r = await s.run("await CheckAccessibility()");
    const taps = (r.value as F[]).filter((f) => f.code === "a11y/tap-target");
    expect(taps).toHaveLength(1);
    expect(taps[0]).toMatchObject({ id: small, fix: { layer: small, add: "min-h-11" } });
    expect(taps[0].message).toMatch(/ is 64 × 32 px; a tap target needs 44 × 44 px\. The fix adds min-h-11\.$/);
    await s.run(`await ApplyFix(${JSON.stringify(taps[0].findingId)})`);
    const props = (id: string) => { const n = s.doc.nodes.get(id); return n?.kind === "instance" ? n.props.find((p) => p.name === "className")?.value : undefined; };
    expect(props(small)).toEqual({ kind: "literal", value: "min-h-11" });
    expect(props(save)).toBeUndefined();
  });

  it("without a layout engine sizes come from the classes, with the warning; a button with no size classes gives nothing", async () => {
    const s = session(null);
    await s.run('AddScreen("Home", \'<main><button className="h-8 w-8">A</button><button>B</button></main>\')');
    const r = await s.run("await CheckAccessibility()");
    expect((r.value as F[]).map((f) => f.message)).toEqual(["button “A” is 32 × 32 px by its classes; a tap target needs 44 × 44 px. The fix adds min-h-11 min-w-11."]);
    expect(r.warnings).toContain("CheckAccessibility: tap target sizes come from the classes only; measuring them needs a renderer, and this host does not lay out designs yet");
  });

  it("a failed measurement falls back to the classes and says why", async () => {
    const s = session(measurerOf({}, { fail: "no canvas" }));
    await s.run('AddScreen("Home", \'<main><button className="h-8 w-12">A</button></main>\')');
    const r = await s.run("await CheckAccessibility()");
    expect((r.value as F[])[0].message).toBe("button “A” is 48 × 32 px by its classes; a tap target needs 44 × 44 px. The fix adds min-h-11.");
    expect(r.warnings).toContain("CheckAccessibility: tap target sizes come from the classes only, because measuring them failed: no canvas");
  });
});

describe("Get with bounds", () => {
  const HOME = `AddScreen("Home", '<main data-name="Root"><section data-name="Hero"><h1 data-name="Title">Hi</h1></section><p data-name="Hidden">x</p></main>', {x: 500, y: 40, width: 800, height: 600})`;
  const boxes = { Root: { x: 0, y: 0, width: 800, height: 600 }, Hero: { x: 0, y: 0, width: 800, height: 320 }, Title: { x: 24, y: 40.5, width: 300, height: 48 } };

  it("gives a layer's box on the page, a screen's root box, every layer's with \"all\", and every screen's for a page", async () => {
    const s = session(measurerOf(boxes));
    await s.run(HOME);
    const hero = element(s.doc, "Hero").id;
    const title = element(s.doc, "Title").id;
    const layer = (await s.run(`await Get(${JSON.stringify(title)}, {bounds: true})`)).value as Record<string, unknown>;
    expect(layer.bounds).toEqual({ x: 524, y: 80.5, width: 300, height: 48 });
    expect(layer).not.toHaveProperty("boxes");
    const screen = (await s.run('await Get("Home", {bounds: "all"})')).value as Record<string, unknown>;
    expect(screen.bounds).toEqual({ x: 500, y: 40, width: 800, height: 600 });
    expect(screen.boxes).toEqual({ [hero]: { x: 500, y: 40, width: 800, height: 320 }, [title]: { x: 524, y: 80.5, width: 300, height: 48 } });
    const page = (await s.run("await Get(page, {bounds: true})")).value as { screens: Array<{ bounds?: Box }> };
    expect(page.screens.map((x) => x.bounds)).toEqual([{ x: 500, y: 40, width: 800, height: 600 }]);
  });

  it("warns when a layer is not drawn, and leaves bounds out without a layout engine", async () => {
    const s = session(measurerOf(boxes));
    await s.run(HOME);
    const hidden = element(s.doc, "Hidden").id;
    const r = await s.run(`await Get(${JSON.stringify(hidden)}, {bounds: true})`);
    expect(r.value).not.toHaveProperty("bounds");
    expect(r.warnings).toContain("Get: “Hidden” is not drawn (it is hidden or has no size), so it has no bounds.");
    const none = session(null);
    await none.run(HOME);
    const plain = await none.run('Get("Home", {bounds: true})');
    expect(plain.value).not.toHaveProperty("bounds");
    expect(plain.warnings).toContain("Get: bounds need a renderer, and this host does not lay out designs yet, so they are left out.");
  });

  it.each(['Get("Home", {bounds: "yes"})', 'Get("Home", {bounds: 1})'])("%s fails", async (source) => {
    const s = session(measurerOf(boxes));
    await s.run(HOME);
    expect(await s.failure(source)).toContain('Get: bounds is true or "all", such as Get("Home", {bounds: true})');
  });
});

describe("AddTooltip from the measured box", () => {
  const SCREEN = `AddScreen("Home", '<main data-name="Root" className="p-8"><button data-name="Save">Save</button><img data-name="Logo" alt="" src="/a.png" /></main>', {width: 800, height: 600})`;
  const boxes = { Root: { x: 0, y: 0, width: 800, height: 600 }, Save: { x: 100, y: 200, width: 80, height: 40 }, Logo: { x: 300, y: 20, width: 64, height: 64 } };

  it.each([
    ["top", 8, ["left-[140px]", "top-[192px]", "-translate-x-1/2", "-translate-y-full"]],
    ["bottom", 4, ["left-[140px]", "top-[244px]", "-translate-x-1/2"]],
    ["left", 8, ["left-[92px]", "top-[220px]", "-translate-x-full", "-translate-y-1/2"]],
    ["right", 10, ["left-[190px]", "top-[220px]", "-translate-y-1/2"]],
  ])("on the %s side with a gap of %d it is placed in the screen's root", async (side, gap, place) => {
    const s = session(measurerOf(boxes));
    await s.run(SCREEN);
    const r = await s.run(`await AddTooltip(${JSON.stringify(element(s.doc, "Save").id)}, "Saves the draft", {side: "${side}", gap: ${gap}})`);
    const root = element(s.doc, "Root");
    const tip = s.doc.nodes.get((r.value as { id: string }).id) as ElementNode;
    expect(tip.parentId).toBe(root.id);
    expect(tip.className.classes.slice(0, place.length + 1)).toEqual(["absolute", ...place]);
    expect(root.className.classes).toEqual(["p-8", "relative"]);
    expect(r.value).toMatchObject({ parent: root.id });
  });

  it("a void element can have a tooltip once it is measured", async () => {
    const s = session(measurerOf(boxes));
    await s.run(SCREEN);
    const r = await s.run(`await AddTooltip(${JSON.stringify(element(s.doc, "Logo").id)}, "Our logo", {side: "bottom"})`);
    expect((s.doc.nodes.get((r.value as { id: string }).id) as ElementNode).className.classes).toContain("top-[92px]");
  });

  it("a target that is not drawn gets its tooltip inside it, with the reason", async () => {
    const s = session(measurerOf({ Root: boxes.Root }));
    await s.run(SCREEN);
    const save = element(s.doc, "Save");
    const r = await s.run(`await AddTooltip(${JSON.stringify(save.id)}, "Saves")`);
    expect(s.doc.nodes.get((r.value as { id: string }).id)!.parentId).toBe(save.id);
    expect(r.notes).toContain("AddTooltip: the tooltip sits inside “Save”, placed by classes on its top side, because it is not drawn.");
  });
});

describe("the layout report in place of a picture that did not come back", () => {
  /** Pictures that never come back, and boxes from the table. */
  function stuckPictures(measurer: Measurer): PictureHost {
    return {
      health: new RenderHealth(),
      noRender: () => null,
      measure: (doc, targets) => measurer.measure(doc, targets),
      render: () => new Promise(() => {}),
      exportFolder: () => Promise.reject(new Error("no files here")),
      exportFiles: () => Promise.reject(new Error("no files here")),
    };
  }
  const shot = (m: Measurer) => {
    const pictures = stuckPictures(m);
    return session(null, { capabilities: { layout: true, screenshot: true, export: [], browser: false, simulator: false }, pictures, renderLimitMs: 100 });
  };
  const CARDS = `AddScreen("Cards", '<main data-name="Root" className="flex flex-col"><div data-name="A">A</div><div data-name="B">B</div><div data-name="Badge" className="absolute">New</div><div data-name="Box" className="overflow-hidden"><p data-name="Long">A long line of words</p><span data-name="Dot"><i data-name="Mark"></i></span></div></main>', {width: 400})`;
  const cardBoxes = {
    Root: { x: 0, y: 0, width: 400, height: 500 },
    A: { x: 0, y: 0, width: 400, height: 100 },
    B: { x: 0, y: 90, width: 400, height: 100 },
    Badge: { x: 0, y: 0, width: 60, height: 20 },
    Box: { x: 0, y: 200, width: 200, height: 100 },
    Long: { x: 0, y: 200, width: 260, height: 20 },
    Dot: { x: 0, y: 290, width: 10, height: 30 },
    Mark: { x: 0, y: 290, width: 400, height: 30 },
  };

  it("names overlaps in the flow and children outside their parent, saying when the parent cuts them", async () => {
    const s = shot(measurerOf(cardBoxes));
    await s.run(CARDS);
    const r = await s.run('Screenshot("Cards")');
    expect(r.images).toEqual([]);
    expect(r.notes.filter((n) => n.startsWith("Screenshot"))).toEqual([
      "Screenshot: no picture came back, so here is a layout report from the bounds (3 problems).",
      "Screenshot layout: “B” overlaps “A” by 400 × 10 px.",
      "Screenshot layout: “Long” goes 60 px outside “Box”. Its text is cut, because “Box” hides its overflow.",
      "Screenshot layout: “Dot” goes 20 px outside “Box”. It is cut, because “Box” hides its overflow.",
    ]);
    // A child cut by its parent is not walked into: the mark inside the dot is not named.
    expect(r.notes.some((n) => n.includes("Mark"))).toBe(false);
    expect(r.warnings.some((w) => w.startsWith("The render took more than"))).toBe(true);
  });

  it("a clean screen gets the note that nothing is wrong", async () => {
    const s = shot(measurerOf({ Root: { x: 0, y: 0, width: 400, height: 300 }, A: { x: 0, y: 0, width: 400, height: 100 }, B: { x: 0, y: 100, width: 400, height: 100 } }));
    await s.run(`AddScreen("Clean", '<main data-name="Root"><div data-name="A">A</div><div data-name="B">B</div></main>', {width: 400})`);
    const r = await s.run('Screenshot("Clean")');
    expect(r.notes).toContain("Screenshot: no picture came back, but the bounds did: nothing goes past its screen or its parent, and no layers in the flow overlap.");
  });

  it("a fixed-height screen's layers past its bottom come first, and at most 15 problems are listed", async () => {
    const rows = Array.from({ length: 20 }, (_, i) => `<div data-name="R${i}">${i}</div>`).join("");
    const boxes: Record<string, Box> = { Root: { x: 0, y: 0, width: 400, height: 300 }, Tail: { x: 0, y: 280, width: 400, height: 60 } };
    for (let i = 0; i < 20; i++) boxes[`R${i}`] = { x: 0, y: 0, width: 400, height: 20 };
    const s = shot(measurerOf(boxes));
    await s.run(`AddScreen("Full", '<main data-name="Root"><div data-name="Tail">T</div>${rows}</main>', {width: 400, height: 300})`);
    const r = await s.run('Screenshot("Full")');
    const lines = r.notes.filter((n) => n.startsWith("Screenshot layout:"));
    expect(r.notes).toContain("Screenshot: no picture came back, so here is a layout report from the bounds (15 problems).");
    expect(lines).toHaveLength(15);
    expect(lines[0]).toBe("Screenshot layout: “Tail” goes 40 px past the bottom of screen Full, which has a fixed height of 300 px. Make the screen taller, shorten the content, or let a container scroll (overflow-y-auto).");
  });

  it("says so when the bounds do not come back either", async () => {
    // The screenshot's own measuring works; the report's fails.
    const s = shot(measurerOf({}, { fail: "the canvas is gone", from: 1 }));
    await s.run(CARDS);
    const r: RunResult = await s.run('Screenshot("Cards")');
    expect(r.warnings).toContain("Screenshot: no layout report either, because the canvas is gone.");
  });
});
