import { invoke } from "./core";
import { listen, type EventCallback, type UnlistenFn } from "./event";
import { internals } from "./internals";

/** A host window named by its label; every call goes to the host with that label. */
export class HostWindow {
  constructor(readonly label: string) {}

  #call<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
    return invoke<T>(`plugin:window|${command}`, { label: this.label, ...args });
  }

  setTitle(title: string): Promise<void> {
    return this.#call("set_title", { value: title });
  }
  show(): Promise<void> {
    return this.#call("show");
  }
  hide(): Promise<void> {
    return this.#call("hide");
  }
  minimize(): Promise<void> {
    return this.#call("minimize");
  }
  close(): Promise<void> {
    return this.#call("close");
  }
  /** Closes the window without asking its close handlers again. */
  destroy(): Promise<void> {
    return this.#call("destroy");
  }
  setFocus(): Promise<void> {
    return this.#call("set_focus");
  }
  isFocused(): Promise<boolean> {
    return this.#call("is_focused");
  }
  isFullscreen(): Promise<boolean> {
    return this.#call("is_fullscreen");
  }
  /** Sets the count on the app's launcher entry; nothing clears it. */
  setBadgeCount(count?: number): Promise<void> {
    return this.#call("set_badge_count", { value: count && count > 0 ? count : null });
  }
  /** Events sent to this window only. */
  listen<T>(event: string, handler: EventCallback<T>): Promise<UnlistenFn> {
    return listen(event, handler, { target: { kind: "WebviewWindow", label: this.label } });
  }
}

export function getCurrentWindow(): HostWindow {
  return new HostWindow(internals().metadata.currentWindow.label);
}

export async function getAllWindows(): Promise<HostWindow[]> {
  const labels = await invoke<string[]>("plugin:window|get_all_windows");
  return labels.map((label) => new HostWindow(label));
}
