// Merges of a hand-written design changed both in the open tab and on disk, through the
// real update flow, store and history: both sides' changes stay, conflicts are counted,
// undo gives the local version back, and the tab counts as saved only when it equals the disk.
import { beforeAll, describe, expect, it } from "vitest";
import fc from "fast-check";
import type { Component, DesignDocument, Head, HeadFont, Node, Operation, Theme } from "../model";
import { createStore } from "../store";
import { createHistory } from "../history";
import { checkDocument } from "../check";
import { equalDocuments } from "../equal";
import { readDesign, writeDesign } from "../page";
import { printSource } from "../print";
import { applyUpdate, type FollowedSession } from "./update";

const SOURCE = `const sizes = { sm: 'px-2 text-sm', md: 'px-4 text-base', lg: 'px-6 text-lg' }

export function Button({ label, size = 'md', tone = 'plain' }: { label: string; size?: 'sm' | 'md' | 'lg'; tone?: string }) {
  return <button className={\`rounded \${sizes[size]}\`}>{label}</button>
}

export function Badge() {
  return <span className="rounded-full px-2">Neu</span>
}

export function Hero() {
  return (
    <section className="p-8">
      <h1>Frisches Brot</h1>
      <p>Jeden Morgen gebacken</p>
      <Button label="Jetzt kaufen" />
    </section>
  )
}

export const canvas = {
  pages: [{ name: 'Start', items: [{ render: Hero, x: 0, y: 0, width: 800, height: 600 }, { render: Badge, x: 900, y: 0 }] }],
}
`;

const HEAD: Head = {
  title: "Bäckerei",
  lang: "de",
  fonts: [{ family: "Roboto", weights: [400], italic: false, source: "google" }],
  extra: ['<link rel="icon" href="/icon.png" />'],
};
const THEME: Theme = {
  tokens: [{ name: "--color-brand", value: "#aa5500" }, { name: "--color-ink", value: "#111111" }],
  modes: [{ attribute: "mode", defaultValue: "", modes: [{ value: "dark", overrides: [{ name: "--color-brand", value: "#ffbb66" }] }] }],
  extraCss: ".base { color: red; }",
};

const lora: HeadFont = { family: "Lora", weights: [400, 700], italic: false, source: "google" };
const inter: HeadFont = { family: "Inter", weights: [400], italic: false, source: "google" };

let baseHtml: string;
beforeAll(async () => {
  const read = readDesign(`<!doctype html><html><head><meta name="generator" content="Plovik" /><meta name="plovik-format" content="1" /></head><body><script type="text/tsx" id="plovik-source">\n${SOURCE}</script></body></html>`);
  expect(read.diagnostics).toEqual([]);
  baseHtml = (await writeDesign({ ...read.doc, head: HEAD, theme: THEME })).html;
});

function opened(): FollowedSession {
  const doc = readDesign(baseHtml).doc;
  const store = createStore(doc);
  const history = createHistory(store);
  history.markSaved();
  return { store, history, base: { html: baseHtml, doc, saved: true } };
}

const texts = (d: DesignDocument) => [...d.nodes.values()].filter((n): n is Node & { kind: "text" } => n.kind === "text");
const textId = (d: DesignDocument, value: string) => texts(d).find((t) => t.value === value)!.id;
const retext = (from: string, to: string) => (d: DesignDocument): Operation => ({ op: "patch", id: textId(d, from), set: { value: to } });
const heroRoot = (d: DesignDocument) => d.components.get("Hero")!.rootId!;
const heroButton = (d: DesignDocument) => [...d.nodes.values()].find((n) => n.kind === "instance" && n.of === "Button")!;
const relabel = (label: string) => (d: DesignDocument): Operation => ({
  op: "patch",
  id: heroButton(d).id,
  set: { props: [{ name: "label", value: { kind: "literal", value: label } }] },
});
const addUnderHero = (tag: string, id: string) => (d: DesignDocument): Operation => ({
  op: "insert",
  component: "Hero",
  parentId: heroRoot(d),
  index: 3,
  nodes: [{ id, parentId: null, component: "Hero", kind: "element", tag, className: { classes: [], parts: [] }, attrs: [], childIds: [] } as unknown as Node],
});
const head = (change: (h: Head) => Partial<Head>) => (d: DesignDocument): Operation => ({ op: "head", set: { ...d.head, ...change(d.head) } });
const theme = (change: (t: Theme) => Partial<Theme>) => (d: DesignDocument): Operation => ({ op: "theme", set: { ...d.theme, ...change(d.theme) } });
const darkOverrides = (t: Theme, extra: { name: string; value: string }[]) => [
  { ...t.modes[0], modes: [{ value: "dark", overrides: [...t.modes[0].modes[0].overrides.filter((o) => !extra.some((e) => e.name === o.name)), ...extra] }] },
];
const component = (name: string, change: (c: Component) => Partial<Component>) => (d: DesignDocument): Operation => ({
  op: "component",
  name,
  set: { ...d.components.get(name)!, ...change(d.components.get(name)!) },
});
const sizesMap = (c: Component, option: string, classes: string) =>
  c.variantMaps.map((m) => (m.name === "sizes" ? { ...m, classes: { ...m.classes, [option]: classes } } : m));
const propDefault = (name: string, value: string) =>
  component("Button", (c) => ({ props: c.props.map((p) => (p.name === name ? { ...p, default: value } : p)) }));

type Edit = (d: DesignDocument) => Operation;

interface Case {
  name: string;
  local: Edit[];
  /** Edits of a fresh read of the saved page; the disk file is that written again. */
  disk: Edit[];
  /** Texts of the merged design page that show each side's change. */
  has: string[];
  /** Texts that must be gone from it. */
  lacks?: string[];
  conflicts: number;
}

const cases: Case[] = [
  // What gave way before: entries of one field, the layer that made the merge unsound, options of one map.
  { name: "head fonts added on both sides", local: [head((h) => ({ fonts: [...h.fonts, lora] }))], disk: [head((h) => ({ fonts: [...h.fonts, inter] }))], has: ["family=Lora", "family=Inter", "family=Roboto"], conflicts: 0 },
  {
    name: "one head font changed on both sides",
    local: [head((h) => ({ fonts: [{ ...h.fonts[0], weights: [400, 500] }] }))],
    disk: [head((h) => ({ fonts: [{ ...h.fonts[0], weights: [400, 900] }] }))],
    has: ["Roboto:wght@400;900"],
    lacks: ["400;500"],
    conflicts: 1,
  },
  {
    name: "dark-mode overrides of different tokens",
    local: [theme((t) => ({ modes: darkOverrides(t, [{ name: "--color-ink", value: "#eeeeee" }]) }))],
    disk: [theme((t) => ({ modes: darkOverrides(t, [{ name: "--color-paper", value: "#000000" }]) }))],
    has: ["--color-ink: #eeeeee", "--color-paper: #000000", "--color-brand: #ffbb66"],
    conflicts: 0,
  },
  {
    name: "the same dark-mode override on both sides",
    local: [theme((t) => ({ modes: darkOverrides(t, [{ name: "--color-brand", value: "#local1" }]) }))],
    disk: [theme((t) => ({ modes: darkOverrides(t, [{ name: "--color-brand", value: "#disk01" }]) }))],
    has: ["--color-brand: #disk01"],
    lacks: ["#local1"],
    conflicts: 1,
  },
  {
    name: "a new mode on each side",
    local: [theme((t) => ({ modes: [{ ...t.modes[0], modes: [...t.modes[0].modes, { value: "sepia", overrides: [{ name: "--color-ink", value: "#442200" }] }] }] }))],
    disk: [theme((t) => ({ modes: [...t.modes, { attribute: "density", defaultValue: "", modes: [{ value: "compact", overrides: [{ name: "--spacing", value: "3px" }] }] }] }))],
    has: ['[data-mode="sepia"]', '[data-density="compact"]', '[data-mode="dark"]'],
    conflicts: 0,
  },
  { name: "extra CSS rules added on both sides", local: [theme((t) => ({ extraCss: `${t.extraCss}\n.local { color: blue; }` }))], disk: [theme((t) => ({ extraCss: `${t.extraCss}\n.disk { color: green; }` }))], has: [".local { color: blue; }", ".disk { color: green; }", ".base { color: red; }"], conflicts: 0 },
  {
    name: "one extra CSS rule changed on both sides",
    local: [theme(() => ({ extraCss: ".base { color: pink; }\n.local {}" }))],
    disk: [theme(() => ({ extraCss: ".base { color: teal; }" }))],
    has: [".base { color: teal; }", ".local {}"],
    lacks: ["pink"],
    conflicts: 1,
  },
  {
    name: "head elements added on both sides",
    local: [head((h) => ({ extra: [...h.extra, '<link rel="preconnect" href="https://local.example" />'] }))],
    disk: [head((h) => ({ extra: [...h.extra, "<style>.disk-head { margin: 0 }</style>"] }))],
    has: ["https://local.example", ".disk-head", "/icon.png"],
    conflicts: 0,
  },
  {
    name: "a layer placed locally inside a component the disk deleted drops only that layer",
    local: [
      (d) => ({ op: "insert", component: "Hero", parentId: heroRoot(d), index: 3, nodes: [{ id: "badge-use", parentId: null, component: "Hero", kind: "instance", of: "Badge", props: [], childIds: [] } as unknown as Node] }),
      relabel("Bestellen"),
    ],
    disk: [(d) => ({ op: "item", pageId: d.pages[0].id, index: 1, set: null }), () => ({ op: "component", name: "Badge", set: null })],
    has: ['label="Bestellen"'],
    lacks: ["<Badge", "function Badge"],
    conflicts: 1,
  },
  {
    name: "different options of one variant map",
    local: [component("Button", (c) => ({ variantMaps: sizesMap(c, "sm", "px-1 text-xs") }))],
    disk: [component("Button", (c) => ({ variantMaps: sizesMap(c, "lg", "px-8 text-xl") }))],
    has: ["sm: 'px-1 text-xs'", "lg: 'px-8 text-xl'", "md: 'px-4 text-base'"],
    conflicts: 0,
  },
  {
    name: "the same variant option on both sides",
    local: [component("Button", (c) => ({ variantMaps: sizesMap(c, "sm", "px-1") }))],
    disk: [component("Button", (c) => ({ variantMaps: sizesMap(c, "sm", "px-3") }))],
    has: ["sm: 'px-3'"],
    lacks: ["sm: 'px-1'"],
    conflicts: 1,
  },
  // What held already.
  { name: "text edits of different layers", local: [retext("Frisches Brot", "Brot vom Ofen")], disk: [retext("Jeden Morgen gebacken", "Täglich ab 6 Uhr")], has: ["Brot vom Ofen", "Täglich ab 6 Uhr"], conflicts: 0 },
  { name: "the same text on both sides", local: [retext("Frisches Brot", "Mein Brot")], disk: [retext("Frisches Brot", "Dein Brot")], has: ["Dein Brot"], lacks: ["Mein Brot"], conflicts: 1 },
  { name: "layers added under one parent", local: [addUnderHero("footer", "mine")], disk: [addUnderHero("aside", "theirs")], has: ["<footer", "<aside"], conflicts: 0 },
  { name: "a rename on disk against a local text edit", local: [retext("Neu", "Neuheit")], disk: [() => ({ op: "rename", from: "Badge", to: "Tag" })], has: ["function Tag", "Neuheit"], lacks: ["function Badge"], conflicts: 0 },
  { name: "a local rename against a text edit on disk", local: [() => ({ op: "rename", from: "Hero", to: "Banner" })], disk: [retext("Frisches Brot", "Brot und Brötchen")], has: ["function Banner", "Brot und Brötchen"], conflicts: 0 },
  { name: "a layer deleted on disk and edited locally", local: [retext("Jeden Morgen gebacken", "Auch sonntags")], disk: [(d) => ({ op: "remove", id: texts(d).find((t) => t.value === "Jeden Morgen gebacken")!.parentId! })], has: ["Frisches Brot"], lacks: ["Auch sonntags", "Jeden Morgen"], conflicts: 1 },
  { name: "a layer deleted locally and edited on disk", local: [(d) => ({ op: "remove", id: texts(d).find((t) => t.value === "Jeden Morgen gebacken")!.parentId! })], disk: [retext("Jeden Morgen gebacken", "Auch sonntags")], has: ["Auch sonntags"], conflicts: 1 },
  { name: "a layer deleted locally and another edited on disk", local: [(d) => ({ op: "remove", id: texts(d).find((t) => t.value === "Jeden Morgen gebacken")!.parentId! })], disk: [retext("Frisches Brot", "Brot am Morgen")], has: ["Brot am Morgen"], lacks: ["Jeden Morgen"], conflicts: 0 },
  { name: "separate tokens", local: [theme((t) => ({ tokens: [...t.tokens, { name: "--color-local", value: "#010101" }] }))], disk: [theme((t) => ({ tokens: [...t.tokens, { name: "--color-disk", value: "#020202" }] }))], has: ["--color-local: #010101", "--color-disk: #020202"], conflicts: 0 },
  { name: "the same token on both sides", local: [theme((t) => ({ tokens: [{ ...t.tokens[0], value: "#0000aa" }, t.tokens[1]] }))], disk: [theme((t) => ({ tokens: [{ ...t.tokens[0], value: "#00aa00" }, t.tokens[1]] }))], has: ["--color-brand: #00aa00"], lacks: ["#0000aa"], conflicts: 1 },
  { name: "defaults of different props", local: [propDefault("size", "lg")], disk: [propDefault("tone", "loud")], has: ["size = 'lg'", "tone = 'loud'"], conflicts: 0 },
  { name: "a relabel against a text edit elsewhere", local: [relabel("Bestellen")], disk: [retext("Neu", "Frisch")], has: ['label="Bestellen"', "Frisch"], conflicts: 0 },
  { name: "a title against a token", local: [head(() => ({ title: "Meine Bäckerei" }))], disk: [theme((t) => ({ tokens: [...t.tokens, { name: "--radius-card", value: "12px" }] }))], has: ["<title>Meine Bäckerei</title>", "--radius-card: 12px"], conflicts: 0 },
  { name: "a frame moved locally against a text edit on disk", local: [(d) => ({ op: "item", pageId: d.pages[0].id, index: 1, set: { ...d.pages[0].items[1], x: 1200 } })], disk: [retext("Neu", "Frisch")], has: ["x: 1200", "Frisch"], conflicts: 0 },
];

async function diskPage(edits: Edit[]): Promise<string> {
  let d = readDesign(baseHtml).doc;
  const s = createStore(d);
  const h = createHistory(s);
  for (const e of edits) h.apply({ label: "Disk edit", origin: "user", ops: [e(s.document())] });
  d = s.document();
  expect(checkDocument(d)).toEqual([]);
  return (await writeDesign(d)).html;
}

function localEdits(s: FollowedSession, edits: Edit[]): void {
  for (const e of edits) s.history.apply({ label: "Local edit", origin: "user", ops: [e(s.store.document())] });
}

describe("merging a design changed on both sides", () => {
  it.each(cases)("$name", async (c) => {
    const s = opened();
    localEdits(s, c.local);
    const mine = s.store.document();
    const disk = await diskPage(c.disk);
    const r = applyUpdate(s, disk);
    expect(r).toMatchObject({ kind: "merged", conflicts: c.conflicts });
    const merged = s.store.document();
    expect(checkDocument(merged)).toEqual([]);
    const page = (await writeDesign(merged)).html;
    for (const t of c.has) expect(page).toContain(t);
    for (const t of c.lacks ?? []) expect(page).not.toContain(t);
    // Saved only when the merged design is what the disk holds.
    expect(s.history.isSaved()).toBe(page === disk);
    if (c.conflicts === 0) expect(s.history.isSaved()).toBe(false);
    s.history.undo();
    expect(equalDocuments(s.store.document(), mine)).toBe(true);
  });

  it("the same change on both sides leaves the tab saved", async () => {
    const s = opened();
    localEdits(s, [retext("Frisches Brot", "Brot!"), head((h) => ({ fonts: [...h.fonts, lora] }))]);
    const r = applyUpdate(s, await diskPage([retext("Frisches Brot", "Brot!"), head((h) => ({ fonts: [...h.fonts, lora] }))]));
    expect(r).toMatchObject({ kind: "merged", conflicts: 0 });
    expect(s.history.isSaved()).toBe(true);
  });

  it("random local and disk edits of separate entries always keep both", async () => {
    const names = ["a", "b", "c", "d", "e", "f"];
    // Each entry goes to one side only: local, disk or neither.
    const side = fc.constantFrom<"local" | "disk" | "none">("local", "disk", "none");
    const plan = fc.record({ fonts: fc.array(side, { minLength: 6, maxLength: 6 }), tokens: fc.array(side, { minLength: 6, maxLength: 6 }), css: fc.array(side, { minLength: 6, maxLength: 6 }), options: fc.array(side, { minLength: 3, maxLength: 3 }) });
    await fc.assert(
      fc.asyncProperty(plan, async (p) => {
        const edits = (who: "local" | "disk"): Edit[] => [
          head((h) => ({ fonts: [...h.fonts, ...names.filter((_, i) => p.fonts[i] === who).map((n) => ({ ...inter, family: `Family ${n}` }))] })),
          theme((t) => ({
            tokens: [...t.tokens, ...names.filter((_, i) => p.tokens[i] === who).map((n) => ({ name: `--color-${n}`, value: `#${who === "local" ? "111" : "222"}` }))],
            modes: darkOverrides(t, names.filter((_, i) => p.tokens[i] === who).map((n) => ({ name: `--color-${n}`, value: "#333" }))),
            extraCss: [t.extraCss, ...names.filter((_, i) => p.css[i] === who).map((n) => `.rule-${n} { color: red; }`)].join("\n"),
          })),
          component("Button", (c) => ({
            variantMaps: c.variantMaps.map((m) => ({ ...m, classes: Object.fromEntries(Object.entries(m.classes).map(([k, v], i) => [k, p.options[i] === who ? `${v} ${who}-${k}` : v])) })),
          })),
        ];
        const s = opened();
        localEdits(s, edits("local"));
        const r = applyUpdate(s, await diskPage(edits("disk")));
        expect(r).toMatchObject({ conflicts: 0 });
        const doc = s.store.document();
        const source = printSource(doc);
        names.forEach((n, i) => {
          expect(doc.head.fonts.some((f) => f.family === `Family ${n}`)).toBe(p.fonts[i] !== "none");
          expect(doc.theme.tokens.some((t) => t.name === `--color-${n}`)).toBe(p.tokens[i] !== "none");
          expect(doc.theme.modes[0].modes[0].overrides.some((t) => t.name === `--color-${n}`)).toBe(p.tokens[i] !== "none");
          expect(doc.theme.extraCss.includes(`.rule-${n}`)).toBe(p.css[i] !== "none");
        });
        ["sm", "md", "lg"].forEach((k, i) => {
          if (p.options[i] !== "none") expect(source).toContain(`${p.options[i]}-${k}`);
        });
      }),
      { numRuns: 40, seed: 1812 },
    );
  });
});
