// What the browser test and the benchmark of the chat panel drive: the panel beside a small design,
// over a chat whose state the page sets directly (the test plays the agent), recording what the
// panel asks of it.
import "../../../shell/index.css";
import { createRoot } from "react-dom/client";
import { createStore } from "zustand/vanilla";
import { createHistory } from "../../../document/history";
import { createStore as createDocumentStore } from "../../../document/store";
import type { TabContext } from "../../../session/design/context";
import type { DesignSession } from "../../../session/design/session";
import { createCanvasSurface } from "../../../session/canvas/surface";
import { createUiStore, linkSelection } from "../../../session/canvas/ui-store";
import { toastStore } from "../../../shell/kit/toasts";
import type { Chat, ChatState } from "../../sessions/types";
import { ChatView, type ChatControls } from "../chat-view";
import { chatDesign, emptyChatState } from "./chat-fixtures";

export interface ScriptedChat {
  chat: Chat;
  calls: [string, ...unknown[]][];
}

export function scriptedChat(): ScriptedChat {
  const calls: [string, ...unknown[]][] = [];
  const state = createStore<ChatState>(() => emptyChatState());
  const chat: Chat = {
    id: "chat-test",
    state: { getState: state.getState, subscribe: (listener) => state.subscribe(listener) },
    send: async (...args) => void calls.push(["send", ...args]),
    score: (...args) => void calls.push(["score", ...args]),
    unqueue: (...args) => void calls.push(["unqueue", ...args]),
    cancel: async () => void calls.push(["cancel"]),
    respond: (...args) => void calls.push(["respond", ...args]),
    connect: async () => void calls.push(["connect"]),
    warm: () => void calls.push(["warm"]),
    restart: async () => void calls.push(["restart"]),
    close: async () => void calls.push(["close"]),
  };
  (chat as unknown as { set: (s: ChatState) => void }).set = (s) => state.setState(s, true);
  return { chat, calls };
}

function showChat(where: HTMLElement) {
  const store = createDocumentStore(chatDesign());
  const session = { store, history: createHistory(store), selected: createStore(() => ({ id: null as string | null, ids: [] as string[] })) } as unknown as DesignSession;
  const ui = createUiStore(session);
  const unlink = linkSelection(ui, session);
  const ctx: TabContext = { session, ui, surface: createCanvasSurface(session, ui), unlink };
  const scripted = scriptedChat();
  const { calls, chat } = scripted;
  const controls: ChatControls = {
    chat,
    agent: "claude",
    codexInstalled: true,
    stopAndUndo: () => void calls.push(["stopAndUndo"]),
    showLayers: (ids) => void calls.push(["showLayers", ids]),
    newChat: () => void calls.push(["newChat"]),
    resume: null,
    switchAgent: (agent) => void calls.push(["switchAgent", agent]),
  };
  createRoot(where).render(<ChatView ctx={ctx} controls={controls} />);
  return { ctx, calls, setState: (s: ChatState) => (chat as unknown as { set: (s: ChatState) => void }).set(s), getState: () => chat.state.getState() };
}

const toastTitles = () => toastStore.getState().toasts.map((t) => t.title);

(window as unknown as Record<string, unknown>).plovikChat = { showChat, emptyChatState, toastTitles };
