// The chat of a design tab in its side column: the session's chat with what the panel asks of it,
// and the ask box's question sent once the panel is there to show it.

import { useEffect, useMemo } from "react";
import { useStore } from "zustand";
import type { TabContext } from "../../session/design/context";
import { createLogger } from "../../shell/log";
import { agentSpeed } from "../../shell/settings/stores";
import {
  chatAgent, chatFor, chatTarget, checkCodexInstalled, codexInstalled, lastSessionOf, newChat, pendingQuestions, resumeLastChat, showLayers,
  stopAndUndo, switchLocalAgent, takePendingQuestion,
} from "../sessions/registry";
import { findLayer, layerLabel, mentionText } from "../prompts";
import { ChatView, useChatState, type ChatControls } from "./chat-view";
import { EFFORTS } from "./composer-view";
import { outgoing } from "./composer";
import { noteMountedChat } from "./probe";

const log = createLogger("Chat");
const failed = (what: string) => (error: unknown) => log.warn(`${what}:`, error);

export default function ChatPanel({ ctx }: { ctx: TabContext }) {
  const { session } = ctx;
  const chat = chatFor(session);
  const target = chatTarget(session);
  const agent = useStore(target, chatAgent);
  const installed = useStore(codexInstalled);
  const state = useChatState(chat);
  const pending = useStore(pendingQuestions, (s) => s[session.id] ?? null);

  useEffect(() => void checkCodexInstalled(), []);
  useEffect(() => noteMountedChat(chat.state), [chat]);

  // The ask box's question: "@{name} … {text}" with those layers mentioned, sent as the composer would.
  useEffect(() => {
    if (!pending) return;
    const question = takePendingQuestion(session);
    if (!question) return;
    const doc = session.store.document();
    const text = mentionText(doc, question.ids, question.text);
    const mentions = question.ids.filter((id) => findLayer(doc, id)).map((id) => ({ id, name: layerLabel(doc, id) }));
    const message = outgoing(doc, text, mentions, ctx.ui.getState().selection, [], EFFORTS[agentSpeed.getState()]);
    if (message) void chat.send(message.text, message.images, message.effort, message.label).catch(failed("Could not send the question"));
  }, [pending, session, chat, ctx]);

  const stored = lastSessionOf(session);
  const controls = useMemo<ChatControls>(
    () => ({
      chat,
      agent,
      codexInstalled: installed === true,
      stopAndUndo: () => void stopAndUndo(chat),
      showLayers: (ids) => showLayers(session, ids),
      newChat: () => void newChat(session).catch(failed("Could not start a new chat")),
      resume: stored && stored !== state.acpSessionId ? () => void resumeLastChat(session).catch(failed("Could not resume the last chat")) : null,
      switchAgent: (next) => void switchLocalAgent(session, next).catch(failed("Could not switch the agent")),
    }),
    [chat, agent, installed, session, stored, state.acpSessionId],
  );
  return <ChatView ctx={ctx} controls={controls} />;
}
