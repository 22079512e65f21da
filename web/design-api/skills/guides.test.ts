// The guides' code must work as written: every execute snippet runs on a fresh design, and every
// TSX block reads without errors. A guide marks its blocks by the fence's tag:
//   ```js                  an execute snippet, run alone on a blank design
//   ```js skip <reason>    a snippet that cannot run here (the reason is written beside it)
//   ```tsx                 TSX on its own: a module with export function components, or one element
//   ```tsx <Name>          a named TSX block of the js snippet just before it (tsx.<Name> in it)
// Other tags (text, css, ts declarations) are shown, not run.

import { readdirSync, readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { readSource } from "../../document/tsx";
import { joinExecuteSource } from "../execute/source";
import { HELPERS } from "../helpers/table";
import { helperSession } from "../helpers/test-session";

const FOLDER = new URL("./guide/", import.meta.url);
const GUIDES = ["code-projects.md", "code.md", "dashboard.md", "design-system.md", "expo-swiftui.md", "landing-page.md", "mobile-app.md", "slides.md", "web-app.md"];

interface Block {
  file: string;
  line: number;
  tag: string;
  info: string;
  text: string;
}

interface Snippet {
  file: string;
  line: number;
  source: string;
  blocks: Record<string, string>;
  skip: string | null;
}

/** The fenced blocks of a guide, with the line each starts on. */
function fencedBlocks(file: string, text: string): Block[] {
  const out: Block[] = [];
  const lines = text.split("\n");
  for (let i = 0; i < lines.length; i++) {
    const open = /^```(\S*)\s*(.*)$/.exec(lines[i]);
    if (!open) continue;
    const start = i;
    const body: string[] = [];
    for (i++; i < lines.length && !/^```\s*$/.test(lines[i]); i++) body.push(lines[i]);
    if (i >= lines.length) throw new Error(`${file}:${start + 1}: a code block is not closed`);
    out.push({ file, line: start + 1, tag: open[1], info: open[2].trim(), text: body.join("\n") });
  }
  return out;
}

const guides = GUIDES.map((file) => ({ file, text: readFileSync(new URL(file, FOLDER), "utf8") }));
const blocks = guides.flatMap((g) => fencedBlocks(g.file, g.text));

const snippets: Snippet[] = [];
const standaloneTsx: Block[] = [];
for (const block of blocks) {
  if (block.tag === "js") {
    const skip = block.info.startsWith("skip") ? block.info.slice(4).trim() : null;
    if (block.info && skip === null) throw new Error(`${block.file}:${block.line}: a js block's tag is "js" or "js skip <reason>"`);
    snippets.push({ file: block.file, line: block.line, source: block.text, blocks: {}, skip });
  } else if (block.tag === "tsx" && block.info) {
    const owner = snippets[snippets.length - 1];
    if (!owner || owner.file !== block.file) throw new Error(`${block.file}:${block.line}: the named TSX block ${block.info} follows no js snippet`);
    owner.blocks[block.info] = block.text;
  } else if (block.tag === "tsx") standaloneTsx.push(block);
}

describe("the guides", () => {
  it("are all there, each with a title and headings that are distinct within it", () => {
    for (const { file, text } of guides) {
      expect(text.startsWith("# "), file).toBe(true);
      const headings: string[] = [];
      let inCode = false;
      for (const line of text.split("\n")) {
        if (line.startsWith("```")) inCode = !inCode;
        else if (!inCode && /^#{1,6} \S/.test(line)) headings.push(line.replace(/^#+ /, "").trim().toLowerCase());
      }
      expect(headings.length, file).toBeGreaterThan(3);
      expect(headings.filter((h, i) => headings.indexOf(h) !== i), file).toEqual([]);
    }
  });

  it("carry snippets to run, few of them skipped, each skip with its reason", () => {
    expect(snippets.length).toBeGreaterThan(30);
    const skipped = snippets.filter((s) => s.skip !== null);
    for (const s of skipped) expect(s.skip, `${s.file}:${s.line}`).not.toBe("");
    expect(skipped.length).toBeLessThanOrEqual(Math.ceil(snippets.length / 10));
  });

  it("call only helpers that exist in the prose's code spans too", () => {
    const helpers = new Set(HELPERS.map((h) => h.name));
    const unknown: string[] = [];
    for (const { file, text } of guides) {
      const prose = text.replace(/^```[^\n]*\n[\s\S]*?^```\s*$/gm, "");
      for (const span of prose.match(/`[^`\n]+`/g) ?? []) {
        for (const [, name] of span.matchAll(/\b([A-Z][A-Za-z]+)\(/g)) if (!helpers.has(name)) unknown.push(`${file}: ${span}`);
      }
    }
    expect(unknown).toEqual([]);
  });

  it("name only TSX blocks their snippet reads", () => {
    for (const s of snippets) for (const name of Object.keys(s.blocks)) expect(s.source, `${s.file}:${s.line} ${name}`).toMatch(new RegExp(`tsx\\.${name}\\b|tsx\\[["']${name}["']\\]`));
  });
});

describe.each(standaloneTsx.map((b) => [`${b.file}:${b.line}`, b] as const))("the TSX block at %s", (_where, block) => {
  it("reads without errors", async () => {
    if (/^\s*export\s+(function|const)\b/m.test(block.text)) {
      const read = readSource(block.text);
      expect(read.diagnostics.filter((d) => d.severity === "error").map((d) => `${d.line}:${d.column} ${d.message}`)).toEqual([]);
      expect(read.components.size).toBeGreaterThan(0);
    } else {
      // One element, read as a screen's root the way the helpers read agents' TSX (with <Icon>).
      const s = helperSession();
      const result = await s.run(joinExecuteSource('AddScreen("TsxCheck", tsx.Block).id', { Block: block.text }));
      expect(typeof result.value).toBe("string");
    }
  });
});

describe.each(snippets.map((s) => [`${s.file}:${s.line}`, s] as const))("the snippet at %s", (_where, snippet) => {
  it.skipIf(snippet.skip !== null)("runs on a blank design without an error", async () => {
    const s = helperSession();
    const result = await s.run(joinExecuteSource(snippet.source, snippet.blocks));
    // A lint finding of these kinds would teach a look the canvas does not show: a token the snippet
    // never set, window-sized units or variants, a drawn status bar or the band kept for one.
    expect(result.warnings.filter((w) => /\bfailed\b|did not read|lint\/(unknown-token|status-bar|top-band|viewport-variant|screen-unit|fixed)\b/.test(w))).toEqual([]);
  });
});
