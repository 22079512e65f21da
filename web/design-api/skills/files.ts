// The skill documents: the built-in guide to the design API that agents read with ReadSkill and
// read_skill, and that the search indexes section by section. The texts live beside this module as
// Markdown and load as their own chunks on first use, so they never weigh on the editor's start;
// "api.d.ts" is printed from the helper table.

import { ExpectedError } from "../../shell/errors";
import { API_TEXT } from "../execute/declarations";
import { sectionsOf, slugOf, type SkillSection } from "./sections";

/** The entry document, read when no path is given. */
export const SKILL_ENTRY = "SKILL.md";

/** The guides to one kind of work, each under "guide/". */
export const GUIDE_SKILL_PATHS = [
  "guide/code-projects.md",
  "guide/code.md",
  "guide/dashboard.md",
  "guide/design-system.md",
  "guide/expo-swiftui.md",
  "guide/landing-page.md",
  "guide/mobile-app.md",
  "guide/slides.md",
  "guide/web-app.md",
] as const;

/** Every path the map can hold, in the order listings show them. */
export const SKILL_PATHS = [
  "SKILL.md",
  "api.d.ts",
  "assets.md",
  "components.md",
  "execute.md",
  ...GUIDE_SKILL_PATHS,
  "layout.md",
  "tailwind.md",
  "tokens.md",
  "tsx.md",
] as const;

// Vite makes one loader per file; the texts are fetched only when loadSkillFiles runs.
const LOADERS = import.meta.glob<string>("./**/*.md", { query: "?raw", import: "default" });

/** The skill documents by path. Filled by loadSkillFiles; "api.d.ts" is there from the start. */
export const SKILL_FILES: ReadonlyMap<string, string> = new Map<string, string>([["api.d.ts", API_TEXT]]);

let loading: Promise<ReadonlyMap<string, string>> | null = null;
let ready = false;

/** Loads the Markdown documents once; later calls answer the same map. */
export function loadSkillFiles(): Promise<ReadonlyMap<string, string>> {
  loading ??= (async () => {
    const files = SKILL_FILES as Map<string, string>;
    const loaded = new Map<string, string>();
    await Promise.all(SKILL_PATHS.map(async (path) => {
      const load = LOADERS[`./${path}`];
      if (load) loaded.set(path, await load());
    }));
    // Rebuilt in the listed order, whichever chunk arrived first.
    files.clear();
    for (const path of SKILL_PATHS) {
      const text = path === "api.d.ts" ? API_TEXT : loaded.get(path);
      if (text !== undefined) files.set(path, text);
    }
    ready = true;
    return SKILL_FILES;
  })();
  return loading;
}

/** Whether the Markdown documents are in (the search indexes their sections once they are). */
export function skillFilesReady(): boolean {
  return ready;
}

function mustBeReady(): void {
  if (!ready) throw new Error("The skill documents are read before loadSkillFiles finished.");
}

/** The path as the map holds it: "SKILL.md" when none is given, without a leading "./" or "/". */
export function normalSkillPath(path: string | undefined): string {
  const trimmed = (path ?? "").trim().replace(/^(?:\.\/|\/)+/, "");
  return trimmed === "" ? SKILL_ENTRY : trimmed;
}

/** One whole skill document. */
export function readSkillFile(path?: string): { path: string; text: string } {
  mustBeReady();
  const name = normalSkillPath(path);
  const text = SKILL_FILES.get(name);
  if (text === undefined) throw new ExpectedError(`Unknown skill file "${name}". Available: ${[...SKILL_FILES.keys()].join(", ")}`);
  return { path: name, text };
}

let sections: SkillSection[] | null = null;
const byFile = new Map<string, SkillSection[]>();

/** The sections of every Markdown skill document, made once the documents are in. */
export function skillSections(): readonly SkillSection[] {
  mustBeReady();
  if (!sections) {
    sections = [];
    for (const [path, text] of SKILL_FILES) {
      const own = path.endsWith(".md") ? sectionsOf(path, text) : [];
      byFile.set(path, own);
      sections.push(...own);
    }
  }
  return sections;
}

/** The sections of one skill document, in order; none for a file that is not Markdown. */
export function sectionsOfFile(path: string): readonly SkillSection[] {
  skillSections();
  return byFile.get(path) ?? [];
}

/** What ReadSkill answers: a whole document, or with "path#section" one section of it. */
export function readSkill(reference?: string): string {
  const at = reference === undefined ? -1 : reference.indexOf("#");
  if (at < 0) return readSkillFile(reference).text;
  const { path } = readSkillFile(reference!.slice(0, at));
  const key = reference!.slice(at + 1).trim();
  const sections = sectionsOfFile(path);
  if (sections.length === 0) throw new ExpectedError(`${path} has no sections; read it whole with ReadSkill("${path}")`);
  const text = key ? skillSectionText(path, key) : undefined;
  if (text === undefined) throw new ExpectedError(`Unknown section "${key}" in ${path}. Sections: ${sections.map((s) => s.slug).join(", ")}`);
  return text;
}

/** The text of the section of a file whose slug is the key (in lower case), or whose heading's slug is. */
export function skillSectionText(path: string, key: string): string | undefined {
  const sections = sectionsOfFile(path);
  const lower = key.toLowerCase();
  const bySlug = sections.find((s) => s.slug === lower);
  if (bySlug) return bySlug.text;
  const slug = slugOf(key);
  return slug ? sections.find((s) => s.headingSlug === slug)?.text : undefined;
}
