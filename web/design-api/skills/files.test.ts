import { beforeAll, describe, expect, it } from "vitest";
import { parse } from "acorn";
import { ancestor, simple } from "acorn-walk";
import { parse as parseTsx } from "@babel/parser";
import { HELPER_ARITIES } from "../execute/declarations";
import { HARMLESS_GLOBALS } from "../execute/names";
import { splitSource } from "../execute/source";
import { API_TEXT } from "../execute/declarations";
import { helperSession } from "../helpers/test-session";
import { HELPERS } from "../helpers/table";
import { searchDesign } from "../search";
import { GUIDE_SKILL_PATHS, loadSkillFiles, readSkill, readSkillFile, SKILL_FILES, SKILL_PATHS, skillSectionText, skillSections } from "./files";

/** Every skill document, the guides among them. */
const WRITTEN = ["SKILL.md", "api.d.ts", "assets.md", "components.md", "execute.md", "layout.md", "tailwind.md", "tokens.md", "tsx.md", ...GUIDE_SKILL_PATHS];

beforeAll(async () => {
  await loadSkillFiles();
});

describe("the skill files", () => {
  it("hold all eighteen documents in the listed order, the helper declarations among them", () => {
    expect([...SKILL_FILES.keys()]).toEqual(SKILL_PATHS);
    expect(new Set(WRITTEN)).toEqual(new Set(SKILL_PATHS));
    expect(SKILL_PATHS).toHaveLength(18);
    expect(GUIDE_SKILL_PATHS.every((p) => SKILL_PATHS.includes(p))).toBe(true);
    expect(SKILL_FILES.get("api.d.ts")).toBe(API_TEXT);
    for (const path of WRITTEN) expect(SKILL_FILES.get(path)!.length, path).toBeGreaterThan(2000);
  });

  it.each([
    [undefined, "SKILL.md"],
    ["", "SKILL.md"],
    ["./execute.md", "execute.md"],
    ["/tsx.md", "tsx.md"],
    ["api.d.ts", "api.d.ts"],
  ])("readSkillFile(%j) reads %s", (path, expected) => {
    expect(readSkillFile(path)).toEqual({ path: expected, text: SKILL_FILES.get(expected) });
  });

  it("names the files it has when a path is unknown", () => {
    expect(() => readSkillFile("styles/brutal.md")).toThrow(`Unknown skill file "styles/brutal.md". Available: ${[...SKILL_FILES.keys()].join(", ")}`);
  });

  it("reads one section by slug or heading, and says which sections there are", () => {
    const section = readSkill("execute.md#add-a-screen");
    expect(section.startsWith("## Add a screen")).toBe(true);
    expect(section).toContain("AddScreen(");
    expect(readSkill("execute.md#Add a screen")).toBe(section);
    expect(readSkill("./execute.md#ADD-A-SCREEN")).toBe(section);
    expect(skillSectionText("execute.md", "add-a-screen")).toBe(section);
    expect(skillSectionText("execute.md", "no-such-thing")).toBeUndefined();
    const slugs = skillSections().filter((s) => s.path === "tsx.md").map((s) => s.slug);
    expect(() => readSkill("tsx.md#nope")).toThrow(`Unknown section "nope" in tsx.md. Sections: ${slugs.join(", ")}`);
    expect(() => readSkill("api.d.ts#Insert")).toThrow('api.d.ts has no sections; read it whole with ReadSkill("api.d.ts")');
    expect(() => readSkill("nothing.md#x")).toThrow('Unknown skill file "nothing.md"');
  });

  it("ReadSkill and read_skill answer through the same files", async () => {
    const s = helperSession();
    expect((await s.run("ReadSkill()")).value).toBe(SKILL_FILES.get("SKILL.md"));
    expect(await s.failure('ReadSkill("tsx.md#first-session")')).toContain('Unknown section "first-session" in tsx.md. Sections: ');
    expect(await s.failure("ReadSkill(5)")).toContain("ReadSkill takes the path of a skill document");
  });

  it("every section id is unique", () => {
    const ids = skillSections().map((s) => s.id);
    expect(new Set(ids).size).toBe(ids.length);
  });
});

describe("skill sections in the search", () => {
  it('"getting started" answers the first session of SKILL.md first, with its text', () => {
    const answer = searchDesign({}, { query: "getting started" });
    expect(answer.hits[0]).toMatchObject({ kind: "skill", id: "SKILL.md#first-session", title: "First session", subtitle: "SKILL.md", actions: ['ReadSkill("SKILL.md#first-session")'] });
    expect(answer.hits[0]!.text).toBe(skillSectionText("SKILL.md", "first-session")!.slice(0, 2400));
    expect(answer.hits[0]!.text!.startsWith("## First session")).toBe(true);
  });

  it.each(["add a screen", "new screen", "make a screen"])('"%s" finds the add-screen section of execute.md first', (query) => {
    const answer = searchDesign({}, { query });
    expect(answer.hits[0]).toMatchObject({ kind: "skill", id: "execute.md#add-a-screen", path: expect.stringContaining("Add a screen") });
  });

  it("a section is found by the words of its prose and its code, and compact hits carry no text", () => {
    expect(searchDesign({}, { query: "variant map", kinds: ["skill"] }).hits.some((h) => h.subtitle === "tsx.md")).toBe(true);
    expect(searchDesign({}, { query: "AllowLargeChange", kinds: ["skill"] }).total).toBeGreaterThan(0);
    expect(searchDesign({}, { query: "getting started", compact: true }).hits[0]).toEqual({ kind: "skill", id: "SKILL.md#first-session", title: "First session" });
  });

  it("a later page carries no inlined text, and a close second keeps it out", () => {
    const later = searchDesign({}, { query: "getting started", limit: 1, cursor: "c1" });
    expect(later.hits.every((h) => h.text === undefined)).toBe(true);
    const broad = searchDesign({}, { query: "screen", kinds: ["skill"] });
    const [a, b] = broad.hits;
    if (b && a!.score! < 1.25 * b.score!) expect(a!.text).toBeUndefined();
  });
});

/** The fenced blocks of a Markdown text with their language. */
function fencedBlocks(text: string): Array<{ lang: string; code: string; line: number }> {
  const out: Array<{ lang: string; code: string; line: number }> = [];
  const lines = text.split("\n");
  for (let i = 0; i < lines.length; i++) {
    const open = /^```(\w*)/.exec(lines[i]!);
    if (!open) continue;
    const start = i;
    const body: string[] = [];
    for (i++; i < lines.length && !lines[i]!.startsWith("```"); i++) body.push(lines[i]!);
    out.push({ lang: open[1]!, code: body.join("\n"), line: start + 1 });
  }
  return out;
}

describe("the documents teach only helpers that exist", () => {
  const docs = () => WRITTEN.filter((p) => p.endsWith(".md")).map((p) => [p, SKILL_FILES.get(p)!] as const);

  it("every call in a snippet block names a helper (or a harmless global) with an argument count it takes", () => {
    const problems: string[] = [];
    let calls = 0;
    for (const [path, text] of docs()) {
      for (const block of fencedBlocks(text)) {
        if (block.lang !== "js") continue;
        const where = `${path} line ${block.line}`;
        let program;
        try {
          program = parse(splitSource(block.code).code, { ecmaVersion: "latest", sourceType: "script", allowReturnOutsideFunction: true, allowAwaitOutsideFunction: true });
        } catch (error) {
          problems.push(`${where}: does not parse: ${(error as Error).message}`);
          continue;
        }
        const declared = new Set<string>();
        simple(program, { FunctionDeclaration(n) { if (n.id) declared.add(n.id.name); } });
        simple(program, {
          CallExpression(n) {
            if (n.callee.type !== "Identifier") return;
            const name = n.callee.name;
            if (declared.has(name) || HARMLESS_GLOBALS.has(name)) return;
            calls++;
            const arity = HELPER_ARITIES.get(name);
            if (!arity) return void problems.push(`${where}: ${name} is not a helper`);
            if (n.arguments.some((a) => a.type === "SpreadElement")) return;
            const count = n.arguments.length;
            if (count < arity.min || count > arity.max) problems.push(`${where}: ${name} given ${count} argument(s), takes ${arity.min} to ${arity.max}`);
          },
        });
      }
    }
    expect(problems).toEqual([]);
    expect(calls).toBeGreaterThan(100);
  });

  it("every helper that answers a promise is awaited in the snippet blocks", () => {
    const promised = new Set(HELPERS.filter((h) => h.forms.every((f) => /\): Promise<[^]*>$/.test(f))).map((h) => h.name));
    expect(promised.has("Lint") && promised.has("InsertIcon") && !promised.has("Export") && !promised.has("Insert")).toBe(true);
    const problems: string[] = [];
    for (const [path, text] of docs()) {
      for (const block of fencedBlocks(text)) {
        if (block.lang !== "js") continue;
        const program = parse(splitSource(block.code).code, { ecmaVersion: "latest", sourceType: "script", allowReturnOutsideFunction: true, allowAwaitOutsideFunction: true });
        ancestor(program, {
          CallExpression(n, _state, above) {
            if (n.callee.type !== "Identifier" || !promised.has(n.callee.name)) return;
            const parent = above[above.length - 2];
            const handled = parent?.type === "AwaitExpression" || (parent?.type === "MemberExpression" && parent.object === n) || parent?.type === "ReturnStatement";
            if (!handled) problems.push(`${path} line ${block.line}: ${n.callee.name}(…) is not awaited`);
          },
        });
      }
    }
    expect(problems).toEqual([]);
  });

  it("every TSX block parses", () => {
    const problems: string[] = [];
    for (const [path, text] of docs()) {
      for (const block of fencedBlocks(text)) {
        if (block.lang !== "tsx") continue;
        try {
          parseTsx(block.code, { sourceType: "module", plugins: ["jsx", "typescript"], allowReturnOutsideFunction: true });
        } catch (error) {
          problems.push(`${path} line ${block.line}: ${(error as Error).message}`);
        }
      }
    }
    expect(problems).toEqual([]);
  });

  it("every TSX example reads without errors, the components it uses defined first", async () => {
    const problems: string[] = [];
    const s = helperSession();
    let n = 0;
    for (const [path, text] of docs()) {
      for (const block of fencedBlocks(text)) {
        if (block.lang !== "tsx" || block.code.startsWith("// In the app")) continue;
        const defined = new Set([...block.code.matchAll(/export function (\w+)/g)].map((m) => m[1]!));
        const used = new Set([...block.code.matchAll(/<([A-Z]\w*)/g)].map((m) => m[1]!).filter((name) => name !== "Icon" && !defined.has(name)));
        // A stub takes each attribute the example gives it as a text prop.
        const stubs = [...used].map((name) => {
          const props = new Set<string>();
          for (const tag of block.code.matchAll(new RegExp(`<${name}\\b([^>]*)>`, "g"))) for (const a of tag[1]!.matchAll(/(\w+)=/g)) props.add(a[1]!);
          const members = [...props].map((p) => `${p}?: string;`).join(" ");
          return `type ${name}Props = { children?: ReactNode; ${members} };\nexport function ${name}({ children }: ${name}Props) { return <div>{children}</div>; }`;
        });
        const quote = (code: string) => `\`${code.replace(/[`$\\]/g, (c) => `\\${c}`)}\``;
        const source = [
          ...(stubs.length ? [`Define(${quote(stubs.join("\n"))})`] : []),
          defined.size ? `Define(${quote(block.code)})` : `AddScreen("Example${n++}", tsx.Example)\n//@tsx Example\n${block.code}`,
        ].join("\n");
        try {
          await s.run(source);
        } catch (error) {
          problems.push(`${path} line ${block.line}: ${(error as Error).message.split("\n").slice(0, 3).join(" ")}`);
        }
      }
    }
    expect(problems).toEqual([]);
    expect(n).toBeGreaterThan(10);
  });

  it("every icon name assets.md lists is a Lucide icon", async () => {
    const text = SKILL_FILES.get("assets.md")!;
    const listed = text.slice(text.indexOf("| Use | Names |"), text.indexOf("### In TSX"));
    const names = [...new Set([...listed.matchAll(/`([a-z0-9-]+)`/g)].map((m) => m[1]!))];
    expect(names.length).toBeGreaterThan(40);
    const s = helperSession();
    const icons = names.map((n) => `<Icon name="${n}" />`).join("");
    await s.run(`AddScreen("Icons", tsx.Icons)\n//@tsx Icons\n<div>${icons}</div>`);
  });

  it("every helper of the table has a section in execute.md", () => {
    const headings = skillSections().filter((s) => s.path === "execute.md").map((s) => s.heading);
    const missing = [...HELPER_ARITIES.keys()].filter((name) => !headings.some((h) => new RegExp(`\\b${name}\\b`).test(h)));
    expect(missing).toEqual([]);
  });
});
