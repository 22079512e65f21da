import { HOST_COMMANDS } from "./host-commands";
import { hostPresent } from "./env";
import { messageOf } from "./errors";
import { EVENTS } from "./events";
import { createLogger } from "./log";
import { reportError } from "./report";
import type { EventCallback, ListenOptions, UnlistenFn } from "./host/event";
import type { ShellEvent } from "./host/shell";

export { appVersion, hostPresent, isDesktop, isMac, isSettingsWindow, hasDesktopFacilities } from "./env";

/** The word that names the host bridge in reports. */
export const BRIDGE_MECHANISM = "host_bridge";

export class HostCommandError extends Error {
  readonly command: string;
  constructor(command: string, cause: unknown) {
    super(`${command}: ${messageOf(cause)}`, { cause });
    this.name = "HostCommandError";
    this.command = command;
  }
}

let corePromise: Promise<typeof import("./host/core")> | null = null;
function loadCore() {
  // A failed load is not kept, so that a later call tries again.
  corePromise ??= import("./host/core").catch((error) => {
    corePromise = null;
    throw error;
  });
  return corePromise;
}

/**
 * Calls one of the host's commands. A failure is reported once, as a HostCommandError, before the
 * caller's handler runs (unless `report` is false: a refusal that answers outside input, not a
 * fault); the caller gets the host's own failure unchanged.
 */
export async function invokeHost<T = unknown>(command: string, args: Record<string, unknown> = {}, options: { report?: boolean } = {}): Promise<T> {
  const core = await loadCore();
  // Outside the host nothing was sent, so there is no command failure to report.
  if (!core.isHost()) throw new Error("This page is not running inside the Plovik app.");
  try {
    return await core.invoke<T>(command, args);
  } catch (failure) {
    if (options.report !== false) reportError(new HostCommandError(command, failure), { mechanism: BRIDGE_MECHANISM, context: { subsystem: BRIDGE_MECHANISM, command } });
    throw failure;
  }
}

/** A channel argument for a streaming command; messages arrive in the order the host numbered them. */
export async function createChannel<T>(onMessage: (message: T) => void) {
  const core = await loadCore();
  return new core.Channel<T>(onMessage);
}

export async function listen<T>(event: string, handler: EventCallback<T>, options?: ListenOptions): Promise<UnlistenFn> {
  const events = await import("./host/event");
  return events.listen(event, handler, options);
}

export async function emit(event: string, payload?: unknown): Promise<void> {
  const events = await import("./host/event");
  return events.emit(event, payload);
}

export async function emitTo(label: string, event: string, payload?: unknown): Promise<void> {
  const events = await import("./host/event");
  return events.emitTo(label, event, payload);
}

const links = createLogger("Links");
const menuLog = createLogger("Menu");

export async function openExternalLink(url: string): Promise<void> {
  if (hostPresent) {
    const opener = await import("./host/opener");
    return opener.openUrl(url);
  }
  window.open(url, "_blank", "noopener,noreferrer");
}

export async function openAppLink(url: string): Promise<void> {
  if (hostPresent) return openExternalLink(url);
  window.location.assign(url);
}

export async function showInFinder(path: string): Promise<void> {
  try {
    const opener = await import("./host/opener");
    await opener.revealItemInDir(path);
  } catch (error) {
    links.warn("Could not show the file in Finder:", error);
  }
}

export async function openLocalFile(path: string): Promise<void> {
  const opener = await import("./host/opener");
  await opener.openPath(path);
}

export type PopupMenuItem =
  | { type: "separator" }
  | { type?: "item"; label: string; enabled?: boolean; accelerator?: string; run: () => void; checked?: boolean };

let popupCounter = 0;
let currentPopup: number | null = null;
// Only the items of the menu shown last can still be chosen.
let popupActions = new Map<string, () => void>();
let popupListener: Promise<unknown> | null = null;

function ensurePopupListener(): Promise<unknown> {
  popupListener ??= listen<unknown>(EVENTS.menuEvent, (event) => {
    const id = typeof event.payload === "string" ? event.payload : (event.payload as { id?: unknown } | null)?.id;
    if (typeof id !== "string" || !id.startsWith("popup:")) return;
    const run = popupActions.get(id);
    if (!run) return;
    try {
      run();
    } catch (error) {
      reportError(error, { mechanism: "popup_menu" });
    }
  }).catch((error) => {
    popupListener = null;
    throw error;
  });
  return popupListener;
}

/** Shows a native context menu at a logical position in the window, or at the pointer. */
export async function popupMenu(items: PopupMenuItem[], position?: { x: number; y: number }): Promise<void> {
  try {
    const [menu] = await Promise.all([import("./host/menu"), ensurePopupListener()]);
    const actions = new Map<string, () => void>();
    const native = items.map((item) => {
      if (item.type === "separator") return { kind: "separator" as const };
      const id = `popup:${++popupCounter}`;
      actions.set(id, item.run);
      return {
        kind: "item" as const,
        id,
        text: String(item.label),
        enabled: item.enabled ?? true,
        ...(item.accelerator !== undefined ? { accelerator: item.accelerator } : {}),
        ...(item.checked !== undefined ? { checked: item.checked } : {}),
      };
    });
    const rid = await menu.createMenu(native);
    const previous = currentPopup;
    currentPopup = rid;
    popupActions = actions;
    if (previous !== null) await menu.closeMenu(previous).catch(() => {});
    await menu.popupMenuAt(rid, position);
  } catch (error) {
    menuLog.warn("Could not show the menu:", error);
  }
}

/** The groups with one separator between each two that are not empty. */
export function joinMenuGroups(groups: PopupMenuItem[][]): PopupMenuItem[] {
  const out: PopupMenuItem[] = [];
  for (const group of groups) {
    if (group.length === 0) continue;
    if (out.length > 0) out.push({ type: "separator" });
    out.push(...group);
  }
  return out;
}

export function menuPositionBelow(element: Element): { x: number; y: number } {
  const box = element.getBoundingClientRect();
  return { x: box.left, y: box.bottom + 2 };
}

export async function popupTextMenu(): Promise<void> {
  try {
    await invokeHost(HOST_COMMANDS.popupTextMenu);
  } catch (error) {
    menuLog.warn("Could not show the text menu:", error);
  }
}

export function decodeText(value: string | ArrayBuffer | Uint8Array | number[]): string {
  if (typeof value === "string") return value;
  const bytes = value instanceof Uint8Array ? value : value instanceof ArrayBuffer ? new Uint8Array(value) : Uint8Array.from(value);
  return new TextDecoder("utf-8").decode(bytes);
}

function abortReason(signal: AbortSignal): Error {
  return signal.reason instanceof Error ? signal.reason : new DOMException("The job was cancelled", "AbortError");
}

/** The promise, rejecting early when the signal aborts. */
export function withAbort<T>(promise: Promise<T>, signal?: AbortSignal): Promise<T> {
  if (!signal) return promise;
  if (signal.aborted) return Promise.reject(abortReason(signal));
  return new Promise<T>((resolve, reject) => {
    const onAbort = () => reject(abortReason(signal));
    signal.addEventListener("abort", onAbort, { once: true });
    promise.then(
      (value) => {
        signal.removeEventListener("abort", onAbort);
        resolve(value);
      },
      (error) => {
        signal.removeEventListener("abort", onAbort);
        reject(error);
      },
    );
  });
}

export interface SidecarResult {
  code: number | null;
  stdout: string;
  stderr: string;
}

export interface SidecarOptions {
  input?: string | Uint8Array;
  cancel?: string;
  onStderr?: (chunk: string) => void;
  cwd?: string;
  env?: Record<string, string>;
}

export const SIDECAR_PROGRAM = "binaries/plovik-sidecars";
export const STDIN_PIECE_BYTES = 262_144;
export const CANCEL_KILL_DELAY_MS = 1500;

/** Runs the companion executable; a non-zero exit is an answer, not a failure. */
export async function runSidecar(args: string[], signal?: AbortSignal, options: SidecarOptions = {}): Promise<SidecarResult> {
  const shell = await import("./host/shell");
  if (signal?.aborted) throw abortReason(signal);
  const stdout: string[] = [];
  const stderr: string[] = [];
  let settle!: { resolve: (code: number | null) => void; reject: (error: unknown) => void };
  const exit = new Promise<number | null>((resolve, reject) => (settle = { resolve, reject }));
  const onEvent = (event: ShellEvent) => {
    if (event.event === "stdout") stdout.push(event.data);
    else if (event.event === "stderr") {
      stderr.push(event.data);
      options.onStderr?.(event.data);
    } else if (event.event === "terminated") settle.resolve(event.code);
    else if (event.event === "error") settle.reject(new Error(event.message));
  };
  const child = await shell.spawn(SIDECAR_PROGRAM, args, onEvent, { cwd: options.cwd, env: options.env });
  const abortAction = () => {
    if (options.cancel !== undefined) {
      child.write(`${options.cancel}\n`).catch(() => {});
      // The kill still comes after a cancelled run has been answered, in case the cancel was ignored.
      setTimeout(() => child.kill().catch(() => {}), CANCEL_KILL_DELAY_MS);
    } else {
      child.kill().catch(() => {});
    }
  };
  if (signal?.aborted) abortAction();
  else signal?.addEventListener("abort", abortAction, { once: true });
  try {
    const input = typeof options.input === "string" ? new TextEncoder().encode(options.input) : options.input;
    if (input) {
      for (let at = 0; at < input.length; at += STDIN_PIECE_BYTES) {
        await child.write(input.subarray(at, at + STDIN_PIECE_BYTES));
      }
    }
    const code = await withAbort(exit, signal);
    return { code, stdout: stdout.join("\n"), stderr: stderr.join("\n") };
  } finally {
    signal?.removeEventListener("abort", abortAction);
  }
}

export function sidecarError(result: SidecarResult, fallback: string): Error {
  const lines = result.stderr.trim().split("\n");
  const last = lines[lines.length - 1]?.trim();
  return new Error(last ? last : fallback);
}
