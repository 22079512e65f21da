// The skill documents' sections as search documents: the heading as title, the file as subtitle,
// the prose as body and the fenced code as code.

import { skillFilesReady, skillSections } from "../skills/files";
import type { SearchDoc } from "./search-doc";
import { conceptTokens, tokenize } from "./words";

/** Extra phrases of the sections people ask for in their own words. */
export const SKILL_PHRASES: Readonly<Record<string, readonly string[]>> = {
  "SKILL.md#first-session": ["getting started", "get started", "start", "starting", "begin", "first steps", "first step", "first session", "quick start", "quickstart", "where to start", "how do I start"],
  "execute.md#add-a-screen": ["add a screen", "add screen", "new screen", "make a screen"],
};

/** Whether a skill section lists the query as one of its phrases. */
export function listsPhrase(d: SearchDoc, phrase: string): boolean {
  const wanted = phrase.trim().toLowerCase();
  return wanted !== "" && d.kind === "skill" && (SKILL_PHRASES[d.id]?.some((p) => p.toLowerCase() === wanted) ?? false);
}

/** One document per skill section; none until the skill documents are loaded. */
export function skillDocuments(firstOrder: number): SearchDoc[] {
  if (!skillFilesReady()) return [];
  return skillSections().map((s, i) => {
    const phrases = SKILL_PHRASES[s.id] ?? [];
    const tags = [...(s.topLevel ? ["overview"] : []), ...phrases].join(" ");
    return {
      key: `skill:${s.id}`, kind: "skill", id: s.id, title: s.heading, subtitle: s.path, tags, path: s.headingPath,
      body: s.body, code: s.code, order: firstOrder + i,
      concepts: conceptTokens(tokenize(`${s.heading} ${tags} ${s.body}`)).join(" "),
      section: { path: s.path, slug: s.slug, text: s.text },
    };
  });
}

const INLINE_LIMIT = 2400;

/**
 * On the first page, a skill section that clearly leads (at least 1.25 times the second hit's
 * score) comes with its whole text, so the agent need not read it separately.
 */
export function inlineSkillText(hits: Array<{ kind: string; text?: string }>, ranked: ReadonlyArray<{ doc: SearchDoc; score: number }>, offset: number, compact: boolean): void {
  const best = ranked[0];
  if (offset !== 0 || compact || !best || best.doc.kind !== "skill" || !best.doc.section || !hits[0]) return;
  const second = ranked[1];
  if (second && best.score < 1.25 * second.score) return;
  const text = best.doc.section.text;
  hits[0].text = text.length > INLINE_LIMIT ? `${text.slice(0, INLINE_LIMIT - 1)}…` : text;
}
