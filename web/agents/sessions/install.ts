// Puts the agent chat in place for the page: a design session that goes closes its chat, and
// the editor's "copy as a prompt" gets the selection block.

import { configureDesignServices } from "../../session/design/services";
import { provideShellServices } from "../../shell/services";
import { selectionContext } from "../prompts/context";
import { closeChat } from "./registry";

export function installAgentSessions(): () => void {
  const restore = configureDesignServices({ closeAgentConnection: closeChat });
  const withdraw = provideShellServices({ selectionPrompt: selectionContext });
  return () => {
    withdraw();
    restore();
  };
}
