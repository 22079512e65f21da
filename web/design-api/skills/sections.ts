// The sections of a Markdown skill document: one per heading (and the text before the first
// heading), each with a slug that ReadSkill("path#slug") and the search use.

import { tokenize } from "../search/words";

export interface SkillSection {
  /** "{file}#{slug}". */
  id: string;
  path: string;
  slug: string;
  /** The slug of the heading alone, before a "-2" made it unique. */
  headingSlug: string;
  /** The heading's text; the document's title for the text before the first heading. */
  heading: string;
  /** 0 for the text before the first heading, else the number of "#". */
  level: number;
  /** The headings of this section and of the sections around it, joined by " > ". */
  headingPath: string;
  /** Whether no section encloses this one. */
  topLevel: boolean;
  body: string;
  code: string;
  /** The heading line, the section's lines and those of every section inside it. */
  text: string;
}

const HEADING = /^(#{1,6}) +(\S.*)$/;
const FENCE = /^```/;

/** A heading as a slug: its search tokens without "#", "$" and ".", joined by "-". */
export function slugOf(heading: string): string {
  return tokenize(heading).map((t) => t.replace(/[#$.]/g, "")).filter(Boolean).join("-");
}

/** Drops a leading front matter block ("---" … "---") and the blank lines after it. */
function withoutFrontMatter(text: string): string {
  if (!/^---\r?\n/.test(text)) return text;
  const lines = text.split(/\r?\n/);
  const end = lines.indexOf("---", 1);
  if (end < 0) return text;
  let next = end + 1;
  while (next < lines.length && lines[next]!.trim() === "") next++;
  return lines.slice(next).join("\n");
}

/** The lines with each run of blank lines cut to one, trimmed. */
function squeeze(lines: string[]): string {
  const out: string[] = [];
  for (const line of lines) if (line.trim() !== "" || (out.length > 0 && out.at(-1)!.trim() !== "")) out.push(line);
  return out.join("\n").trim();
}

interface Raw {
  heading: string;
  level: number;
  headingLine: string | null;
  lines: string[];
  prose: string[];
  code: string[];
}

export function sectionsOf(path: string, source: string): SkillSection[] {
  const lines = withoutFrontMatter(source).split(/\r?\n/);
  const file = path.split("/").pop()!.replace(/\.md$/, "");
  let title: string | null = null;
  const raws: Raw[] = [];
  let current: Raw = { heading: "", level: 0, headingLine: null, lines: [], prose: [], code: [] };
  let fenced = false;
  for (const line of lines) {
    const fence = FENCE.test(line);
    const heading = !fenced && !fence ? HEADING.exec(line) : null;
    if (heading) {
      raws.push(current);
      const text = heading[2]!.trim();
      if (title === null && heading[1] === "#") title = text;
      current = { heading: text, level: heading[1]!.length, headingLine: line, lines: [], prose: [], code: [] };
      continue;
    }
    current.lines.push(line);
    if (fence) {
      // The closing fence ends the block with a blank line.
      if (fenced) current.code.push("");
      fenced = !fenced;
    } else if (fenced) current.code.push(line);
    else current.prose.push(line);
  }
  raws.push(current);
  const docTitle = title ?? file;
  const intro = raws[0]!;
  const kept = intro.lines.join("\n").trim() ? raws : raws.slice(1);
  if (kept[0] === intro) intro.heading = docTitle;

  const taken = new Set<string>();
  const out: SkillSection[] = [];
  const stack: Array<{ level: number; heading: string }> = [];
  kept.forEach((raw, i) => {
    const headingSlug = raw.level === 0 ? "intro" : slugOf(raw.heading);
    let slug = headingSlug || `section-${i + 1}`;
    if (taken.has(slug)) {
      let n = 2;
      while (taken.has(`${slug}-${n}`)) n++;
      slug = `${slug}-${n}`;
    }
    taken.add(slug);
    while (stack.length && stack.at(-1)!.level >= raw.level) stack.pop();
    const topLevel = stack.length === 0;
    // The text before the first heading stands alone: it encloses nothing.
    if (raw.level > 0) stack.push({ level: raw.level, heading: raw.heading });
    const headingPath = raw.level === 0 ? docTitle : stack.map((s) => s.heading).join(" > ");
    const own: string[] = [];
    for (let j = i; j < kept.length; j++) {
      const part = kept[j]!;
      if (j > i && (raw.level === 0 || part.level <= raw.level)) break;
      if (part.headingLine !== null) own.push(part.headingLine);
      own.push(...part.lines);
    }
    out.push({
      id: `${path}#${slug}`,
      path,
      slug,
      headingSlug,
      heading: raw.heading,
      level: raw.level,
      headingPath,
      topLevel,
      body: squeeze(raw.prose),
      code: raw.code.join("\n").trim(),
      text: own.join("\n").trim(),
    });
  });
  return out;
}
