import { beforeAll, describe, expect, it } from "vitest";
import { printTheme } from "../theme";
import { classEngineFor, createClassEngine, tailwindNames, type ClassEngine } from "./index";
import { loadTailwind } from "./tailwind";

const THEME = printTheme({
  tokens: [
    { name: "--color-brand", value: "#1d4ed8" },
    { name: "--color-ink", value: "var(--color-brand)" },
    { name: "--radius-card", value: "10px" },
    { name: "--spacing-gutter", value: "24px" },
  ],
  modes: [{ attribute: "mode", defaultValue: "", modes: [{ value: "dark", overrides: [{ name: "--color-brand", value: "#93c5fd" }] }] }],
  extraCss: "",
});

let engine: ClassEngine;
beforeAll(async () => {
  engine = await createClassEngine(THEME);
}, 30_000);

describe("reading classes", () => {
  it("reads padding, a hover background and passes unknown classes through", () => {
    const r = engine.read(["p-4", "hover:bg-red-500", "foo"]);
    // Provenance is worked out on first use, once: the same frozen object every time.
    expect(r.provenance).toBe(r.provenance);
    expect(Object.isFrozen(r.provenance)).toBe(true);
    expect(r).toEqual({
      props: { padding: { top: 16, right: 16, bottom: 16, left: 16 } },
      byVariant: { hover: { background: { token: "--color-red-500" } } },
      provenance: { padding: ["p-4"], background: ["hover:bg-red-500"] },
      passthrough: ["foo"],
    });
  });

  it.each<[string[], Record<string, unknown>]>([
    [["p-4", "px-2"], { padding: { top: 16, right: 8, bottom: 16, left: 8 } }],
    // class order, not list order, decides: px-2 sorts after p-4
    [["px-2", "p-4"], { padding: { top: 16, right: 8, bottom: 16, left: 8 } }],
    [["-mt-2", "mx-auto", "inset-x-1/2"], { margin: { top: -8, left: "auto", right: "auto" }, inset: { left: "50%", right: "50%" } }],
    [["w-full", "h-fit", "max-w-md", "min-h-[3in]"], { width: "full", height: "fit", maxWidth: { token: "--container-md" }, minHeight: 288 }],
    [["gap-2", "gap-x-3"], { rowGap: 8, columnGap: 12 }],
    [["border", "border-t-2", "border-dashed", "border-brand"], {
      borderWidth: { top: 2, right: 1, bottom: 1, left: 1 }, borderStyle: "dashed", borderColour: { token: "--color-brand" } }],
    [["rounded-card", "rounded-br-none"], { radius: { topLeft: { token: "--radius-card" }, topRight: { token: "--radius-card" }, bottomRight: 0, bottomLeft: { token: "--radius-card" } } }],
    [["rounded-full"], { radius: { topLeft: "full", topRight: "full", bottomRight: "full", bottomLeft: "full" } }],
    [["flex", "flex-col", "justify-between", "items-end", "self-start", "flex-1", "flex-wrap"], {
      display: "flex", flexDirection: "column", justifyContent: "between", alignItems: "end", alignSelf: "start", flexGrow: 1, flexWrap: "wrap" }],
    [["hidden", "overflow-hidden", "overflow-x-auto"], { display: "none" }],
    [["overflow-clip"], { overflow: "clip" }],
    [["opacity-50", "rotate-45", "-z-10", "scale-75", "aspect-video", "object-cover"], {
      opacity: 0.5, rotate: 45, zIndex: -10, scale: 0.75, aspectRatio: "16 / 9", objectFit: "cover" }],
    [["bg-brand/50", "text-[#ff0000]", "bg-[url(/a_b.png)]"], {
      background: "color-mix(in oklab, var(--color-brand) 50%, transparent)", colour: "#ff0000", backgroundImage: "url(/a_b.png)" }],
    [["text-sm", "font-bold", "leading-none", "tracking-[0.1em]", "italic", "uppercase", "underline", "text-center", "whitespace-nowrap"], {
      fontSize: { token: "--text-sm" }, fontWeight: 700, lineHeight: "100%", letterSpacing: "10%", fontStyle: "italic",
      textTransform: "uppercase", textDecoration: "underline", textAlign: "center", whiteSpace: "nowrap" }],
    [["font-stretch-condensed", "tabular-nums", "slashed-zero", "antialiased", "line-clamp-3"], {
      fontStretch: 75, numericSpacing: "tabular-nums", slashedZero: "slashed-zero", fontSmoothing: "antialiased", lineClamp: 3 }],
    [["shadow-none", "blur-sm", "backdrop-blur-[3px]"], { shadows: [], blur: 8, backdropBlur: 3 }],
    // a raw style alone makes no outline, so it does not read as outline-0 does
    [["outline-none"], {}],
    [["outline-0"], { outline: { width: 0, offset: 0 } }],
    [["outline-2", "outline-offset-4", "outline-dashed", "outline-brand"], {
      outline: { width: 2, offset: 4, style: "dashed", colour: { token: "--color-brand" } } }],
    // a value the engine cannot read is never composed, but its class still owns the slot
    [["p-[min(1px,2vw)]", "pl-2"], { padding: { left: 8 } }],
  ])("reads %j", (classes, props) => {
    const result = engine.read(classes);
    expect(result.props).toEqual(props);
    expect(result.passthrough).toEqual([]);
  });

  it("keeps container variants apart and passes unsupported variants through", () => {
    const r = engine.read(["@3xl:p-4", "@min-[400px]:gap-2", "md:p-4", "hover:focus:p-2", "p-1!", "group-hover:p-2"]);
    expect(r.byVariant).toEqual({
      "@3xl": { padding: { top: 16, right: 16, bottom: 16, left: 16 } },
      "@min-[400px]": { gap: 8 },
    });
    expect(r.passthrough).toEqual(["md:p-4", "hover:focus:p-2", "p-1!", "group-hover:p-2"]);
  });
});

describe("writing classes", () => {
  it.each<[string, string[], Record<string, unknown>, string[], string?]>([
    ["merges padding into one class", ["px-2", "py-4", "text-sm"], { padding: { top: 16, right: 16, bottom: 16, left: 16 } }, ["p-4", "text-sm"]],
    ["writes pairs", [], { padding: { top: 16, bottom: 16, left: 8, right: 8 } }, ["px-2", "py-4"]],
    ["splits a side off", ["p-4"], { padding: { left: 8 } }, ["py-4", "pr-4", "pl-2"]],
    ["writes size", ["w-4", "h-8"], { width: 100, height: 100 }, ["size-25"]],
    ["writes w-full", [], { width: "full" }, ["w-full"]],
    ["writes 100% as an arbitrary property", [], { width: "100%" }, ["[width:100%]"]],
    ["writes a line height ratio", [], { lineHeight: "137%" }, ["leading-[1.37]"]],
    ["writes fractions", [], { width: "50%", height: "66.666667%" }, ["h-2/3", "w-1/2"]],
    ["writes hex backgrounds", [], { background: "#abcdef" }, ["bg-[#abcdef]"]],
    ["completes token names", [], { background: { token: "brand" } }, ["bg-brand"]],
    ["writes colour mixes", [], { background: "color-mix(in oklab, var(--color-brand) 50%, transparent)" }, ["bg-brand/50"]],
    ["writes typed tokens for unknown text colours", [], { colour: { token: "--my-ink" } }, ["text-(color:--my-ink)"]],
    ["writes radius keys", [], { radius: 6 }, ["rounded-md"]],
    ["writes arbitrary radii", [], { radius: 5 }, ["rounded-[5px]"]],
    ["writes the cheaper radius pairs", [], { radius: { topLeft: 4, bottomLeft: 4, topRight: 0, bottomRight: 0 } }, ["rounded-l-sm", "rounded-r-none"]],
    ["keeps an absolute-unit class", ["pt-[1in]"], { padding: { left: 10 } }, ["pt-[1in]", "pl-2.5"]],
    ["writes 3pt as spacing", [], { padding: { left: 4 } }, ["pl-1"]],
    ["negates margins", [], { margin: { top: -8, bottom: -8, left: "auto", right: "auto" } }, ["-my-2", "mx-auto"]],
    ["writes odd pixels in brackets", [], { padding: 3 }, ["p-[3px]"]],
    ["writes one pixel as px", [], { gap: 1 }, ["gap-px"]],
    ["writes spacing tokens", [], { padding: { token: "gutter" } }, ["p-gutter"]],
    ["removes a group", ["p-4", "m-2", "foo"], { padding: undefined }, ["foo", "m-2"]],
    ["replaces grown groups", ["size-4"], { width: 8 }, ["w-2", "h-4"]],
    ["writes keywords", [], { display: "none", justifyContent: "between", flexDirection: "column", textTransform: "none" }, ["hidden", "flex-col", "justify-between", "normal-case"]],
    ["writes numbers", [], { opacity: 0.5, zIndex: -10, rotate: 12.5, flexGrow: 2, fontWeight: 600 }, ["-z-10", "grow-2", "rotate-[12.5deg]", "font-semibold", "opacity-50"]],
    ["writes text", [], { fontSize: 13, lineHeight: "150%", letterSpacing: "-2.5%" }, ["text-[13px]", "leading-normal", "tracking-tight"]],
    ["writes shadows", [], { shadows: ["0 4px 6px -1px rgb(0 0 0 / 0.1)", "0 2px 4px -2px rgb(0 0 0 / 0.1)"] }, ["shadow-md"]],
    ["writes custom shadows", [], { shadows: ["0 1px 2px red"] }, ["shadow-[0_1px_2px_red]"]],
    ["writes blurs and images", [], { blur: 0, backdropBlur: 8, backgroundImage: "url(/a b.png)" }, ["bg-[url(/a%20b.png)]", "blur-none", "backdrop-blur-sm"]],
    ["writes outlines", [], { outline: { width: 1, offset: 0, style: "dashed" } }, ["outline", "outline-dashed"]],
    ["writes aspect ratios", [], { aspectRatio: "4 / 3" }, ["aspect-4/3"]],
    ["keeps a class whose CSS is more than its slots", ["outline-none"], { outline: { width: 2, offset: 0 } }, ["outline-none", "outline-2"]],
    ["keeps a zero outline width beside a new style", ["outline-0"], { outline: { style: "solid" } }, ["outline-0", "outline-solid"]],
    ["replaces outline-none when the style is asked for", ["outline-none"], { outline: { width: 2, offset: 0, style: "dashed" } }, ["outline-2", "outline-dashed"]],
    ["keeps a lossy class under a state", ["hover:outline-none"], { outline: { width: 1, offset: 0 } }, ["hover:outline-none", "hover:outline"], "hover"],
    ["keeps truncate's ellipsis beside a new white space", ["truncate", "p-2"], { whiteSpace: "normal" }, ["truncate", "p-2", "whitespace-normal"]],
    ["replaces truncate when a slot it sets is cleared", ["truncate"], { whiteSpace: undefined }, ["overflow-hidden"]],
    ["writes font families", [], { fontFamily: { token: "mono" } }, ["font-mono"]],
    ["writes a state", ["p-2"], { padding: 16 }, ["p-2", "hover:p-4"], "hover"],
    ["writes a container variant", ["@3xl:p-2"], { padding: 16 }, ["@3xl:p-4"], "@3xl"],
  ])("%s", (_name, classes, props, expected, variant) => {
    const out = engine.write(classes, props, variant ? { variant } : {});
    expect(out).toEqual(engine.sort(expected));
    // what is written reads back to the same values, so writing again changes nothing
    if (!classes.length || props.width !== "100%") expect(engine.write(out, props, variant ? { variant } : {})).toEqual(out);
  });

  it("returns the given list when nothing changes", () => {
    const classes = ["text-sm", "p-4", "foo"];
    expect(engine.write(classes, { padding: 16 })).toBe(classes);
    expect(engine.write(classes, { background: undefined })).toBe(classes);
  });

  it("refuses variants that are not containers or states", () => {
    expect(() => engine.write([], { padding: 4 }, { variant: "md" })).toThrow(
      "md is not a container variant or a state. Use one such as @3xl or hover.",
    );
    expect(() => engine.write([], { padding: 4 }, { variant: "print" })).toThrow(/^print is not a container variant/);
  });

  it("never rewrites classes with several variants", () => {
    expect(engine.write(["hover:focus:p-2", "p-1"], { padding: 8 })).toEqual(engine.sort(["hover:focus:p-2", "p-2"]));
  });
});

describe("theme, order and CSS", () => {
  it("resolves tokens and sorts in Tailwind's order", () => {
    expect(engine.token("--color-ink")).toBe("#1d4ed8");
    expect(engine.token("--nope")).toBeUndefined();
    expect(engine.sort(["p-4", "zzz", "m-2", "flex"])).toEqual(["zzz", "m-2", "flex", "p-4"]);
    expect(engine.namespace("--radius")[0]).toEqual({ key: "card", value: "10px", isDefault: false });
  });

  it("compiles CSS for the theme with its modes, adding classes as they come", () => {
    const first = engine.css(["bg-brand"]);
    expect(first).toContain(".bg-brand");
    expect(first).toContain('[data-mode="dark"]');
    expect(first).toContain("--color-brand: #93c5fd");
    expect(engine.css(["bg-brand"])).toBe(first);
    const second = engine.css(["p-gutter"]);
    expect(second).toContain(".bg-brand");
    expect(second).toContain(".p-gutter");
  });

  it("refuses imports other than Tailwind and drops failed engines from the cache", async () => {
    await expect(createClassEngine('@import "./other.css";')).rejects.toThrow(
      'A Plovik theme can import only Tailwind itself, not "./other.css".',
    );
    const bad = '@import "http://x/y.css";';
    await expect(classEngineFor(bad)).rejects.toThrow(/not "http:\/\/x\/y.css"/);
    await expect(createClassEngine("@import url(https://example.com/x.css);")).rejects.toThrow(/not "https:\/\/example.com\/x.css"/);
    const a = classEngineFor(THEME);
    expect(classEngineFor(THEME)).toBe(a);
    const withImport = await createClassEngine(`@import 'tailwindcss';\n${THEME}`);
    expect(withImport.token("--color-brand")).toBe("#1d4ed8");
  }, 30_000);

  it("lists class and variant names", async () => {
    const names = await tailwindNames(THEME);
    expect(names.classes).toContain("bg-brand");
    expect(names.classes).toContain("rounded-card");
    expect(names.variants).toContain("hover");
    expect(names.variants).toContain("@3xl");
  }, 30_000);
});

describe("what the engine keeps between calls", () => {
  it("reads a list again after its array changed in place", () => {
    const list = ["p-4", "text-sm"];
    expect(engine.read(list).props.padding).toEqual({ top: 16, right: 16, bottom: 16, left: 16 });
    list[0] = "p-2";
    expect(engine.read(list).props.padding).toEqual({ top: 8, right: 8, bottom: 8, left: 8 });
    expect(engine.write(list, { padding: 8 })).toBe(list);
    list.push("m-1");
    expect(engine.read(list).props.margin).toEqual({ top: 4, right: 4, bottom: 4, left: 4 });
    expect(engine.write(list, { margin: 4 })).toBe(list);
  });

  it("writes back what it read unchanged, under each variant", () => {
    const list = ["hover:bg-red-500", "p-4", "@3xl:gap-2", "foo", "rounded-card", "shadow-md"];
    const r = engine.read(list);
    expect(engine.write(list, r.props)).toBe(list);
    expect(engine.write(list, { ...r.props })).toBe(list);
    expect(engine.write(list, r.byVariant.hover, { variant: "hover" })).toBe(list);
    expect(engine.write(list, r.byVariant["@3xl"], { variant: "@3xl" })).toBe(list);
    // the same values under another variant are a change there
    expect(engine.write(list, r.byVariant.hover, { variant: "focus" })).toEqual(engine.sort([...list, "focus:bg-red-500"]));
  });

  it("orders classes met a few at a time as it orders them met all at once", async () => {
    const all = ["z-10", "hover:p-2", "flex", "p-4", "px-2", "bg-brand", "mt-2", "zzz", "@3xl:p-8", "grid", "text-sm", "w-full", "shadow-md"];
    const fresh = await createClassEngine(THEME);
    for (let i = 0; i < all.length; i += 2) fresh.sort(all.slice(i, i + 2).reverse());
    const atOnce = await createClassEngine(THEME);
    expect(fresh.sort(all)).toEqual(atOnce.sort(all));
    expect(fresh.sort([...all].reverse())).toEqual(atOnce.sort(all));
  }, 30_000);

  it("orders classes met one at a time, many of them between the same two, as Tailwind orders them all at once", async () => {
    // Each new padding value lands between the last one and the class after them all, until no room is left there.
    const paddings = Array.from({ length: 40 }, (_, i) => `p-[${i + 1}px]`);
    const others = ["flex", "m-2", "mt-4", "z-10", "shadow-md", "text-sm", "w-full", "bg-brand", "rounded", "grid", "opacity-90", "zzz"];
    for (const order of [paddings, [...paddings].reverse()]) {
      const fresh = await createClassEngine(THEME);
      fresh.sort(others);
      for (const cls of order) fresh.sort([cls]);
      const all = [...others, ...paddings];
      const atOnce = await createClassEngine(THEME);
      expect(fresh.sort(all)).toEqual(atOnce.sort(all));
      // and lists read and written after all that keep Tailwind's order
      const list = ["p-[7px]", "flex", "p-[3px]", "mt-4"];
      expect(fresh.write(list, { margin: 8 })).toEqual(atOnce.write(list, { margin: 8 }));
    }
  }, 60_000);

  it("orders a long list as Tailwind does, unknown classes first and equal ones in their places, leaving the caller's array as it was", async () => {
    const sizes = Array.from({ length: 12 }, (_, i) => [`p-${i + 1}`, `mt-${i + 1}`, `w-${i + 1}`]).flat();
    const list = [...sizes.reverse(), "zzz", "flex", "yyy", "hover:bg-brand", "p-3", "block", "@3xl:p-8"];
    expect(list.length).toBeGreaterThan(32);
    const before = [...list];
    const { design } = await loadTailwind(THEME);
    const rank = new Map(design.getClassOrder(list).map(([cls, r]) => [cls, r === null ? -1n : r]));
    const expected = list
      .map((cls, i) => [cls, i] as const)
      .sort(([a, i], [b, j]) => (rank.get(a)! < rank.get(b)! ? -1 : rank.get(a)! > rank.get(b)! ? 1 : i - j))
      .map(([cls]) => cls);
    const fresh = await createClassEngine(THEME);
    expect(fresh.sort(list)).toEqual(expected);
    expect(list).toEqual(before);
    // a write of the long list gives each class once, in that order, the padding rewritten and the rest kept
    const written = fresh.write(list, { ...fresh.read(list).props, padding: 4 });
    expect(new Set(written).size).toBe(written.length);
    expect(written).toEqual(fresh.sort(written));
    expect(written.filter((c) => /^p-/.test(c))).toEqual(["p-1"]);
    expect(written).toEqual(expect.arrayContaining(["zzz", "yyy", "flex", "hover:bg-brand", "@3xl:p-8", "mt-12", "w-12"]));
    expect(fresh.read(written).props).toEqual({ ...fresh.read(list).props, padding: { top: 4, right: 4, bottom: 4, left: 4 } });
    expect(list).toEqual(before);
  }, 30_000);

  it("keeps what it learnt of a class to its own theme", async () => {
    const other = await createClassEngine("@theme {\n  --spacing-gutter: 40px;\n  --color-brand: #ff0000;\n}");
    const list = ["p-gutter", "bg-brand"];
    expect(engine.read(list).props.padding).toEqual({ top: { token: "--spacing-gutter" }, right: { token: "--spacing-gutter" }, bottom: { token: "--spacing-gutter" }, left: { token: "--spacing-gutter" } });
    expect(engine.classify("p-gutter").declarations.map((d) => d.value).join(" ")).not.toContain("40px");
    expect(other.classify("p-gutter").declarations.map((d) => d.value).join(" ")).toContain("--spacing-gutter");
    expect(engine.token("--spacing-gutter")).toBe("24px");
    expect(other.token("--spacing-gutter")).toBe("40px");
    // a padding of 24 is the gutter in one theme and a plain step in the other
    expect(engine.write([], { padding: 24 })).toEqual(["p-6"]);
    expect(other.write([], { padding: 40 })).toEqual(["p-10"]);
    expect(engine.write(list, { background: "#ff0000" })).toEqual(engine.sort(["p-gutter", "bg-[#ff0000]"]));
    expect(other.write(list, { background: "#ff0000" })).toBe(list);
  }, 30_000);
});

describe("what the engine keeps per list and per class", () => {
  it("reads an array that now holds another list's classes as that list", () => {
    const a = ["p-4", "bg-brand"];
    const b = ["m-2", "text-sm"];
    const readA = engine.read(a);
    const readB = engine.read(b);
    // the same texts in a new array share what was read, and each array keeps its own
    expect(engine.read([...a])).toBe(readA);
    a.splice(0, 2, "m-2", "text-sm");
    expect(engine.read(a)).toBe(readB);
    expect(engine.read(a).props.padding).toBeUndefined();
    expect(engine.read(b).props.margin).toEqual({ top: 8, right: 8, bottom: 8, left: 8 });
  });

  it("reads every list right when far more lists pass than it keeps", () => {
    const sides = ["pt", "pr", "pb", "pl"] as const;
    const names = { pt: "top", pr: "right", pb: "bottom", pl: "left" } as const;
    for (let n = 0; n < 6000; n++) {
      const side = sides[n % 4];
      const list = [`${side}-${n % 97}`, `z-${n % 50}`, n % 3 ? "flex" : "grid"];
      const props = engine.read(list).props;
      expect(props.padding).toEqual({ [names[side]]: (n % 97) * 4 });
      expect(props.zIndex).toBe(n % 50);
      expect(props.display).toBe(n % 3 ? "flex" : "grid");
    }
  });

  it("keeps each list's slots to itself when writes of several lists take turns", () => {
    const a = ["p-2", "m-1", "hover:bg-red-500"];
    const b = ["px-3", "rounded", "@3xl:gap-2"];
    expect(engine.write(a, { margin: 8 })).toEqual(engine.sort(["p-2", "m-2", "hover:bg-red-500"]));
    expect(engine.write(b, { padding: { top: 4 } })).toEqual(engine.sort(["px-3", "pt-1", "rounded", "@3xl:gap-2"]));
    expect(engine.write(a, { padding: { left: 4 } }, { variant: "hover" })).toEqual(engine.sort([...a, "hover:pl-1"]));
    expect(engine.write(b, { gap: 4 }, { variant: "@3xl" })).toEqual(engine.sort(["px-3", "rounded", "@3xl:gap-1"]));
    expect(engine.write(a, { margin: 8 })).toEqual(engine.sort(["p-2", "m-2", "hover:bg-red-500"]));
  });

  it("writes the same values under each variant with that variant's prefix", () => {
    expect(engine.write([], { padding: 12 })).toEqual(["p-3"]);
    expect(engine.write([], { padding: 12 }, { variant: "hover" })).toEqual(["hover:p-3"]);
    expect(engine.write([], { padding: 12 }, { variant: "@3xl" })).toEqual(["@3xl:p-3"]);
    expect(engine.write(["p-3"], { padding: { left: 12, right: 12, top: 12, bottom: 4 } })).toEqual(engine.sort(["px-3", "pt-3", "pb-1"]));
  });

  it("keeps what it read frozen, so a caller's change cannot reach a later reading or another list", () => {
    const list = ["p-4", "bg-brand", "hover:text-sm", "gap-2", "gap-x-3", "foo:bar"];
    const r = engine.read(list);
    const changes: [string, () => void][] = [
      ["a property", () => ((r.props as Record<string, unknown>).padding = { top: 1 })],
      ["a side", () => ((r.props.padding as Record<string, unknown>).top = 1)],
      ["a token", () => ((r.props.background as { token: string }).token = "--color-red-500")],
      ["a variant", () => ((r.byVariant as Record<string, unknown>).focus = {})],
      ["a variant's property", () => ((r.byVariant.hover as Record<string, unknown>).fontSize = 3)],
      ["a provenance entry", () => (r.provenance.padding as string[]).push("m-2")],
      ["a grown provenance entry", () => (r.provenance.gap as string[]).push("m-2")],
      ["the passed-through classes", () => (r.passthrough as string[]).push("x")],
      ["the reading", () => ((r as { props: unknown }).props = {})],
      ["the reading's provenance", () => ((r as { provenance: unknown }).provenance = {})],
    ];
    for (const [what, change] of changes) expect(change, what).toThrow(TypeError);
    expect(engine.read([...list])).toEqual(r);
    expect(engine.read([...list]).provenance).toEqual(r.provenance);
    expect(r.props.padding).toEqual({ top: 16, right: 16, bottom: 16, left: 16 });
    expect(engine.read(["p-4", "m-1"]).provenance.padding).toEqual(["p-4"]);
    expect(engine.read(["p-4"]).passthrough).toEqual([]);
    // a changed copy is what callers write back
    expect(engine.write(list, { ...r.props, padding: { ...r.props.padding, left: 8 } })).toEqual(
      // the gap is asked for too, as it was read, so its group is written anew
      engine.sort(["py-4", "pr-4", "pl-2", "bg-brand", "hover:text-sm", "gap-y-2", "gap-x-3", "foo:bar"]),
    );
  });

  it("gives a changed theme, token or mode its own engine and never the old results", async () => {
    const theme = (gutter: string, dark: string) =>
      printTheme({
        tokens: [{ name: "--spacing-gutter", value: gutter }, { name: "--color-brand", value: "#1d4ed8" }],
        modes: [{ attribute: "mode", defaultValue: "", modes: [{ value: "dark", overrides: [{ name: "--color-brand", value: dark }] }] }],
        extraCss: "",
      });
    const list = ["p-gutter", "bg-brand"];
    const first = await classEngineFor(theme("24px", "#93c5fd"));
    const token = await classEngineFor(theme("40px", "#93c5fd"));
    const mode = await classEngineFor(theme("24px", "#000000"));
    expect(new Set([first, token, mode]).size).toBe(3);
    // the same array read by each engine
    expect(first.read(list).props.padding?.top).toEqual({ token: "--spacing-gutter" });
    expect(first.write(list, { padding: 24 })).toBe(list);
    expect(token.write(list, { padding: 24 })).toEqual(token.sort(["p-6", "bg-brand"]));
    // a padding of 40 is the gutter only where the gutter is 40
    expect(token.write(list, { padding: 40 })).toBe(list);
    expect(first.write(list, { padding: 40 })).toEqual(first.sort(["p-10", "bg-brand"]));
    expect(first.token("--spacing-gutter")).toBe("24px");
    expect(token.token("--spacing-gutter")).toBe("40px");
    expect(first.css(list)).toContain("#93c5fd");
    expect(mode.css(list)).toContain("#000000");
    expect(mode.css(list)).not.toContain("#93c5fd");
    expect(await classEngineFor(theme("24px", "#93c5fd"))).toBe(first);
  }, 30_000);

  it("reads each theme's own values when engines of many themes come and go", async () => {
    const gutter = (n: number) => `@theme {\n  --spacing-gutter: ${n}px;\n}`;
    for (let round = 0; round < 2; round++) {
      for (let n = 1; n <= 10; n++) {
        const e = await createClassEngine(gutter(n * 8));
        expect(e.token("--spacing-gutter")).toBe(`${n * 8}px`);
        expect(e.write(["p-gutter"], { padding: n * 8 })).toEqual(["p-gutter"]);
        expect(e.namespace("--spacing")[0]).toEqual({ key: "gutter", value: `${n * 8}px`, isDefault: false });
      }
    }
  }, 60_000);
});


describe("writing what was read with one property changed", () => {
  // Classes that a rewrite of their group would change, beside ones it gives back, under base and a state.
  const POOL = [
    "flex", "grid", "items-center", "justify-between", "gap-2", "gap-x-3", "p-2", "px-3", "py-1", "pt-[1in]", "m-0", "mt-2",
    "mx-auto", "w-full", "h-10", "size-8", "max-w-md", "rounded", "rounded-lg", "rounded-br-none", "border", "border-t-2",
    "border-brand", "bg-brand", "bg-red-500/50", "text-sm", "font-bold", "leading-6", "tracking-wide", "uppercase",
    "shadow-md", "opacity-90", "overflow-hidden", "truncate", "outline-none", "outline-0", "outline-dashed", "grow",
    "relative", "top-0", "left-1/2", "z-10", "hover:bg-red-500", "hover:p-2", "hover:outline-none", "p-[min(1px,2vw)]",
    "@3xl:p-8", "md:hidden", "foo",
  ];
  const EDITS: [string, unknown][] = [
    ["padding", 12], ["padding", { left: 8 }], ["margin", undefined], ["gap", 4], ["rowGap", 8], ["outline", { width: 2, offset: 0 }],
    ["display", "block"], ["background", { token: "brand" }], ["width", 100], ["radius", 6], ["whiteSpace", "normal"],
  ];

  it("gives the same classes whether the values are the very ones read or equal copies of them", () => {
    let seed = 7;
    const next = () => ((seed = (seed * 1664525 + 1013904223) >>> 0) / 2 ** 32);
    for (let n = 0; n < 400; n++) {
      const list = [...new Set(Array.from({ length: 3 + Math.floor(next() * 10) }, () => POOL[Math.floor(next() * POOL.length)]))];
      const variant = next() < 0.25 ? "hover" : "base";
      const r = engine.read(list);
      const read = (variant === "base" ? r.props : r.byVariant[variant]) ?? {};
      const [key, value] = EDITS[Math.floor(next() * EDITS.length)];
      const edit = { ...read, [key]: value };
      // A copy made through JSON holds equal values, none of them the objects read.
      const copy = JSON.parse(JSON.stringify(edit, (_k, v) => (v === undefined ? null : v)));
      for (const k of Object.keys(copy)) if (copy[k] === null) copy[k] = undefined;
      const written = engine.write(list, edit, { variant });
      expect(engine.write([...list], copy, { variant }), `${JSON.stringify(list)} ${variant} ${key}`).toEqual(written);
      // and the same properties again change nothing
      const again = engine.read(written);
      expect(engine.write(written, (variant === "base" ? again.props : again.byVariant[variant]) ?? {}, { variant })).toBe(written);
    }
  });
});
