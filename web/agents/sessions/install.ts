// Puts the agent chat in place for the page: a design session that goes closes its chat, the
// editor's "copy as a prompt" gets the selection block, and the tab strip and the window's glow
// learn whether a tab's chat is working.

import { configureDesignServices } from "../../session/design/services";
import { findDesignTab } from "../../session/tabs/store";
import { workingAgents } from "../../shell/quit";
import { provideShellServices } from "../../shell/services";
import type { Tab } from "../../shell/tabs";
import { selectionContext } from "../prompts/context";
import { closeChat } from "./registry";

type Working = { getState(): boolean; subscribe(listener: () => void): () => void };
const followed = new Map<string, Working>();

/** Whether the chat of a design tab's session is working, as one observable value per session. */
export function agentWorkingOf(tab: Tab): Working | null {
  if (tab.kind !== "design") return null;
  const sessionId = findDesignTab(tab.id)?.session.id;
  if (!sessionId) return null;
  let working = followed.get(sessionId);
  if (!working) {
    const read = () => workingAgents.getState().working.has(sessionId);
    working = {
      getState: read,
      subscribe: (listener) => {
        let last = read();
        return workingAgents.subscribe(() => {
          const now = read();
          if (now !== last) {
            last = now;
            listener();
          }
        });
      },
    };
    followed.set(sessionId, working);
  }
  return working;
}

export function installAgentSessions(): () => void {
  const restore = configureDesignServices({
    closeAgentConnection: (sessionId) => {
      followed.delete(sessionId);
      closeChat(sessionId);
    },
  });
  const withdraw = provideShellServices({ selectionPrompt: selectionContext, agentWorking: agentWorkingOf });
  return () => {
    withdraw();
    restore();
  };
}
