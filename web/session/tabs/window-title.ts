// The window's titles follow the active tab: the page's document title, and in the host the
// native window title, marked when the tab has unsaved changes.

import { isMac } from "../../shell/env";
import { createLogger } from "../../shell/log";
import { followActiveTab, tabStatus, tabTitle } from "./store";

const log = createLogger("Shell");

export interface TitleState {
  name: string | null;
  dirty: boolean;
}

/** "{name} — Plovik" for the page; the name alone natively, "• " first when unsaved (macOS marks that itself). */
export function windowTitles({ name, dirty }: TitleState, mac = isMac): { page: string; native: string } {
  if (name === null) return { page: "Plovik", native: "Plovik" };
  return { page: `${name} — Plovik`, native: dirty && !mac ? `• ${name}` : name };
}

/** Keeps both titles in step with the active tab; `setNative` is the host's, absent in a browser. */
export function followWindowTitle(setNative?: (title: string) => Promise<void>): () => void {
  let sent: string | null = null;
  return followActiveTab((tab) => {
    const status = tabStatus(tab);
    const apply = () => {
      const state: TitleState = tab.kind === "home" ? { name: null, dirty: false } : { name: tabTitle(tab), dirty: status?.getState().dirty === true };
      const titles = windowTitles(state);
      document.title = titles.page;
      if (!setNative || titles.native === sent) return;
      sent = titles.native;
      setNative(titles.native).catch((error) => log.warn("Could not set the window title:", error));
    };
    apply();
    return status?.subscribe(apply);
  });
}
