import { describe, expect, it } from "vitest";
import { emptyDocument, type DesignDocument } from "../model";
import { readSource } from "../tsx";
import { readDesign, writeDesign } from ".";
import { SHADERS_JS } from "../runtime";
import { usesShaders } from "./write";
import { SHADER_SOURCE } from "./shader-fixture";

const PLAIN_SOURCE = SHADER_SOURCE.replace(/<plovik-shader[^>]*\/>/, "<p>No shader</p>");

function docOf(source: string): DesignDocument {
  const read = readSource(source);
  expect(read.diagnostics).toEqual([]);
  return { ...emptyDocument(), components: read.components, order: read.order, pages: read.pages, nodes: read.nodes };
}

const lineOf = (html: string, id: string) => html.split("\n").find((l) => l.includes(`id="${id}"`));

describe("the shader script of written pages", () => {
  it.each([
    ['<plovik-shader shader="plasma" />', true],
    ["<Plovik-Shader/>", true],
    ["<PLOVIK-SHADER\n  shader='x'>", true],
    ["<plovik-shaders />", false],
    ["a plovik-shader in running text", false],
  ])("finds a shader element in %j: %s", (source, found) => {
    expect(usesShaders(source)).toBe(found);
  });

  it("carries the script on the runtime's line only when the design has a shader layer", async () => {
    const shaded = (await writeDesign(docOf(SHADER_SOURCE))).html;
    const line = lineOf(shaded, "plovik-runtime")!;
    expect(line.startsWith(`  <script type="module" id="plovik-shaders">${SHADERS_JS}</script><script type="module" id="plovik-runtime"`)).toBe(true);
    // The default page imports the library from its pinned address.
    expect(SHADERS_JS).toContain("/@paper-design/shaders@${");
    expect(SHADERS_JS).toContain("paperShaders:`0.0.80`");
    const plain = (await writeDesign(docOf(PLAIN_SOURCE))).html;
    expect(plain).not.toContain("plovik-shaders");
    expect(lineOf(plain, "plovik-runtime")!.startsWith('  <script type="module" id="plovik-runtime"')).toBe(true);
    // The reader ignores the script: the page reads back without diagnostics and keeps its shader.
    const back = readDesign(shaded);
    expect(back.diagnostics).toEqual([]);
    expect([...back.doc.nodes.values()].some((n) => n.kind === "element" && n.tag === "plovik-shader")).toBe(true);
  });

  it("puts the shader pack into a single-file page, escaped, and refuses without it", async () => {
    const doc = docOf(SHADER_SOURCE);
    await expect(writeDesign(doc, { mode: "single-file", vendor: "/* vendor */" })).rejects.toThrow("Single-file export requires the bundled runtime.");
    const { html } = await writeDesign(doc, { mode: "single-file", vendor: "/* vendor */", shaders: "/* pack </script> */" });
    expect(lineOf(html, "plovik-shaders")).toContain('<script type="module" id="plovik-shaders">/* pack <\\/script> */</script><script type="module" id="plovik-runtime"');
    expect(html).not.toContain(SHADERS_JS);
    // A design without shaders needs no pack.
    const plain = await writeDesign(docOf(PLAIN_SOURCE), { mode: "single-file", vendor: "/* vendor */" });
    expect(plain.html).not.toContain("plovik-shaders");
  });
});
