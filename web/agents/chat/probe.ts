// Under browser automation in the host, lets a driving benchmark reach the chat on screen: the
// state store of the chat whose panel mounted last. An automation session can already run any
// script in the page, so this grants nothing new.

import type { StoreApi } from "zustand/vanilla";
import { hostPresent } from "../../shell/env";
import type { ChatState } from "../sessions/types";

const mounted: StoreApi<ChatState>[] = [];
let installed = false;

function install(): void {
  if (installed || !hostPresent || typeof navigator === "undefined" || !navigator.webdriver) return;
  installed = true;
  Object.defineProperty(window, "__plovikChatProbe", {
    value: Object.freeze({ current: () => mounted[mounted.length - 1] ?? null }),
  });
}

/** Notes the state store of a mounted chat panel; gives the function that forgets it. */
export function noteMountedChat(state: StoreApi<ChatState>): () => void {
  install();
  mounted.push(state);
  return () => {
    const at = mounted.lastIndexOf(state);
    if (at >= 0) mounted.splice(at, 1);
  };
}
