// The execute runtime: checks a snippet, runs it in the sandbox against a private copy of the
// design, and hands back the operations of the whole call with a result for the agent.

import type { DesignDocument, Operation } from "../../document/model";
import { loadSkillFiles } from "../skills/files";
import { lintDocument } from "../../document/lint";
import { parseExpression } from "@babel/parser";
import { parseDesignSource } from "../../document/tsx";
import { helperFunctions } from "../helpers/index";
import type { HostLists } from "../search/host-documents";
import { prepareAssets } from "../helpers/assets";
import { componentName } from "../helpers/shared";
import { MAX_SCREENSHOTS } from "../helpers/screenshot";
import { checkSnippet } from "./check";
import { HISTORY_KEY, HISTORY_SYMBOL, readHistory, REDO_KEY, REDO_SYMBOL, rollBack, writeHistory } from "./checkpoints";
import { guardedFetch, type ResolveHost } from "./download";
import { errorClassOf, ExecuteFailureError, HelperError, isSnippetError, SnippetError } from "./errors";
import { DEFAULT_TIME_LIMIT_MS, runSandboxedSnippet } from "./sandbox";
import { printLine, secondsText, shortenValue, withCommas } from "./shorten";
import { splitSource } from "./source";
import type { Measurer, PictureHost } from "../pictures/types";
import { createRunState, describeNode, warn, type RunState } from "./state";

export interface ExecuteHost {
  kind: "app";
  capabilities: { layout: boolean; screenshot: boolean; export: string[]; browser: boolean; simulator: boolean };
  onFailure?(error: ExecuteFailureError): void;
  onActivity?(line: string): void;
  /** What GetAppState adds about the app. */
  appState?(): Record<string, unknown>;
  /** Whether the design is stored on Plovik. */
  onPlovik?(): boolean;
  /** The fetch helpers use for outside files; the page's own by default. */
  fetch?: typeof fetch;
  /** What draws screens and layers for screenshots, file exports and measuring. */
  pictures?: PictureHost;
  /** What measures layers where nothing draws pictures (the browser's hidden canvas). */
  measurer?: Measurer;
  renderLimitMs?: number;
  /** How long measuring may take (tests give less). */
  boundsLimitMs?: number;
  /** Whether that fetch refuses to connect to private addresses itself (the desktop host's download). */
  fetchChecksAddresses?: boolean;
  /** The person's files and projects that `Search` looks through beside the design. */
  searchLists?(): HostLists;
  [operation: string]: unknown;
}

export interface RunInput {
  source: string;
  doc: DesignDocument;
  pageId: string;
  globals: Record<string | symbol, unknown>;
  timeLimitMs?: number;
  dryRun?: boolean;
  /** Every snippet runs in the sandbox; the flag is kept for callers that pass it. */
  sandbox?: boolean;
  resolveHost?: ResolveHost;
  /** Limits for the sandbox beyond the time limit (tests give smaller ones). */
  cpuMs?: number;
  memoryBytes?: number;
}

export interface RunResult {
  value: unknown;
  prints: string[];
  warnings: string[];
  created: Array<{ name: string; id: string }>;
  activity: string[];
  ops: Operation[];
  label: string;
  images: unknown[];
  exports: unknown[];
  globals: Record<string | symbol, unknown>;
  notes: string[];
  stats: { ms: number; timeLimitMs: number; ops: number; dryRun: boolean };
  saved: string[];
  /** What the call asked to select on the canvas. */
  selection: { ids: string[]; zoom: boolean } | null;
}

/** The helpers that make something, which take `{as: "name"}` last. */
const MAKERS = new Set(["AddScreen", "AddScreens", "Insert", "Replace", "Copy", "Place", "AddPage", "MakeComponent", "Define", "InsertTemplate", "InsertIcon", "InsertLogo", "ImportWebPage", "ImportHTML", "ImportSimulator", "ImportSafari", "ImportFile", "TraceImage", "AddTooltip", "AddState"]);
const FOLDED = ["Changed", "Added", "Moved", "Copied", "Deleted"];
const LARGE_CHANGE = 200;
const KEPT_OUT = new Set([HISTORY_KEY, REDO_KEY]);

/** Wraps a helper: `{as}` names its result, and promises it starts are tracked until they settle. */
function tracked(state: RunState, name: string, helper: (...args: unknown[]) => unknown): (...args: unknown[]) => unknown {
  return (...args: unknown[]) => {
    let as: string | undefined;
    const last = args[args.length - 1];
    if (MAKERS.has(name) && last && typeof last === "object" && !Array.isArray(last) && "as" in last) {
      const { as: given, ...rest } = last as Record<string, unknown>;
      if (typeof given !== "string" || !/^[A-Za-z_$][\w$]*$/.test(given)) throw new HelperError(`${name}: as is a name for the result, such as {as: "hero"}; it must be a JavaScript identifier`);
      as = given;
      args = Object.keys(rest).length ? [...args.slice(0, -1), rest] : args.slice(0, -1);
    }
    const keep = (value: unknown) => {
      if (as) {
        state.globals[as] = value;
        if (!state.saved.includes(as)) state.saved.push(as);
      }
      return value;
    };
    const result = helper(...args);
    if (result && typeof (result as PromiseLike<unknown>).then === "function") {
      const promise = Promise.resolve(result).then(keep);
      const set = state.pending.get(name) ?? new Set();
      state.pending.set(name, set);
      set.add(promise);
      promise.then(
        () => set.delete(promise),
        (error) => {
          set.delete(promise);
          state.failures.push(`${name} failed: ${error instanceof Error ? error.message : String(error)}`);
        },
      );
      return promise;
    }
    return keep(result);
  };
}

async function settlePending(state: RunState, warnStill: boolean): Promise<void> {
  for (const [name, set] of state.pending) {
    if (set.size === 0) continue;
    if (warnStill) warn(state, `${name}(…) was still running when the snippet ended: put await in front of it.`);
    await Promise.allSettled([...set]);
  }
}

function blockErrors(blocks: Map<string, string>): void {
  const lines: string[] = [];
  for (const [name, text] of blocks) {
    if (!text.trim()) {
      lines.push(`tsx.${name} is empty`);
      continue;
    }
    try {
      // A block of components is a module; any other block is one TSX expression, a screen's root.
      if (isModuleBlock(text)) {
        const first = (parseDesignSource(text).errors ?? [])[0] as unknown;
        if (first) throw first;
      } else parseExpression(text, { plugins: ["jsx", "typescript"] });
    } catch (error) {
      const e = error as { message: string; loc?: { line: number; column: number } };
      const loc = e.loc ?? { line: 1, column: 0 };
      lines.push(`tsx.${name}: syntax at ${loc.line}:${loc.column + 1}: ${e.message.replace(/\s*\(\d+:\d+\)$/, "")}`);
    }
  }
  if (lines.length) throw new SnippetError(`The tsx blocks have errors.\n${lines.join("\n")}`);
}

/** Whether the call removes screens or changes too many existing layers; throws the guard's message. */
function largeChangeGuard(state: RunState): void {
  const start = state.start;
  const end = state.doc;
  // A call that changed nothing (its copy is still the design it started from) has nothing to guard.
  if (end === start) return;
  let changed = 0;
  for (const [id, node] of start.nodes) if (end.nodes.get(id) !== node) changed++;
  const endItems = new Set(end.pages.flatMap((p) => p.items.map((i) => i.id)));
  const removed = start.pages.flatMap((p) => p.items).filter((i) => !endItems.has(i.id));
  if (removed.length === 0 && changed <= LARGE_CHANGE) return;
  const parts: string[] = [];
  if (removed.length) {
    const names = removed.slice(0, 4).map((i) => i.name ?? i.component).join(", ");
    parts.push(`deletes ${removed.length} screen(s) (${names}${removed.length > 4 ? ` and ${removed.length - 4} more` : ""})`);
  }
  if (changed > LARGE_CHANGE) parts.push(`changes or removes ${changed} existing layers (the limit is 200)`);
  throw new SnippetError(`This call ${parts.join(" and ")}, so nothing was applied. If that is what you want, pass {force: true} to Delete or Replace, or call AllowLargeChange() in the snippet.`);
}

function foldActivity(state: RunState): string[] {
  const out: string[] = [];
  const entries = state.entries;
  for (let i = 0; i < entries.length; ) {
    const verb = FOLDED.find((v) => entries[i].line.startsWith(`${v} `));
    let j = i + 1;
    if (verb) while (j < entries.length && entries[j].line.startsWith(`${verb} `) && entries[j].scope === entries[i].scope) j++;
    if (verb && j - i >= 3) out.push(`${verb} ${j - i} layers in ${entries[i].scope}`);
    else for (let k = i; k < j; k++) out.push(entries[k].line);
    i = j;
  }
  return out;
}

function changeSummary(state: RunState): string {
  const start = state.start;
  const end = state.doc;
  let added = 0;
  let changed = 0;
  let removed = 0;
  for (const id of end.nodes.keys()) if (!start.nodes.has(id)) added++;
  for (const [id, node] of start.nodes) {
    const now = end.nodes.get(id);
    if (!now) removed++;
    else if (now !== node) changed++;
  }
  const named = (verb: string, what: string, names: string[]) => {
    if (names.length === 0) return null;
    const shown = names.slice(0, 4).join(", ") + (names.length > 4 ? ` and ${names.length - 4} more` : "");
    return `${verb} ${names.length} ${what}${names.length === 1 ? "" : "s"} (${shown})`;
  };
  const items = (doc: DesignDocument) => new Map(doc.pages.flatMap((p) => p.items.map((i) => [i.id, i.name ?? i.component] as const)));
  const [a, b] = [items(start), items(end)];
  const pages = (doc: DesignDocument) => new Map(doc.pages.map((p) => [p.id, p.name] as const));
  const [pa, pb] = [pages(start), pages(end)];
  const layer = (n: number) => `${n} layer${n === 1 ? "" : "s"}`;
  const parts = [
    added ? `adds ${layer(added)}` : null,
    changed ? `changes ${layer(changed)}` : null,
    removed ? `removes ${layer(removed)}` : null,
    named("adds", "screen", [...b].filter(([id]) => !a.has(id)).map(([, n]) => n)),
    named("removes", "screen", [...a].filter(([id]) => !b.has(id)).map(([, n]) => n)),
    named("adds", "page", [...pb].filter(([id]) => !pa.has(id)).map(([, n]) => n)),
    named("removes", "page", [...pa].filter(([id]) => !pb.has(id)).map(([, n]) => n)),
    named("adds", "component", [...end.components.keys()].filter((n) => !start.components.has(n))),
    named("removes", "component", [...start.components.keys()].filter((n) => !end.components.has(n))),
    start.theme !== end.theme ? "changes the tokens" : null,
  ].filter((p): p is string => p !== null);
  return parts.length ? parts.join(", ") : "changes nothing";
}

function listed(items: string[]): string {
  const first = items.slice(0, 3);
  const joined = first.length <= 1 ? first.join("") : `${first.slice(0, -1).join(", ")} and ${first[first.length - 1]}`;
  return items.length > 3 ? `${first.join(", ")} and ${items.length - 3} more` : joined;
}

/** Globals as kept between calls: string keys, without the history copies. */
function snippetGlobals(globals: Record<string | symbol, unknown>): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(globals)) if (!KEPT_OUT.has(k)) out[k] = v;
  return out;
}

export function createExecuteRuntime(host: ExecuteHost) {
  async function run(input: RunInput): Promise<RunResult> {
    const { doc, pageId } = input;
    if (!doc.pages.some((p) => p.id === pageId)) throw new SnippetError(`The design has no page "${pageId}"`);
    const startedAt = performance.now();
    const timeLimitMs = input.timeLimitMs ?? DEFAULT_TIME_LIMIT_MS;
    const globals: Record<string | symbol, unknown> = { ...input.globals };
    for (const s of [HISTORY_SYMBOL, REDO_SYMBOL]) if (s in input.globals) globals[s] = input.globals[s];
    const state = createRunState(doc, pageId, globals as Record<string, unknown>, guardedFetch(host.fetch ?? ((...a) => fetch(...a)), input.resolveHost, host.fetchChecksAddresses === true));
    const kept = readHistory(globals);
    state.history = kept.history;
    state.redo = kept.redo;
    const split = splitSource(input.source);
    state.dryRun = split.dryRun || input.dryRun === true;
    await prepareAssets(state, input.source);
    // ReadSkill and Search read the skill documents, which load as their own chunks.
    await loadSkillFiles();
    const helpers = helperFunctions(state, { capabilities: host.capabilities, appState: host.appState, onPlovik: host.onPlovik?.() === true, pictures: host.pictures, measurer: host.measurer, renderLimitMs: host.renderLimitMs, boundsLimitMs: host.boundsLimitMs, searchLists: host.searchLists });
    const api: Record<string, unknown> = { page: pageId };
    for (const [name, fn] of Object.entries(helpers)) api[name] = tracked(state, name, fn);
    api.console = {
      log: (...v: unknown[]) => void state.prints.push(printLine(v)),
      info: (...v: unknown[]) => void state.prints.push(printLine(v)),
      debug: (...v: unknown[]) => void state.prints.push(printLine(v)),
      warn: (...v: unknown[]) => void state.prints.push(`warning: ${printLine(v)}`),
      error: (...v: unknown[]) => void state.prints.push(`error: ${printLine(v)}`),
    };
    let value: unknown;
    try {
      blockErrors(split.blocks);
      if (!split.code.trim() && split.blocks.size > 0) {
        value = blocksOnly(state, split.blocks, api);
      } else {
        if (split.blocks.size > 0) api.tsx = Object.freeze(Object.fromEntries(split.blocks));
        const inScope = snippetGlobals(globals);
        const parsed = checkSnippet(split.code, { helpers: new Set(Object.keys(api)), globals: new Set(Object.keys(inScope)), blocks: split.blocks.size ? split.blocks : null, components: new Set(input.doc.components.keys()) });
        value = await runSandboxedSnippet(input.source, api, inScope, parsed, { timeLimitMs, cpuMs: input.cpuMs, memoryBytes: input.memoryBytes });
        for (const [k, v] of Object.entries(inScope)) globals[k] = v;
      }
      await settlePending(state, true);
      if (!state.largeChangeAllowed && !state.dryRun) largeChangeGuard(state);
    } catch (error) {
      const errorClass = errorClassOf(error);
      if (errorClass !== "Error" && errorClass !== "SyntaxError" && errorClass !== "SnippetError") host.onFailure?.(new ExecuteFailureError(errorClass));
      const message = error instanceof Error ? error.message : String(error);
      const failure = isSnippetError(error) ? error : new SnippetError(error instanceof Error && error.name !== "Error" ? `${error.name}: ${message}` : message, { cause: error });
      failure.prints = [...state.prints];
      failure.activity = foldActivity(state);
      failure.warnings = [...state.warnings];
      if (!state.checkpoint) throw failure;
      await settlePending(state, false);
      const keptLines = state.entries.slice(0, state.checkpoint.counts.entries).map((e) => e.line);
      const rolledBack = rollBack(state);
      if (!state.largeChangeAllowed && !state.dryRun) largeChangeGuard(state);
      value = { error: failure.message, kept: keptLines, rolledBack };
      state.warnings.unshift(`The snippet failed after Commit(), so only the steps before the last Commit() were kept (${keptLines.join("; ") || "nothing"}); the ${rolledBack.join("; ") || "nothing"} after it were rolled back. The error: ${failure.message}`);
    }
    for (const task of state.deferred) {
      try {
        await task.task();
      } catch (error) {
        warn(state, `${task.helper} failed: ${error instanceof Error ? error.message : String(error)}`);
      }
    }
    if (state.touched.size > 0) {
      try {
        const findings = await lintDocument(state.doc);
        for (const d of findings) {
          if (!d.nodeId || !state.touched.has(d.nodeId)) continue;
          const node = state.doc.nodes.get(d.nodeId);
          warn(state, node ? `${d.code} on ${describeNode(state.doc, node)} [${d.nodeId}]: ${d.message}` : `${d.code}: ${d.message}`);
        }
      } catch (error) {
        warn(state, `The lint checks did not run: ${error instanceof Error ? error.message : String(error)}`);
      }
    }
    for (const f of state.failures) warn(state, f);
    const activity = foldActivity(state);
    const label = state.ops.length === 0 ? "" : activity.length === 1 ? `Agent: ${activity[0]}` : "Agent edit";
    const shortened = shortenValue(value);
    const ms = performance.now() - startedAt;
    if (ms >= 0.8 * timeLimitMs) warn(state, `This call took ${secondsText(ms)} of the ${secondsText(timeLimitMs)} a call may take. Split the work into smaller calls before it times out.`);
    const valueChars = JSON.stringify(shortened)?.length ?? 0;
    if (valueChars >= 160_000) warn(state, `The result is ${withCommas(valueChars)} characters of the 200,000 it may be. Return less, or Print a summary.`);
    if (state.images.length >= MAX_SCREENSHOTS) warn(state, `This call used ${state.images.length} of the ${MAX_SCREENSHOTS} screenshots one call may take.`);
    const notes = [`Ran in ${secondsText(ms)}.`, ...state.notes];
    if (state.ops.length === 0 && state.looked.length > 0) notes.push(`Looked at ${listed(state.looked)}.`);
    const stats = { ms: Math.round(ms), timeLimitMs, ops: state.ops.length, dryRun: state.dryRun };
    if (state.dryRun) {
      return {
        value: shortened, prints: state.prints,
        warnings: [`Dry run: nothing was applied. This call ${changeSummary(state)} (${state.ops.length} ops). The Did lines say what it would do; run it again without DryRun() to apply it.`, ...state.warnings],
        created: [], activity, ops: [], label: "", images: state.images, exports: state.exports, globals: input.globals, notes, stats, saved: [], selection: null,
      };
    }
    writeHistory(state, label);
    const saved = [...state.saved];
    for (const k of Object.keys(globals)) {
      if (KEPT_OUT.has(k) || saved.includes(k)) continue;
      if (!(k in input.globals) || input.globals[k] !== globals[k]) saved.push(k);
    }
    if (saved.length) notes.push(`Saved for later calls: ${saved.join(", ")}.`);
    return { value: shortened, prints: state.prints, warnings: state.warnings, created: state.created, activity, ops: state.ops, label, images: state.images, exports: state.exports, globals, notes, stats, saved, selection: state.selection };
  }
  return { run };
}

const isModuleBlock = (text: string) => /export\s+function/.test(text);

/**
 * A call of only tsx blocks: the blocks of `export function` components are defined first, then
 * every other block is the root of the screen named after it, replaced when the screen's component exists.
 */
function blocksOnly(state: RunState, blocks: Map<string, string>, api: Record<string, unknown>): Record<string, unknown> {
  const value: Record<string, unknown> = {};
  const call = (helper: string, ...args: unknown[]) => (api[helper] as (...a: unknown[]) => unknown)(...args);
  for (const [name, text] of blocks) if (isModuleBlock(text)) value[name] = call("Define", text);
  for (const [name, text] of blocks) {
    if (isModuleBlock(text)) continue;
    const component = componentName("AddScreen", name);
    value[name] = state.doc.components.has(component) ? call("Replace", component, text) : call("AddScreen", name, text);
  }
  return value;
}
