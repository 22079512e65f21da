// The host loads a window's page again, with the address marked "restarted", when the web
// process that drew it died. The page takes the mark away at once, so that a later reload is an
// ordinary one, and remembers it for this load only.

import { hostPresent } from "./env";

export const RESTARTED_TEXTS = {
  notice: "This window stopped unexpectedly and was restarted. Designs with unsaved changes can be opened again from Home.",
} as const;

export const RESTARTED_MARK = "restarted";

let restarted: boolean | null = null;

/** Whether this page was loaded again after its web process died. */
export function wasRestarted(): boolean {
  if (restarted !== null) return restarted;
  restarted = false;
  if (!hostPresent || typeof window === "undefined" || !window.location) return restarted;
  const address = new URL(window.location.href);
  if (!address.searchParams.has(RESTARTED_MARK)) return restarted;
  restarted = true;
  address.searchParams.delete(RESTARTED_MARK);
  window.history.replaceState(window.history.state, "", `${address.pathname}${address.search}${address.hash}`);
  return restarted;
}
