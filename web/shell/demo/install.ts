// Starts the demo mode of this page, when one was chosen: the kind kept for the tab, time and
// randomness frozen, an in-memory local storage, in the desktop kind a fake host bridge, the
// network answered from the demo content, and the demo's lists written.

import { setRandomSource } from "../ids";
import { demoFetch, noTemplate, type DesignPage } from "./backend";
import { DEMO_NOW, DEMO_RECENT_DOCUMENTS, DEMO_RECENT_PROJECTS, DEMO_SEED } from "./content";
import { installFakeHost } from "./fake-host";
import { freezeTimeAndRandom } from "./freeze";
import { DEMO_KIND_KEY, type DemoKind } from "./kind";
import { replaceLocalStorage, writeAnnounced } from "./storage";

export interface DemoOptions {
  /** The HTML page of a demo design made from a template of the catalogue. */
  designPage?: DesignPage;
}

/** Installs the demo of `kind` into the window; nothing happens without a kind. */
export function installMockMode(kind: DemoKind | null, win: Window = window, options: DemoOptions = {}): boolean {
  if (!kind) return false;
  try {
    win.sessionStorage.setItem(DEMO_KIND_KEY, kind);
  } catch {
    // Without session storage the demo lasts this load only.
  }
  if (freezeTimeAndRandom(win as unknown as Parameters<typeof freezeTimeAndRandom>[0], DEMO_NOW, DEMO_SEED)) {
    setRandomSource((count) => win.crypto.getRandomValues(new Uint8Array(count)));
  }
  replaceLocalStorage(win);
  if (kind === "desktop") installFakeHost();
  win.fetch = demoFetch(win.fetch.bind(win), options.designPage ?? ((id) => Promise.reject(noTemplate(id))));
  writeAnnounced(win, "plovik:onboarding-done", "true");
  writeAnnounced(win, "plovik:recent-documents", JSON.stringify(DEMO_RECENT_DOCUMENTS));
  writeAnnounced(win, "plovik:recent-projects", JSON.stringify(DEMO_RECENT_PROJECTS));
  return true;
}
