// Comment groups between statements, and the cleaned text of a comment.
import type * as t from "@babel/types";

export type BabelComment = t.Comment;

/** The comment's text without its markers, cleaned for use as a doc comment. */
export function cleanComment(c: BabelComment): string {
  let lines: string[];
  if (c.type === "CommentLine") {
    lines = [c.value.startsWith(" ") ? c.value.slice(1) : c.value];
  } else {
    let value = c.value;
    if (value.startsWith("*")) value = value.slice(1);
    lines = value.split(/\r\n|\r|\n/);
    lines[0] = lines[0].trim();
    const rest = lines.slice(1).filter((l) => l.trim() !== "");
    if (rest.length && rest.every((l) => l.trimStart().startsWith("*"))) {
      for (let i = 1; i < lines.length; i++) {
        lines[i] = lines[i].trim() === "" ? "" : lines[i].trimStart().slice(1).replace(/^ /, "");
      }
    }
    return unescapeCommentEnd(tidyLines(lines));
  }
  return tidyLines(lines);
}

// Comment text written inside a block comment: a "*" followed by backslashes and "/" gets one
// more backslash, so the text never ends the comment, and reading takes exactly one away again.
export function escapeCommentEnd(text: string): string {
  return text.replace(/\*(\\*)\//g, (_m, slashes: string) => `*${slashes}\\/`);
}

export function unescapeCommentEnd(text: string): string {
  return text.replace(/\*\\(\\*)\//g, (_m, slashes: string) => `*${slashes}/`);
}

/** Trailing blanks cut, common indentation removed, empty first and last lines dropped. */
export function tidyLines(input: string[]): string {
  const lines = input.map((l) => l.replace(/\s+$/, ""));
  const indents = lines.filter((l) => l.length).map((l) => /^[ \t]*/.exec(l)![0].length);
  const common = indents.length ? Math.min(...indents) : 0;
  const out = lines.map((l) => l.slice(Math.min(common, l.length)));
  while (out.length && out[0] === "") out.shift();
  while (out.length && out[out.length - 1] === "") out.pop();
  return out.join("\n");
}

export function groupText(group: BabelComment[]): string {
  return tidyLines(group.map(cleanComment).join("\n").split("\n"));
}

/** Splits comments into groups wherever a blank line separates two of them. */
export function commentGroups(comments: BabelComment[]): BabelComment[][] {
  const groups: BabelComment[][] = [];
  for (const c of comments) {
    const last = groups[groups.length - 1];
    const prev = last?.[last.length - 1];
    if (prev && c.loc!.start.line <= prev.loc!.end.line + 1) last.push(c);
    else groups.push([c]);
  }
  return groups;
}

/** The leading comments of a node that attach to it: the last group, with no blank line before the node. */
export function attachedGroup(comments: BabelComment[], nodeStartLine: number): { attached: BabelComment[]; others: BabelComment[][] } {
  const groups = commentGroups(comments);
  const last = groups[groups.length - 1];
  if (last && nodeStartLine <= last[last.length - 1].loc!.end.line + 1) {
    return { attached: last, others: groups.slice(0, -1) };
  }
  return { attached: [], others: groups };
}
