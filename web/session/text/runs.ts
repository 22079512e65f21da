// Rich text as runs: pieces of text that each carry one set of marks. Every operation
// takes runs and gives new, merged runs; ranges are character offsets into the plain
// text, start inclusive and end exclusive.

export interface Marks {
  bold?: boolean;
  italic?: boolean;
  underline?: boolean;
  href?: string;
}

export interface Run {
  text: string;
  marks: Marks;
}

export type MarkName = "bold" | "italic" | "underline";

export const MARK_NAMES: readonly MarkName[] = ["bold", "italic", "underline"];

/** The marks with every unset one left out, so equal marks compare equal field by field. */
export function cleanMarks(marks: Marks): Marks {
  const out: Marks = {};
  if (marks.href !== undefined) out.href = marks.href;
  for (const name of MARK_NAMES) if (marks[name]) out[name] = true;
  return out;
}

export function sameMarks(a: Marks, b: Marks): boolean {
  return a.href === b.href && MARK_NAMES.every((name) => !!a[name] === !!b[name]);
}

export const hasAnyMark = (marks: Marks): boolean => marks.href !== undefined || MARK_NAMES.some((name) => marks[name]);

/** Adjacent runs with equal marks become one; empty runs are dropped. */
export function mergeRuns(runs: readonly Run[]): Run[] {
  const out: Run[] = [];
  for (const run of runs) {
    if (run.text === "") continue;
    const last = out[out.length - 1];
    if (last && sameMarks(last.marks, run.marks)) out[out.length - 1] = { text: last.text + run.text, marks: last.marks };
    else out.push({ text: run.text, marks: cleanMarks(run.marks) });
  }
  return out;
}

export function runsEqual(a: readonly Run[], b: readonly Run[]): boolean {
  const x = mergeRuns(a);
  const y = mergeRuns(b);
  return x.length === y.length && x.every((run, i) => run.text === y[i].text && sameMarks(run.marks, y[i].marks));
}

export const plainText = (runs: readonly Run[]): string => runs.map((r) => r.text).join("");

/** The runs before and after a character offset. */
export function splitRuns(runs: readonly Run[], offset: number): [Run[], Run[]] {
  const before: Run[] = [];
  const after: Run[] = [];
  let at = 0;
  for (const run of runs) {
    const end = at + run.text.length;
    if (end <= offset) before.push(run);
    else if (at >= offset) after.push(run);
    else {
      before.push({ text: run.text.slice(0, offset - at), marks: run.marks });
      after.push({ text: run.text.slice(offset - at), marks: run.marks });
    }
    at = end;
  }
  return [mergeRuns(before), mergeRuns(after)];
}

/** The runs inside a range. */
export function runsInRange(runs: readonly Run[], start: number, end: number): Run[] {
  const [, rest] = splitRuns(runs, start);
  return splitRuns(rest, Math.max(0, end - start))[0];
}

export function replaceRange(runs: readonly Run[], start: number, end: number, insert: readonly Run[]): Run[] {
  const [before] = splitRuns(runs, start);
  const [, after] = splitRuns(runs, end);
  return mergeRuns([...before, ...insert, ...after]);
}

/** Changes the marks of every run in a range. */
export function changeMarks(runs: readonly Run[], start: number, end: number, change: (marks: Marks) => Marks): Run[] {
  const inside = runsInRange(runs, start, end).map((run) => ({ text: run.text, marks: cleanMarks(change(run.marks)) }));
  return replaceRange(runs, start, end, inside);
}

/** Whether a mark is set on every character of a non-empty range. */
export function markOnRange(runs: readonly Run[], start: number, end: number, mark: MarkName): boolean {
  const inside = runsInRange(runs, start, end);
  return inside.length > 0 && inside.every((run) => !!run.marks[mark]);
}

/** Sets the mark on the whole range when it is not set on all of it, otherwise removes it. */
export function toggleMark(runs: readonly Run[], start: number, end: number, mark: MarkName): Run[] {
  if (start >= end) return mergeRuns(runs);
  const on = !markOnRange(runs, start, end, mark);
  return changeMarks(runs, start, end, (marks) => ({ ...marks, [mark]: on }));
}

/** Links the range to an address; null removes the link. */
export function setLink(runs: readonly Run[], start: number, end: number, href: string | null): Run[] {
  return changeMarks(runs, start, end, (marks) => {
    const { href: _old, ...rest } = marks;
    return href === null ? rest : { ...rest, href };
  });
}

/** The one address every character of the range links to, or null. */
export function commonLink(runs: readonly Run[], start: number, end: number): string | null {
  const inside = runsInRange(runs, start, end);
  const first = inside[0]?.marks.href;
  return first !== undefined && inside.every((run) => run.marks.href === first) ? first : null;
}

/** The full extent of the adjacent runs with the same address as the link at an offset, or null. */
export function linkRangeAt(runs: readonly Run[], offset: number): { start: number; end: number } | null {
  const merged = mergeRuns(runs);
  const spans: { start: number; end: number; href?: string }[] = [];
  let at = 0;
  for (const run of merged) {
    spans.push({ start: at, end: at + run.text.length, href: run.marks.href });
    at += run.text.length;
  }
  // Inside a run first; at a boundary the link the caret ends, then the one it starts.
  let hit = spans.findIndex((s) => s.start < offset && offset < s.end);
  if (hit < 0) hit = spans.findIndex((s) => s.href !== undefined && s.end === offset);
  if (hit < 0) hit = spans.findIndex((s) => s.href !== undefined && s.start === offset);
  if (hit < 0 || spans[hit].href === undefined) return null;
  const href = spans[hit].href;
  let first = hit;
  let last = hit;
  while (first > 0 && spans[first - 1].href === href) first--;
  while (last < spans.length - 1 && spans[last + 1].href === href) last++;
  return { start: spans[first].start, end: spans[last].end };
}

export type RunTree =
  | { kind: "text"; text: string }
  | { kind: "a"; href: string; children: RunTree[] }
  | { kind: "strong" | "em" | "u"; children: RunTree[] };

/** Consecutive runs that agree on `key`. */
function groups(runs: readonly Run[], key: (run: Run) => string | boolean | undefined): Run[][] {
  const out: Run[][] = [];
  for (const run of runs) {
    const last = out[out.length - 1];
    if (last && key(last[0]) === key(run)) last.push(run);
    else out.push([run]);
  }
  return out;
}

const LEVELS: { key: (run: Run) => string | boolean | undefined; wrap: (group: Run[], children: RunTree[]) => RunTree[] }[] = [
  { key: (r) => r.marks.href, wrap: (g, c) => (g[0].marks.href === undefined ? c : [{ kind: "a", href: g[0].marks.href, children: c }]) },
  { key: (r) => !!r.marks.bold, wrap: (g, c) => (g[0].marks.bold ? [{ kind: "strong", children: c }] : c) },
  { key: (r) => !!r.marks.italic, wrap: (g, c) => (g[0].marks.italic ? [{ kind: "em", children: c }] : c) },
  { key: (r) => !!r.marks.underline, wrap: (g, c) => (g[0].marks.underline ? [{ kind: "u", children: c }] : c) },
];

function treeAt(runs: readonly Run[], level: number): RunTree[] {
  if (level === LEVELS.length) return runs.map((run) => ({ kind: "text", text: run.text }));
  const { key, wrap } = LEVELS[level];
  return groups(runs, key).flatMap((group) => wrap(group, treeAt(group, level + 1)));
}

/** The nodes that write the runs: grouped by link, then bold, italic and underline, outermost first. */
export function runTree(runs: readonly Run[]): RunTree[] {
  return treeAt(mergeRuns(runs), 0);
}
