// Runs a checked snippet inside a separate JavaScript engine compiled to WebAssembly, with hard
// limits on memory, stack, its own running time and the time in all. Nothing of the page enters
// the engine: helpers stay outside, and only JSON texts cross.

import { newQuickJSWASMModuleFromVariant, type QuickJSContext, type QuickJSHandle, type QuickJSRuntime, type QuickJSWASMModule } from "quickjs-emscripten-core";
import variant from "@jitl/quickjs-wasmfile-release-sync";
import { decodeValue, encodeValue } from "./boundary";
import { codeFrame, SnippetError } from "./errors";
import { BLOCKED_HINTS } from "./names";
import { PRELUDE, PRELUDE_NAME, SNIPPET_NAME, snippetWrapper, WRAPPER_LINES } from "./prelude";

export const DEFAULT_TIME_LIMIT_MS = 110_000;
export const DEFAULT_CPU_MS = 10_000;
export const DEFAULT_MEMORY_BYTES = 134_217_728;
export const STACK_BYTES = 1_048_576;

export interface SandboxLimits {
  timeLimitMs?: number;
  cpuMs?: number;
  memoryBytes?: number;
}

/** The checked snippet: its code with the last expression turned into the value. */
export interface ParsedSnippet {
  code: string;
  /** The rewritten line of the last expression (1-based), where columns move by "return (". */
  returnLine?: number;
  /** The code as the agent wrote it, for code frames. */
  original?: string;
}

export type SnippetScope = Record<string, unknown>;

let engine: Promise<QuickJSWASMModule> | null = null;
function loadEngine(): Promise<QuickJSWASMModule> {
  engine ??= newQuickJSWASMModuleFromVariant(variant).catch((error) => {
    engine = null;
    throw error;
  });
  return engine;
}

/** What the host functions of a sandbox reach: the call that took it, once it has. */
interface Bridge {
  call: ((name: QuickJSHandle, args: QuickJSHandle) => QuickJSHandle) | null;
  done: ((reply: QuickJSHandle, globals: QuickJSHandle) => void) | null;
}

/** A runtime and context of their own, with the prelude in place, that no call has used yet. */
interface Fresh {
  runtime: QuickJSRuntime;
  context: QuickJSContext;
  bridge: Bridge;
}

function disposeFresh(fresh: Fresh): void {
  try {
    fresh.context.dispose();
    fresh.runtime.dispose();
  } catch {
    // An engine that ran out of memory may refuse to be torn down cleanly; it is dropped either way.
  }
}

/** Makes a sandbox: its runtime, its context and the prelude; throws the prelude's failure. */
function freshSandbox(quickjs: QuickJSWASMModule): Fresh {
  const runtime = quickjs.newRuntime();
  runtime.setMemoryLimit(DEFAULT_MEMORY_BYTES);
  runtime.setMaxStackSize(STACK_BYTES);
  const context = runtime.newContext();
  const bridge: Bridge = { call: null, done: null };
  const fresh = { runtime, context, bridge };
  try {
    const call = context.newFunction("call", (name, args) =>
      bridge.call ? bridge.call(name, args) : context.newString(`e${JSON.stringify({ name: "Error", message: "The snippet has not started" })}`),
    );
    const done = context.newFunction("done", (reply, globals) => void bridge.done?.(reply, globals));
    context.setProp(context.global, "__plovikCall", call);
    context.setProp(context.global, "__plovikDone", done);
    call.dispose();
    done.dispose();
    const prelude = context.evalCode(PRELUDE, PRELUDE_NAME);
    if (prelude.error) {
      const failure = context.dump(prelude.error) as { message?: string } | string;
      prelude.error.dispose();
      throw new Error(typeof failure === "object" && failure ? String(failure.message) : String(failure));
    }
    prelude.value.dispose();
    return fresh;
  } catch (error) {
    disposeFresh(fresh);
    throw error;
  }
}

// Setting a sandbox up (its prelude above all) is most of what a small call costs, so the next one
// is made while the page is idle after a call. Each is used by one call only and then disposed, so
// no call sees anything of another, and each call sets its own limits on the runtime it takes.
let spare: Fresh | null = null;
let spareTimer: ReturnType<typeof setTimeout> | null = null;

function scheduleSpare(quickjs: QuickJSWASMModule): void {
  if (spare || spareTimer) return;
  spareTimer = setTimeout(() => {
    spareTimer = null;
    if (spare) return;
    try {
      spare = freshSandbox(quickjs);
    } catch {
      // The next call makes its own and reports what fails.
    }
  }, 0);
}

/** Makes the sandbox the next call takes now, unless one is ready. */
export async function prepareSandbox(): Promise<void> {
  const quickjs = await loadEngine();
  spare ??= freshSandbox(quickjs);
}

function takeSandbox(quickjs: QuickJSWASMModule): Fresh {
  const taken = spare ?? freshSandbox(quickjs);
  spare = null;
  return taken;
}

const seconds = (ms: number) => Math.round(ms / 1000);

interface Failure {
  name?: string;
  message: string;
  stack?: string;
}

/** The line of the snippet where an error's stack places it, mapped past the wrapper. */
function placeOf(stack: string | undefined, parsed: ParsedSnippet): { line: number; column: number } | null {
  if (!stack) return null;
  const match = new RegExp(`${SNIPPET_NAME.replace(".", "\\.")}:(\\d+)(?::(\\d+))?`).exec(stack);
  if (!match) return null;
  const line = Number(match[1]) - WRAPPER_LINES;
  let column = match[2] ? Number(match[2]) : 1;
  if (parsed.returnLine === line) column = Math.max(1, column - "return (".length);
  return line >= 1 ? { line, column } : null;
}

export function snippetFailure(failure: Failure, parsed: ParsedSnippet): SnippetError {
  const place = placeOf(failure.stack, parsed);
  const name = failure.name;
  let message = name && name !== "Error" ? `${name}: ${failure.message}` : failure.message;
  if (place) {
    const frame = codeFrame(parsed.original ?? parsed.code, place.line, place.column);
    message += ` at line ${place.line} of the snippet:${frame ? `\n${frame}` : ""}`;
  }
  return new SnippetError(message, { errorClass: name ?? "Error" });
}

/** How an error of the engine itself reads to the agent; null when it is the snippet's own. */
function engineFailure(failure: Failure, limits: Required<SandboxLimits>, tripped: "wall" | "cpu" | null): SnippetError | null {
  const text = `${failure.name ?? ""} ${failure.message}`;
  if (/interrupted/i.test(text) || tripped) {
    if (tripped === "cpu") return new SnippetError(`The snippet's own code ran for more than ${seconds(limits.cpuMs)} s and was stopped (an endless loop?).`, { errorClass: "Error" });
    return new SnippetError(`The snippet ran longer than ${seconds(limits.timeLimitMs)} s and was stopped.`, { errorClass: "Error" });
  }
  if (/out of memory/i.test(text)) return new SnippetError(`The snippet used more than ${Math.round(limits.memoryBytes / 1048576)} MB of memory and was stopped.`, { errorClass: "Error" });
  if (/stack overflow|maximum call stack/i.test(text)) return new SnippetError("The snippet recursed too deep and was stopped.", { errorClass: "Error" });
  return null;
}

/** Splits the scope: helpers by name, objects of methods, and the rest as data. */
function splitScope(api: SnippetScope) {
  const functions: string[] = [];
  const objects: Record<string, string[]> = {};
  const data: Record<string, unknown> = {};
  for (const [name, value] of Object.entries(api)) {
    if (typeof value === "function") functions.push(name);
    else if (value && typeof value === "object" && !Array.isArray(value) && Object.values(value).some((v) => typeof v === "function")) {
      objects[name] = Object.keys(value).filter((k) => typeof (value as Record<string, unknown>)[k] === "function");
    } else data[name] = value;
  }
  return { functions, objects, data };
}

/** Each global that can be written as JSON, as JSON; the rest are left out. */
function encodableGlobals(globals: Record<string, unknown>): Record<string, string> {
  const out: Record<string, string> = {};
  for (const [k, v] of Object.entries(globals)) {
    try {
      const json = encodeValue(v);
      if (json !== undefined) out[k] = json;
    } catch {
      // A value that cannot be serialised stays outside the engine.
    }
  }
  return out;
}

/**
 * Runs `parsed` (already checked and rewritten) with the helpers of `api`; `globals` is updated in
 * place with every global whose JSON changed. Resolves with the snippet's value, or rejects with a
 * `SnippetError`.
 */
export async function runSandboxedSnippet(
  source: string,
  api: SnippetScope,
  globals: Record<string, unknown>,
  parsed: ParsedSnippet | undefined,
  limits: SandboxLimits = {},
): Promise<unknown> {
  const bounds: Required<SandboxLimits> = {
    timeLimitMs: limits.timeLimitMs ?? DEFAULT_TIME_LIMIT_MS,
    cpuMs: limits.cpuMs ?? DEFAULT_CPU_MS,
    memoryBytes: limits.memoryBytes ?? DEFAULT_MEMORY_BYTES,
  };
  const snippet = parsed ?? { code: source };
  const quickjs = await loadEngine();
  let fresh: Fresh;
  try {
    fresh = takeSandbox(quickjs);
  } catch (error) {
    const failure = { name: error instanceof Error ? error.name : undefined, message: error instanceof Error ? error.message : String(error) };
    throw engineFailure(failure, bounds, null) ?? snippetFailure(failure, snippet);
  }
  const { runtime, context, bridge } = fresh;
  runtime.setMemoryLimit(bounds.memoryBytes);
  const startedAt = performance.now();
  let cpuUsed = 0;
  let enteredAt: number | null = null;
  let tripped: "wall" | "cpu" | null = null;
  runtime.setInterruptHandler(() => {
    const now = performance.now();
    if (now - startedAt > bounds.timeLimitMs) tripped = "wall";
    else if (enteredAt !== null && cpuUsed + (now - enteredAt) > bounds.cpuMs) tripped = "cpu";
    return tripped !== null;
  });
  const inputJson = encodableGlobals(globals);
  let finished = false;
  let settleRun!: (outcome: { reply: string; globalsJson: string } | { engine: Failure }) => void;
  const outcome = new Promise<{ reply: string; globalsJson: string } | { engine: Failure }>((resolve) => (settleRun = resolve));
  let nextPromise = 1;

  const dumpError = (handle: QuickJSHandle): Failure => {
    const dumped = context.dump(handle) as unknown;
    handle.dispose();
    if (dumped && typeof dumped === "object") {
      const d = dumped as { name?: string; message?: string; stack?: string };
      return { name: d.name, message: String(d.message ?? ""), stack: d.stack };
    }
    return { message: String(dumped) };
  };
  // Every entry into the engine counts towards the snippet's own time and runs its pending jobs.
  const enter = (work: () => void) => {
    if (finished) return;
    enteredAt = performance.now();
    try {
      work();
      const jobs = runtime.executePendingJobs();
      if (jobs.error) settleRun({ engine: dumpError(jobs.error) });
    } finally {
      cpuUsed += performance.now() - (enteredAt ?? performance.now());
      enteredAt = null;
    }
  };
  const answerOf = (value: unknown) => {
    try {
      return `v${encodeValue(value)}`;
    } catch (error) {
      return `e${JSON.stringify({ name: "TypeError", message: error instanceof Error ? error.message : String(error) })}`;
    }
  };
  const errorAnswer = (error: unknown) => {
    const e = error instanceof Error ? error : new Error(String(error));
    return `e${JSON.stringify({ name: e.name, message: e.message })}`;
  };
  const helperOf = (name: string): ((...args: unknown[]) => unknown) | undefined => {
    const dot = name.indexOf(".");
    if (dot < 0) return typeof api[name] === "function" ? (api[name] as (...args: unknown[]) => unknown) : undefined;
    const holder = api[name.slice(0, dot)] as Record<string, unknown> | undefined;
    const method = holder?.[name.slice(dot + 1)];
    return typeof method === "function" ? (method as (...args: unknown[]) => unknown).bind(holder) : undefined;
  };

  bridge.call = (nameHandle, argsHandle) => {
    const name = context.getString(nameHandle);
    const helper = helperOf(name);
    if (!helper) return context.newString(`e${JSON.stringify({ name: "ReferenceError", message: `${name} is not defined` })}`);
    let result: unknown;
    try {
      result = helper(...((decodeValue(context.getString(argsHandle)) as unknown[]) ?? []));
    } catch (error) {
      return context.newString(errorAnswer(error));
    }
    if (result && typeof (result as PromiseLike<unknown>).then === "function") {
      const id = nextPromise++;
      const settle = (text: string) =>
        enter(() => {
          const fn = context.getProp(context.global, "__plovikSettle");
          const idHandle = context.newNumber(id);
          const textHandle = context.newString(text);
          const r = context.callFunction(fn, context.undefined, idHandle, textHandle);
          [fn, idHandle, textHandle].forEach((h) => h.dispose());
          if (r.error) settleRun({ engine: dumpError(r.error) });
          else r.value.dispose();
        });
      (result as PromiseLike<unknown>).then((value) => settle(answerOf(value)), (error) => settle(errorAnswer(error)));
      return context.newString(`p${id}`);
    }
    return context.newString(answerOf(result));
  };
  bridge.done = (replyHandle, globalsHandle) => {
    settleRun({ reply: context.getString(replyHandle), globalsJson: context.getString(globalsHandle) });
  };
  const wall = setTimeout(() => {
    tripped = "wall";
    settleRun({ engine: { message: "interrupted" } });
  }, bounds.timeLimitMs);

  try {
    enter(() => {
      const body = context.evalCode(snippetWrapper(snippet.code), SNIPPET_NAME);
      if (body.error) {
        settleRun({ engine: dumpError(body.error) });
        return;
      }
      const globalsIn: Record<string, unknown> = {};
      for (const [k, json] of Object.entries(inputJson)) globalsIn[k] = JSON.parse(json);
      const split = splitScope(api);
      const config = JSON.stringify({
        functions: split.functions,
        objects: split.objects,
        data: JSON.parse(encodeValue(split.data)),
        globals: globalsIn,
        hints: BLOCKED_HINTS,
      });
      const start = context.getProp(context.global, "__plovikStart");
      const configHandle = context.newString(config);
      const r = context.callFunction(start, context.undefined, configHandle, body.value);
      [start, configHandle, body.value].forEach((h) => h.dispose());
      if (r.error) settleRun({ engine: dumpError(r.error) });
      else r.value.dispose();
    });
    const end = await outcome;
    finished = true;
    if ("engine" in end) {
      throw engineFailure(end.engine, bounds, tripped) ?? snippetFailure(end.engine, snippet);
    }
    // The snippet ended by itself (its value or an error it threw): keep the globals it changed.
    const out = JSON.parse(end.globalsJson) as Record<string, unknown>;
    for (const [k, v] of Object.entries(out)) {
      const json = JSON.stringify(v);
      if (inputJson[k] !== json) globals[k] = decodeValue(json);
    }
    const kind = end.reply[0];
    const rest = end.reply.slice(1);
    if (kind === "v") return decodeValue(rest);
    const failure = JSON.parse(rest) as Failure;
    throw engineFailure(failure, bounds, tripped) ?? snippetFailure(failure, snippet);
  } catch (error) {
    if (error instanceof SnippetError) throw error;
    // The engine's code may exhaust the page's own stack before its stack limit trips.
    const failure = { name: error instanceof Error ? error.name : undefined, message: error instanceof Error ? error.message : String(error) };
    throw engineFailure(failure, bounds, tripped) ?? new SnippetError(`${failure.name ?? "Error"}: ${failure.message}`, { errorClass: failure.name ?? "Error", cause: error });
  } finally {
    finished = true;
    clearTimeout(wall);
    bridge.call = null;
    bridge.done = null;
    disposeFresh(fresh);
    scheduleSpare(quickjs);
  }
}
