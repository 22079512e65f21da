// The object the host injects into its editor and Settings windows before any page script runs.
export interface PlovikInternals {
  readonly metadata: {
    readonly currentWindow: { readonly label: string };
    readonly appVersion: string;
    /** The window's web view paints on the CPU (no GPU for it on this display). */
    readonly paintsOnCpu: boolean;
  };
  invoke(cmd: string, args: Record<string, unknown>, options?: Record<string, unknown>): Promise<unknown>;
  transformCallback(fn: (payload: unknown) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
  runCallback(id: number, payload: unknown): void;
}

declare global {
  interface Window {
    __PLOVIK_INTERNALS__?: PlovikInternals;
  }
}

export function internals(): PlovikInternals {
  const found = typeof window === "undefined" ? undefined : window.__PLOVIK_INTERNALS__;
  if (!found) throw new Error("This page is not running inside the Plovik app.");
  return found;
}
