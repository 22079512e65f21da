import type { EventCallback, UnlistenFn } from "./host/event";
import { createLogger } from "./log";

const log = createLogger("Window");

function internals(): { metadata: { currentWindow: { label: string } } } | undefined {
  return (globalThis as unknown as { window?: { __PLOVIK_INTERNALS__?: { metadata: { currentWindow: { label: string } } } } }).window?.__PLOVIK_INTERNALS__;
}

/** The label of the window this page runs in; "main" outside the host. */
export function windowLabel(): string {
  return internals()?.metadata.currentWindow.label ?? "main";
}

/** `main`, or `main-` followed by anything: the editor windows (never Settings or export). */
export function isEditorLabel(label: string): boolean {
  return label === "main" || (label.length > 4 && label.startsWith("main") && label[4] === "-");
}

/** True outside the host, or in the window labelled `main`. */
export function isPrimaryWindow(): boolean {
  return internals() === undefined || windowLabel() === "main";
}

/** The other editor windows' labels, in the host's listing order. */
export async function otherEditorLabels(): Promise<string[]> {
  if (!internals()) return [];
  const { getAllWindows } = await import("./host/window");
  const own = windowLabel();
  try {
    return (await getAllWindows()).map((w) => w.label).filter((label) => label !== own && isEditorLabel(label));
  } catch (error) {
    log.warn("Could not list the windows:", error);
    return [];
  }
}

/** Listens in this window for events sent to it (and to every window), not for those sent to another window. */
export async function listenHere<T>(event: string, handler: EventCallback<T>): Promise<UnlistenFn> {
  const { listen } = await import("./host/event");
  return listen<T>(event, handler, { target: { kind: "WebviewWindow", label: windowLabel() } });
}
