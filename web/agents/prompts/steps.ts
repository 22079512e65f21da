// The short texts that say what a tool call does (running) or did (done), for the chat's
// tool rows and the canvas banner.

import type { ToolCall } from "../sessions/types";

export type StepToolCall = Pick<ToolCall, "name" | "title" | "status" | "input" | "text"> & { output?: unknown };

/** Names a layer id the design knows, or gives null. */
export type LayerNamer = (id: string) => string | null;

const noNames: LayerNamer = () => null;

const toolIs = (name: string, tool: string) => name === tool || name.endsWith(`__${tool}`);

const EDIT_HELPERS = [
  "Insert", "Replace", "Update", "Delete", "Move", "Copy", "AddScreen", "AddScreens", "AddPage", "Place", "Define", "MakeComponent",
  "InsertIcon", "InsertLogo", "InsertTemplate", "SetTokens", "ImportTokens", "UploadImage",
];
const FIRST_ARGUMENT_TARGETS = ["Update", "Delete", "Move", "Replace", "Insert", "Copy"];
const NAMED_READS: Record<string, string> = {
  GetAppState: "the open designs",
  GetTokens: "the theme",
  GetStyle: "a style",
  ReadSkill: "the design guide",
  ListTemplates: "the templates",
  SearchPhotos: "photos",
  SearchLogos: "logos",
  GetErrors: "recent errors",
  FindEmptySpace: "free space on the canvas",
};

const calls = (code: string, name: string) => new RegExp(`(?<![\\w$.])${name}\\s*\\(`).test(code);

const STRING = String.raw`(?:"((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)'|\x60((?:[^\x60\\$]|\\.)*)\x60)`;
const stringOf = (m: RegExpExecArray, at: number) => m[at] ?? m[at + 1] ?? m[at + 2] ?? "";

const isId = (s: string) => /^[A-Za-z0-9_-]{8}$/.test(s);

function unique(list: string[]): string[] {
  return [...new Set(list)];
}

/** "a", "a and b", or the first two, ", " and " and {n} more". */
function joinTargets(list: string[]): string {
  if (list.length <= 2) return list.join(" and ");
  return `${list[0]}, ${list[1]} and ${list.length - 2} more`;
}

/** Up to three joined with ", " and " and ", more as " and {n} more". */
function joinThings(list: string[]): string {
  if (list.length <= 1) return list.join("");
  if (list.length <= 3) return `${list.slice(0, -1).join(", ")} and ${list[list.length - 1]}`;
  return `${list.slice(0, 3).join(", ")} and ${list.length - 3} more`;
}

function editTargets(code: string, names: LayerNamer): string {
  const named: { at: number; name: string }[] = [];
  const collect = (pattern: RegExp, group: number) => {
    for (const m of code.matchAll(pattern)) named.push({ at: m.index ?? 0, name: stringOf(m as RegExpExecArray, group) });
  };
  collect(new RegExp(String.raw`data-name\s*=\s*\{?\s*${STRING}`, "g"), 1);
  collect(/export\s+function\s+([A-Z][\w$]*)/g, 1);
  collect(new RegExp(String.raw`(?<![\w$.])(?:AddScreen|AddPage)\s*\(\s*${STRING}`, "g"), 1);
  const names1 = unique(named.sort((a, b) => a.at - b.at).map((n) => n.name).filter(Boolean));
  if (names1.length) return joinTargets(names1);
  const found: string[] = [];
  let unknown = 0;
  const firsts = new RegExp(String.raw`(?<![\w$.])(?:${FIRST_ARGUMENT_TARGETS.join("|")})\s*\(\s*${STRING}`, "g");
  const seenIds = new Set<string>();
  for (const m of code.matchAll(firsts)) {
    const value = stringOf(m as RegExpExecArray, 1);
    if (!value) continue;
    if (isId(value)) {
      if (seenIds.has(value)) continue;
      seenIds.add(value);
      const name = names(value);
      if (name) found.push(name);
      else unknown++;
    } else found.push(value);
  }
  const targets = unique(found);
  if (unknown) targets.push(unknown === 1 ? "a layer" : `${unknown} layers`);
  if (targets.length) return joinTargets(targets);
  if (calls(code, "SetTokens") || calls(code, "ImportTokens")) return "the theme";
  return "the design";
}

function readThings(code: string, names: LayerNamer): string[] {
  const things: { at: number; text: string; named?: boolean }[] = [];
  const literal = (value: string) => (isId(value) ? names(value) : value) || null;
  const pattern = new RegExp(String.raw`(?<![\w$.])(Get|Tree|Find|Search)\s*\(\s*(?:${STRING})?`, "g");
  for (const m of code.matchAll(pattern)) {
    const raw = m[2] ?? m[3] ?? m[4];
    const name = raw !== undefined && raw !== "" ? literal(raw) : null;
    const at = m.index ?? 0;
    if (m[1] === "Get") things.push(name ? { at, text: name, named: true } : { at, text: "a layer" });
    else if (m[1] === "Tree") things.push({ at, text: name ? `the layers of ${name}` : "the layers", named: !!name });
    else things.push({ at, text: name ? `layers in ${name}` : "matching layers", named: !!name });
  }
  for (const [helper, text] of Object.entries(NAMED_READS)) {
    const m = new RegExp(`(?<![\\w$.])${helper}\\s*\\(`).exec(code);
    if (m) things.push({ at: m.index, text });
  }
  const ordered = things.sort((a, b) => a.at - b.at);
  const anyNamed = ordered.some((t) => t.named);
  return unique(ordered.filter((t) => !(anyNamed && t.text === "a layer")).map((t) => t.text));
}

function snippetStep(code: string, done: boolean, names: LayerNamer): string {
  const pick = (running: string, finished: string) => (done ? finished : running);
  if (code.trim() === "") return pick("Writing a step", "Ran a step");
  if (calls(code, "ImportWebPage")) return pick("Importing a web page", "Imported a web page");
  if (calls(code, "ImportHTML")) return pick("Importing HTML", "Imported HTML");
  if (calls(code, "ImportSafari")) return pick("Importing the Safari page", "Imported the Safari page");
  if (calls(code, "ImportSimulator")) return pick("Importing a Simulator screen", "Imported a Simulator screen");
  if (EDIT_HELPERS.some((h) => calls(code, h))) {
    const targets = editTargets(code, names);
    return pick(`Editing ${targets}`, `Edited ${targets}`);
  }
  if (calls(code, "Screenshot")) return pick("Taking a screenshot", "Took a screenshot");
  if (calls(code, "Export")) return /(?<![\w$.])Export\s*\([^)]*tsx/.test(code) ? pick("Reading the code", "Read the code") : pick("Exporting", "Exported");
  if (["Lint", "CheckAccessibility", "AuditTokens"].some((h) => calls(code, h))) return pick("Checking for problems", "Checked for problems");
  const things = readThings(code, names);
  if (things.length) return pick(`Looking at ${joinThings(things)}`, `Looked at ${joinThings(things)}`);
  return pick("Running a step", "Ran a step");
}

/** What a finished call's result says it did: its first "Did:" line and how many more, else its last "Looked at" line. */
function resultStep(result: string): string | null {
  const lines = result.split(/\r?\n/);
  const did = lines.findIndex((line) => /^\s*Did:\s*$/.test(line));
  if (did !== -1) {
    const items: string[] = [];
    for (const line of lines.slice(did + 1)) {
      if (!line.startsWith("  ") || line.trim() === "") break;
      items.push(line.trim());
    }
    if (items.length) {
      let more = 0;
      for (const item of items.slice(1)) {
        const counted = /^and (\d+) more\.?$/.exec(item);
        more += counted ? Number(counted[1]) : 1;
      }
      return more ? `${items[0]} and ${more} more` : items[0];
    }
  }
  const looked = lines.map((l) => l.trim()).filter((l) => l.startsWith("Looked at ")).pop();
  return looked ? looked.replace(/\.$/, "") : null;
}

function resultText(call: StepToolCall): string {
  if (call.text) return call.text;
  if (typeof call.output === "string") return call.output;
  return "";
}

function inputField(input: unknown, field: string): unknown {
  return input && typeof input === "object" ? (input as Record<string, unknown>)[field] : undefined;
}

/** The step text of a tool call, running or done. */
export function stepText(call: StepToolCall, names: LayerNamer = noNames): string {
  const done = call.status === "completed" || call.status === "failed";
  const pick = (running: string, finished: string) => (done ? finished : running);
  const name = call.name;
  if (toolIs(name, "execute")) {
    const fromResult = done ? resultStep(resultText(call)) : null;
    if (fromResult) return fromResult;
    const code = inputField(call.input, "input");
    return snippetStep(typeof code === "string" ? code : "", done, names);
  }
  if (toolIs(name, "search")) {
    const query = inputField(call.input, "query");
    const q = typeof query === "string" ? query.trim() : "";
    if (!q) return pick("Searching the design", "Searched the design");
    const kinds = inputField(call.input, "kinds");
    if (Array.isArray(kinds) && kinds.length > 0 && kinds.every((k) => k === "skill")) return pick(`Looking up “${q}” in the guide`, `Looked up “${q}” in the guide`);
    return pick(`Searching for “${q}”`, `Searched for “${q}”`);
  }
  if (toolIs(name, "get_app_state")) return pick("Looking at the open designs", "Looked at the open designs");
  if (toolIs(name, "read_skill")) return pick("Reading the design guide", "Read the design guide");
  if (toolIs(name, "get_style")) return pick("Reading a style", "Read a style");
  return call.title;
}
