// Reading a design of many screens: the reader sorts comments and drops a locked component's
// nodes in one pass each, so on a large design every comment must still land with its own
// statement and a locked component must drop only what it read itself. (How the read time
// grows with the design is measured by bench/open-scale.)
import { describe, expect, it } from "vitest";
import { emptyDocument } from "../model";
import { pageText } from "../page/write";
import { printSource } from "../print/printer";
import { readDesign } from "../page";

/** One screen of 1 + 3 × `rows` + 4 layers, with a comment above it and one inside. */
function screen(n: number, rows: number): string {
  const items = Array.from({ length: rows }, (_, i) => `        <li className="flex gap-2 py-1"><Badge label="B${i}" />Row ${i} of screen ${n}</li>`);
  return `// Screen ${n}, as the team reviewed it.
export function Screen${n}() {
  return (
    <section className="flex flex-col gap-4 p-6">
      {/* The list of screen ${n} */}
      <h2 className="text-xl font-semibold">Screen ${n}</h2>
      <ul className="divide-y">
${items.join("\n")}
      </ul>
    </section>
  )
}`;
}

/** A component the reader keeps as written (its class name is glued together), with a comment of its own. */
function locked(n: number): string {
  return `// Locked ${n} keeps its code.
export function Locked${n}({ gap }: { gap?: string }) {
  return <div className={\`p-\${gap}\`}>{/* Inside locked ${n} */}<p>Locked ${n}</p></div>
}`;
}

function design(screens: number, lockedEvery: number): string {
  const parts = [`export function Badge({ label }: { label: string }) {\n  return <span className="rounded px-1 text-xs">{label}</span>\n}`];
  const items: string[] = [];
  for (let n = 0; n < screens; n++) {
    parts.push(screen(n, 30));
    items.push(`{ render: Screen${n}, x: ${n * 1300}, y: 0 }`);
    if (n % lockedEvery === 0) parts.push(locked(n));
  }
  parts.push(`// The end of the screens.\nexport const canvas = { pages: [{ name: 'Web', items: [${items.join(", ")}] }] }`);
  return pageText(emptyDocument(), parts.join("\n\n") + "\n", { fontLine: "", runtime: "" });
}

describe("reading large designs", () => {
  const screens = 320;
  const { doc, diagnostics } = readDesign(design(screens, 40));

  it("refuses only the locked components' code, and drops no comment", () => {
    expect(diagnostics.filter((d) => d.severity === "error").map((d) => d.code)).toEqual(Array(screens / 40).fill("subset/class-expression"));
    expect(diagnostics.filter((d) => d.code === "subset/comment")).toEqual([]);
  });

  it("reads every layer of every screen, and none of a locked component", () => {
    // 1 section, 1 heading, 1 list, and per row a row, its badge and the badge's text.
    expect(doc.nodes.size).toBeGreaterThan(screens * 94);
    const texts = new Set<string>();
    for (const node of doc.nodes.values()) if (node.kind === "text") texts.add(node.value);
    for (let n = 0; n < screens; n++) expect(texts.has(`Screen ${n}`)).toBe(true);
    for (const text of texts) expect(text).not.toMatch(/^Locked /);
  });

  it("keeps each comment once, with its own statement, in source order", () => {
    const printed = printSource(doc);
    const wanted: string[] = [];
    for (let n = 0; n < screens; n++) {
      wanted.push(`Screen ${n}, as the team reviewed it.`, `export function Screen${n}()`, `The list of screen ${n}`, `Row 0 of screen ${n}`);
      if (n % 40 === 0) wanted.push(`Locked ${n} keeps its code.`, `export function Locked${n}(`, "className={`p-${gap}`}", `Inside locked ${n}`);
    }
    wanted.push("The end of the screens.", "export const canvas");
    let at = 0;
    for (const piece of wanted) {
      const found = printed.indexOf(piece, at);
      expect(found, `“${piece}” after offset ${at}`).toBeGreaterThanOrEqual(at);
      at = found + piece.length;
    }
    for (const once of ["Screen 17, as the team reviewed it.", "The list of screen 300 ", "Locked 280 keeps its code."]) {
      expect(printed.split(once).length - 1, once).toBe(1);
    }
  });
});
