import { createStore } from "zustand/vanilla";
import { noteOutdatedBackend } from "../report";
import { errorReason, errorText } from "./error-text";

export type ToastType = "info" | "warning" | "error" | "loading" | "success";

export interface Toast {
  id: string;
  title: string;
  type: ToastType;
  /** Milliseconds before it closes; 0 keeps it until closed. */
  timeout: number;
  /** A line or more under the title: an error toast's reason. */
  detail?: string;
  action?: { label: string; run: () => void };
}

export const MAX_TOASTS = 5;

export const toastStore = createStore<{ toasts: Toast[] }>(() => ({ toasts: [] }));
const timers = new Map<string, ReturnType<typeof setTimeout>>();

export function closeToast(id: string): void {
  const timer = timers.get(id);
  if (timer) clearTimeout(timer);
  timers.delete(id);
  toastStore.setState((s) => ({ toasts: s.toasts.filter((t) => t.id !== id) }));
}

/** Shows a toast; one with the same id replaces it in place and starts its time again. */
export function showToast(toast: Toast): string {
  const old = timers.get(toast.id);
  if (old) clearTimeout(old);
  timers.delete(toast.id);
  toastStore.setState((s) => {
    const at = s.toasts.findIndex((t) => t.id === toast.id);
    const next = at >= 0 ? s.toasts.map((t, i) => (i === at ? toast : t)) : [...s.toasts, toast];
    return { toasts: next.slice(-MAX_TOASTS) };
  });
  if (toast.timeout > 0) timers.set(toast.id, setTimeout(() => closeToast(toast.id), toast.timeout));
  return toast.id;
}

async function copyError(message: string, error: unknown): Promise<void> {
  try {
    await navigator.clipboard.writeText(`${message}\n\n${errorText(error)}`);
    showToast({ id: "info:Copied the error.", title: "Copied the error.", type: "info", timeout: 3000 });
  } catch {
    toasts.warning("Could not copy the error. This window cannot use the clipboard.");
  }
}

export const toasts = {
  info(message: string, action?: () => void, label = "Show"): string {
    return showToast({ id: `info:${message}`, title: message, type: "info", timeout: action ? 6000 : 3000, action: action ? { label, run: action } : undefined });
  },
  action(message: string, label: string, action: () => void): string {
    return showToast({ id: `action:${message}`, title: message, type: "info", timeout: 0, action: { label, run: action } });
  },
  warning(message: string): string {
    return showToast({ id: `warning:${message}`, title: message, type: "warning", timeout: 3000 });
  },
  error(message: string, error?: unknown): string | undefined {
    if (error !== undefined && noteOutdatedBackend(error)) return undefined;
    const reason = errorReason(error);
    return showToast({
      id: `error:${message}`,
      title: message,
      detail: reason && reason !== message ? reason : undefined,
      type: "error",
      timeout: 10_000,
      action: { label: "Copy", run: () => void copyError(message, error) },
    });
  },
};

let errorToastsInstalled = false;

function messageFor(value: unknown): string {
  if (value instanceof Error && value.message) return value.message;
  if (typeof value === "string" && value) return value;
  return "An unexpected error occurred";
}

export function installErrorToasts(): void {
  if (errorToastsInstalled || typeof window === "undefined") return;
  errorToastsInstalled = true;
  window.addEventListener("error", (event: ErrorEvent) => {
    if (event.target !== window && event.target !== null && event.target !== undefined) return;
    toasts.error(messageFor(event.error ?? event.message), event.error ?? event.message);
  });
  window.addEventListener("unhandledrejection", (event: PromiseRejectionEvent) => {
    toasts.error(messageFor(event.reason), event.reason);
  });
}
