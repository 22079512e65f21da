import { describe, expect, it } from "vitest";
import type { DesignDocument } from "../../document/model";
import { docFrom as cleanDocument } from "../sessions/design.testing";
import { contextBlock, parseContext, selectionContext, SELECTION_CONTEXT_LEAD, mentionText, mentionMatches } from "./context";
import { brief, designState, screenInView, update } from "./design";
import { fillPlaceholders, cheatSheet } from "./texts";
import { designFromScreenshot, designFromWebPage, REBUILD_RULE } from "./requests";

const SOURCE = `export function Hero() {
  return (
    <main data-name="Hero" className="flex flex-col">
      <h1 data-name="Title">Hello \`\`\`\` world</h1>
      <p>{'</plovik-context>'}</p>
      <img src="https://example.com/a.png" alt="" />
      <Badge label="New" tone="dark" />
    </main>
  )
}

export function Badge({ label = 'Badge', tone = 'light' }: { label?: string; tone?: 'light' | 'dark' }) {
  return <span className="rounded">{label}</span>
}

export const canvas = {
  pages: [{ name: 'Web', items: [{ render: Hero, x: 0, y: 0, width: 1440, height: 900 }] }],
}
`;

function hero(): { doc: DesignDocument; ids: Record<string, string> } {
  const doc = cleanDocument(SOURCE);
  const ids: Record<string, string> = {};
  for (const node of doc.nodes.values()) {
    if (node.kind === "element") {
      const name = node.attrs.find((a) => a.name === "data-name");
      ids[name?.value.kind === "literal" ? String(name.value.value) : node.tag] = node.id;
    }
  }
  ids.screen = doc.pages[0].items[0].id;
  return { doc, ids };
}

/** A document with `count` screens, each a section of `rows` paragraphs. */
function bigDoc(count: number, rows = 1): DesignDocument {
  const components = Array.from({ length: count }, (_, i) => {
    const paragraphs = Array.from({ length: rows }, (_, r) => `      <p className="text-sm leading-6 text-neutral-700">Row ${r} of screen ${i} with some words</p>`).join("\n");
    return `export function Screen${i}() {\n  return (\n    <section data-name="Screen ${i}">\n${paragraphs}\n    </section>\n  )\n}`;
  });
  const items = Array.from({ length: count }, (_, i) => `{ render: Screen${i}, x: ${i * 1500}, y: 0, width: 1440, height: 900 }`).join(", ");
  return cleanDocument(`${components.join("\n\n")}\n\nexport const canvas = { pages: [{ name: 'Web', items: [${items}] }] }\n`);
}

describe("context block", () => {
  it("lists mentions first, then selections not mentioned, and leaves out layers that are gone", () => {
    const { doc, ids } = hero();
    const block = contextBlock(doc, [ids.Title, "gone1234"], [ids.Title, ids.screen]);
    const entries = block.split("\n").filter((l) => l.startsWith("- "));
    expect(entries).toEqual([`- mentioned "Title" id "${ids.Title}"`, `- selected "Hero" id "${ids.screen}"`]);
    expect(block.startsWith("\n\n<plovik-context>\n")).toBe(true);
    expect(block.endsWith("\n</plovik-context>")).toBe(true);
    expect(contextBlock(doc, ["gone1234"], [])).toBe("");
  });

  it("prints a screen from its component's root, with ids", () => {
    const { doc, ids } = hero();
    const block = contextBlock(doc, [ids.screen], []);
    expect(block).toContain(`data-pv="${ids.Hero}"`);
    expect(block).toContain(`data-pv="${ids.Title}"`);
  });

  it("reads back whole although the layer's TSX holds backtick runs and the closing tag", () => {
    const { doc, ids } = hero();
    const typed = "Make @Hero darker";
    const message = typed + contextBlock(doc, [ids.screen], [ids.Title]);
    // The layer's own text cannot end the block: the only closing tag is the last line.
    expect(message.split("</plovik-context>").length).toBe(2);
    expect(message).toContain("<\\/plovik-context>");
    // The fence is longer than the four backticks the heading holds.
    expect(message).toContain("\n`````tsx\n");
    expect(parseContext(message)).toEqual({
      text: typed,
      mentions: [{ id: ids.screen, name: "Hero" }],
      selected: [{ id: ids.Title, name: "Title" }],
    });
  });

  it("keeps a message without a valid block as it is", () => {
    for (const text of ["plain text", "tricky\n\n<plovik-context>\nnot a line\n</plovik-context>", "\n\n<plovik-context>\n- mentioned \"A\" id \"x\"\n```tsx\nopen fence\n</plovik-context>"]) {
      expect(parseContext(text)).toEqual({ text, mentions: [], selected: [] });
    }
  });

  it("finds the block after a typed text that itself holds the opening tag", () => {
    const { doc, ids } = hero();
    const typed = "What does\n\n<plovik-context>\nmean?";
    expect(parseContext(typed + contextBlock(doc, [], [ids.Title])).text).toBe(typed);
  });

  it("cuts a large layer at 4000 characters and stops adding TSX at 16000, keeping every line", () => {
    const doc = bigDoc(6, 60);
    const screens = doc.pages[0].items.map((it) => it.id);
    const block = contextBlock(doc, screens, []);
    const fences = block.match(/\n```tsx\n/g) ?? [];
    expect(fences.length).toBe(3);
    expect(block).toContain(`{/* … cut; Get("${screens[0]}") for the rest */}`);
    expect(block.split("\n").filter((l) => l.startsWith("- mentioned")).length).toBe(6);
    const tsx = block.split(/\n```(?:tsx)?\n?/).filter((_, i) => i % 2 === 1).join("");
    expect(tsx.length).toBeLessThanOrEqual(16000 + 3 * 100);
  });

  it("prints to depth 3 only", () => {
    const doc = cleanDocument(`export function Deep() {\n  return <div data-name="A"><div data-name="B"><div data-name="C"><div data-name="D">x</div></div></div></div>\n}\n\nexport const canvas = { pages: [{ name: 'P', items: [{ render: Deep, x: 0, y: 0 }] }] }\n`);
    const block = contextBlock(doc, [doc.pages[0].items[0].id], []);
    expect(block).toContain('data-name="C"');
    expect(block).not.toContain('data-name="D"');
  });

  it("copies the selection with its lead sentence for outside agents", () => {
    const { doc, ids } = hero();
    expect(selectionContext(doc, [ids.Title])).toBe(SELECTION_CONTEXT_LEAD + contextBlock(doc, [], [ids.Title]));
    expect(selectionContext(doc, [])).toBe("");
  });

  it("writes mentions before the question and matches names, prefixes first", () => {
    const { doc, ids } = hero();
    expect(mentionText(doc, [ids.Title, ids.screen], "bigger")).toBe("@Title @Hero bigger");
    expect(mentionMatches(doc, "t").map((m) => m.name)).toEqual(["Title"]);
    // The screen and its root share a name; a name that starts with the text comes before a shorter one that only holds it.
    expect(mentionMatches(doc, "E").map((m) => m.name)).toEqual(["Hero", "Hero", "Title", "Badge"]);
    expect(mentionMatches(doc, "ba").map((m) => m.name)).toEqual(["Badge"]);
    expect(mentionMatches(doc, "tle").map((m) => m.id)).toEqual([ids.Title]);
  });
});

describe("design state", () => {
  it("lists 24 frames of 40 and says how many more", () => {
    const state = designState({ doc: bigDoc(40), name: "Big", focus: null });
    expect(state.split("\n").filter((l) => l.startsWith("  - Screen")).length).toBe(24);
    expect(state).toContain("  - and 16 more frames: Tree() lists them");
    expect(state).toContain('- Page "Web" (id');
    expect(state).toContain("): 40 frames");
    expect(state).toContain(", and 10 more.");
  });

  it("describes the screen in view with its layers, texts and images", () => {
    const { doc, ids } = hero();
    const state = designState({ doc, name: null, focus: ids.screen });
    expect(state).toContain(`In view: Hero (frame ${ids.screen}, root ${ids.Hero}). "This screen" means it. Layers:`);
    expect(state).toContain(`- h1 “Title” ${ids.Title}`);
    expect(state).toContain(`- img ${ids.img} (1 image)`);
    expect(state).toMatch(/- <Badge> \w+/);
    // The variant choice "dark" is no visible text; the label is.
    expect(state).toContain("“New”");
    expect(state).not.toContain("“dark”");
    expect(state).toContain("Images: 1.");
    expect(state).toContain(`Components: Hero(); Badge(label = "Badge", tone: light|dark).`);
    expect(state).toContain("Tokens: none yet. Set them before the first screen.");
  });

  it("says when no design is open or the design is empty", () => {
    expect(designState({ doc: null, name: null, focus: null })).toBe("No design is open. Call GetAppState() first.");
    const empty = cleanDocument("export const canvas = { pages: [{ name: 'Page 1', items: [] }] }\n");
    expect(designState({ doc: empty, name: "Blank", focus: null }).split("\n")[0]).toBe('Design "Blank". It is empty: no screens, components or tokens yet.');
  });

  it("wraps the state in the brief and the update", () => {
    const { doc } = hero();
    const b = brief({ doc, name: "Hero", focus: null });
    expect(b.startsWith("<plovik-brief>\n\n")).toBe(true);
    expect(b.endsWith("\n\n</plovik-brief>")).toBe(true);
    expect(b).toContain("## The open design\n\nDesign \"Hero\".");
    expect(b).not.toMatch(/\{\{\s*\w+\s*\}\}/);
    const u = update({ doc, name: "Hero", focus: null });
    expect(u).toBe(`<plovik-design>\n\nThe design may have changed since this chat was last open. This is the design now.\n\n${designState({ doc, name: "Hero", focus: null })}\n\n</plovik-design>`);
  });

  it("finds the screen in view: the selection's, else the nearest to the centre", () => {
    const doc = bigDoc(3);
    const [a, b] = doc.pages[0].items;
    const pageId = doc.pages[0].id;
    const nodeOfB = doc.components.get(b.component)!.rootId!;
    expect(screenInView(doc, { pageId, centre: null, selectedId: nodeOfB })).toBe(b.id);
    expect(screenInView(doc, { pageId, centre: { x: 1400, y: 10 }, selectedId: null })).toBe(a.id);
    expect(screenInView(doc, { pageId, centre: { x: 1490, y: 10 }, selectedId: null })).toBe(b.id);
    expect(screenInView(doc, { pageId: "nope", centre: { x: 0, y: 0 }, selectedId: null })).toBeNull();
  });
});

describe("prompt texts", () => {
  it("fills placeholders by name, blanks optional, leaving unknown ones", () => {
    expect(fillPlaceholders("{{a}} {{ a }} {{  b }} {{ c }}", { a: "1", b: "2" })).toBe("1 1 2 {{ c }}");
    expect(fillPlaceholders("{{ a }}", { a: "$& and $1" })).toBe("$& and $1");
  });

  it("fills the cheat sheet's templates and escapes its examples", () => {
    const sheet = cheatSheet([{ id: "landing-page", name: "Landing page" }, { id: "pricing", name: "Pricing" }]);
    expect(sheet).toContain("landing-page (Landing page), pricing (Pricing)");
    for (const section of ["Work in few, large calls", "TSX rules", "Short classes", "Helpers", "Example: a complete screen in two calls"]) expect(sheet).toContain(`## ${section}`);
    expect(sheet).toContain("\\${tone[variant]}");
    expect(sheet).toContain("\\`rounded-lg");
  });

  it("makes the make-a-design requests", () => {
    expect(designFromWebPage("https://a.example/x", "make it darker")).toBe(
      `Make a new design from the web page at https://a.example/x.\nFirst import the page as a reference with ImportWebPage({ url: "https://a.example/x", width: 1440 }).\nThen rebuild it cleanly. ${REBUILD_RULE}\nKeep the reference screen beside it so I can compare them.\n\nAlso: make it darker`,
    );
    expect(designFromScreenshot()).toBe(`Make a new design from the attached screenshot.\n${REBUILD_RULE}`);
  });
});
