// Design folders in which the user wrote code of their own: saving again and again keeps
// every user file byte for byte, keeps the user's exports, and copies none of it.
import { describe, expect, it } from "vitest";
import type { DesignDocument } from "../model";
import { emptyDocument } from "../model";
import { applyOps } from "../ops";
import { readDesign, writeDesign } from "../page";
import { canonical } from "../page/fixtures";
import { readSource } from "../tsx";
import { readFolderDesign, writeFolderDesign } from ".";
import { memoryFS } from "./memory-fs";

const SOURCE = `const sizes = { sm: 'px-2', lg: 'px-6' }

export function Button({ label, size = 'sm' }: { label: string; size?: 'sm' | 'lg' }) {
  return <button className={sizes[size]}>{label}</button>
}

// Prices in CHF

export function Card({ title }: { title: string }) {
  return (
    <section>
      <h2>{title}</h2>
      <Button label="Kaufen" />
    </section>
  )
}

export function Note() {
  return <p>Hinweis</p>
}

export const canvas = { pages: [{ name: 'P', items: [{ render: Card, x: 0, y: 0, props: { title: 'Brot' } }] }] }
`;

const DIR = "/w/shop";
// Classes out of Tailwind's order, as a person writes them.
const WIDGETS = 'export function Badge() {\n  return <span className="px-2 flex rounded">Neu</span>\n}\n\nexport function Chip() {\n  return <span>Chip</span>\n}\n';
type FS = ReturnType<typeof memoryFS>;

async function folder(): Promise<FS> {
  const r = readSource(SOURCE);
  expect(r.diagnostics).toEqual([]);
  const fs = memoryFS();
  await writeFolderDesign(fs, DIR, (await writeDesign({ ...emptyDocument(), ...r })).html);
  return fs;
}

const edit = (fs: FS, file: string, change: (text: string) => string) => fs.files.set(`${DIR}/${file}`, change(fs.files.get(`${DIR}/${file}`) ?? ""));

interface Case {
  name: string;
  /** The user's own files, put into the folder. */
  user: Record<string, string>;
  /** Changes the user makes to the app's files. */
  change?: (fs: FS) => void;
  has?: Record<string, string[]>;
  lacks?: Record<string, string[]>;
  absent?: string[];
}

const cases: Case[] = [
  {
    name: "a user file holding two components, one used by an app file",
    user: { "Widgets.tsx": WIDGETS },
    change: (fs) => edit(fs, "Card.tsx", (t) => `import { Badge } from './Widgets'\n${t.replace('<Button label="Kaufen" />', '<Button label="Kaufen" />\n      <Badge />')}`),
    has: { "Card.tsx": ["import { Badge } from './Widgets'", "<Badge />"] },
    absent: ["Badge.tsx", "Chip.tsx"],
  },
  {
    name: "an export list added to an app file",
    user: {},
    change: (fs) => edit(fs, "Card.tsx", (t) => `${t}\nexport { Card as ProductCard }\n`),
    has: { "Card.tsx": ["export { Card as ProductCard }"], "index.ts": ["ProductCard"] },
  },
  {
    name: "an exported map that a user file imports",
    user: { "Promo.tsx": "import { sizes } from './Button'\n\nexport const promoSize = sizes.lg\n" },
    change: (fs) => edit(fs, "Button.tsx", (t) => t.replace("const sizes", "export const sizes")),
    has: { "Button.tsx": ["export const sizes"] },
    lacks: { "canvas.tsx": ["promoSize"], "Card.tsx": ["promoSize"], "Button.tsx": ["promoSize"] },
  },
  {
    name: "a comment that a longer user comment begins with",
    user: { "Notes.tsx": "// Prices in CHF, incl. VAT\n" },
    has: { "Card.tsx": ["// Prices in CHF\n"] },
  },
  {
    name: "a props type and a map that a user file declares for app components",
    user: { "Shared.tsx": "export type CardProps = { title: string }\n\nexport const sizes = { sm: 'px-2', lg: 'px-6' }\n" },
    change: (fs) => {
      edit(fs, "Card.tsx", (t) => `import { CardProps } from './Shared'\n${t.replace("type CardProps = { title: string }\n\n", "")}`);
      edit(fs, "Button.tsx", (t) => `import { sizes } from './Shared'\n${t.replace("const sizes = { sm: 'px-2', lg: 'px-6' }\n\n", "")}`);
    },
    lacks: { "Card.tsx": ["type CardProps"], "Button.tsx": ["const sizes"] },
    has: { "Card.tsx": ["import { CardProps } from './Shared'"], "Button.tsx": ["import { sizes } from './Shared'"] },
  },
  {
    name: "an app file emptied to a comment",
    user: {},
    change: (fs) => fs.files.set(`${DIR}/Note.tsx`, "// Nothing here yet.\n"),
    has: { "Note.tsx": ["// Nothing here yet."] },
    lacks: { "canvas.tsx": ["Nothing here"], "Card.tsx": ["Nothing here"], "Button.tsx": ["Nothing here"] },
  },
  {
    name: "a key of its own in design.json",
    user: {},
    change: (fs) => edit(fs, "design.json", (t) => JSON.stringify({ ...JSON.parse(t), owner: "Anna" }, null, 2) + "\n"),
    has: { "design.json": ['"owner": "Anna"'] },
  },
];

async function saveTwice(fs: FS): Promise<string[]> {
  const pages: string[] = [];
  for (let round = 0; round < 2; round++) {
    const page = await readFolderDesign(fs, DIR);
    pages.push(page);
    await writeFolderDesign(fs, DIR, page);
  }
  pages.push(await readFolderDesign(fs, DIR));
  return pages;
}

describe("saving a design folder that holds the user's code", () => {
  it.each(cases)("$name", async (c) => {
    const fs = await folder();
    for (const [name, text] of Object.entries(c.user)) fs.files.set(`${DIR}/${name}`, text);
    c.change?.(fs);
    const [first, second, third] = await saveTwice(fs);
    for (const [name, text] of Object.entries(c.user)) expect(fs.files.get(`${DIR}/${name}`)).toBe(text);
    expect(canonical(readDesign(second).doc)).toEqual(canonical(readDesign(first).doc));
    expect(third).toBe(second);
    expect(await writeFolderDesign(fs, DIR, third)).toEqual([]);
    for (const [name, texts] of Object.entries(c.has ?? {})) for (const t of texts) expect(fs.files.get(`${DIR}/${name}`)).toContain(t);
    for (const [name, texts] of Object.entries(c.lacks ?? {})) for (const t of texts) expect(fs.files.get(`${DIR}/${name}`) ?? "").not.toContain(t);
    for (const name of c.absent ?? []) expect(fs.files.has(`${DIR}/${name}`)).toBe(false);
  });

  it("refuses to save a change to a component that a user's file holds, and writes nothing", async () => {
    const fs = await folder();
    fs.files.set(`${DIR}/Widgets.tsx`, WIDGETS);
    const opened = readDesign(await readFolderDesign(fs, DIR)).doc;
    const text = [...opened.nodes.values()].find((n) => n.kind === "text" && n.value === "Neu")!;
    const before = new Map(fs.files);
    const changed = applyOps(opened, [{ op: "patch", id: text.id, set: { value: "Neuheit" } }]).doc;
    await expect(writeFolderDesign(fs, DIR, (await writeDesign(changed)).html)).rejects.toThrow(
      "Badge is written in Widgets.tsx, a file of your own that Plovik does not change, so this change to it cannot be saved. Make it in Widgets.tsx, or move Badge into Badge.tsx.",
    );
    expect(fs.files).toEqual(before);
  });

  it("a component renamed in the editor leaves its old file, and its comment goes along", async () => {
    const fs = await folder();
    const opened = readDesign(await readFolderDesign(fs, DIR)).doc;
    await writeFolderDesign(fs, DIR, (await writeDesign(applyOps(opened, [{ op: "rename", from: "Card", to: "Tile" }]).doc)).html);
    expect(fs.files.has(`${DIR}/Card.tsx`)).toBe(false);
    expect(fs.files.get(`${DIR}/Tile.tsx`)).toMatch(/\/\/ Prices in CHF\n\n[^]*export function Tile\(/);
    const [, again] = await saveTwice(fs);
    expect([...readDesign(again).doc.components.keys()].sort()).toEqual(["Button", "Note", "Tile"]);
  });

  it("a component named like a user's helper file gets a file of another name, and that one alone goes with it", async () => {
    const fs = await folder();
    const helper = "export function formatPrice(n: number) {\n  return n.toFixed(2)\n}\n";
    fs.files.set(`${DIR}/Price.tsx`, helper);
    const opened = readDesign(await readFolderDesign(fs, DIR)).doc;
    const withPrice: DesignDocument = applyOps(opened, [
      { op: "component", name: "Price", set: { name: "Price", props: [], variantMaps: [], rootId: null } },
      { op: "insert", component: "Price", parentId: null, index: 0, nodes: [{ id: "price-root", parentId: null, component: "Price", kind: "element", tag: "span", className: { classes: [], parts: [] }, attrs: [], childIds: [] }] },
    ]).doc;
    await writeFolderDesign(fs, DIR, (await writeDesign(withPrice)).html);
    expect(fs.files.get(`${DIR}/Price.tsx`)).toBe(helper);
    expect(fs.files.get(`${DIR}/Price-1.tsx`)).toContain("export function Price()");
    const [, again] = await saveTwice(fs);
    expect(readDesign(again).doc.components.has("Price")).toBe(true);

    const without = readDesign(again).doc;
    await writeFolderDesign(fs, DIR, (await writeDesign(applyOps(without, [{ op: "component", name: "Price", set: null }]).doc)).html);
    expect(fs.files.has(`${DIR}/Price-1.tsx`)).toBe(false);
    expect(fs.files.get(`${DIR}/Price.tsx`)).toBe(helper);
    expect(fs.files.get(`${DIR}/canvas.tsx`)).not.toContain("formatPrice");
    await saveTwice(fs);
    expect(fs.files.get(`${DIR}/Price.tsx`)).toBe(helper);
  });
});
