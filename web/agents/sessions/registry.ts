// The chat of each design session: made on first use with the connection that fits where the
// design is, kept until the session goes, with its target, its last agent session and the
// activity record the canvas and the quit protocol read.

import { createStore, type StoreApi } from "zustand/vanilla";
import { hostPresent } from "../../shell/env";
import { ExpectedError } from "../../shell/errors";
import { notifyIfBackground } from "../../shell/jobs/notify";
import { toasts } from "../../shell/kit/toasts";
import { createLogger } from "../../shell/log";
import { runMenuAction } from "../../shell/menus/actions";
import { parseContext } from "../prompts/context";
import { brief, screenInView, update, type PromptDesign } from "../prompts/design";
import { DESIGN_PREAMBLE } from "../prompts/texts";
import { stepText } from "../prompts/steps";
import { givenName } from "../prompts/layers";
import { persistentStore } from "../../shell/preferences";
import { setAgentTurn } from "../../shell/quit";
import { reportError } from "../../shell/report";
import type { ChatFailureError } from "./failures";
import { createTraceSink, type TraceSink } from "./trace";
import { createChat, type ChatEngine } from "./chat";
import type { AgentActivity, ChatState, ChatTarget, ConnectionFactory, LocalAgent, RemoteTarget } from "./types";
import { ownsEntry, watchAgentEdits } from "./watch";
import { allowEverything, claudeModel, codexModel } from "../../shell/settings/stores";
import { designName, type DesignSession } from "../../session/design/session";

const log = createLogger("Chat");

export const AGENT_NAMES: Record<LocalAgent, string> = { claude: "Claude Code", codex: "Codex" };
export const SESSION_TEXTS = {
  chooseMac: "Choose a Mac to run Claude Code on first.",
  undoFailed: "Could not undo the changes of Claude Code",
  remoteRuns: "Running the chat on a Mac of your Plovik account",
} as const;

export const SESSIONS_KEY = "plovik.agent.sessions";
export const SESSIONS_KEPT = 50;
/** How long "Stop and undo" waits for a cancelled turn to end before it undoes what there is. */
export const STOP_WAIT_MS = 10_000;

type SessionMap = Record<string, string>;
const readSessions = (v: unknown): SessionMap =>
  typeof v === "object" && v !== null && !Array.isArray(v) ? Object.fromEntries(Object.entries(v).filter(([, id]) => typeof id === "string" && id !== "")) : {};
export const lastSessions = persistentStore<SessionMap>(SESSIONS_KEY, readSessions);

/** The design's key for its last session: its file path, else its storage document id. */
export function designKey(session: DesignSession): string | null {
  return session.base.path ?? session.base.storage?.documentId ?? null;
}

export function lastSessionOf(session: DesignSession): string | null {
  const key = designKey(session);
  return key ? (lastSessions.getState()[key] ?? null) : null;
}

/** Keeps the newest 50 designs' sessions, the most recent last. */
export function rememberSession(key: string, id: string): void {
  const entries = Object.entries(lastSessions.getState()).filter(([k]) => k !== key);
  entries.push([key, id]);
  lastSessions.setState(Object.fromEntries(entries.slice(-SESSIONS_KEPT)), true);
}

let sink: TraceSink | null = null;
/** The page's one trace sink, started with the first line. */
export function tracer(): TraceSink {
  sink ??= createTraceSink(
    hostPresent
      ? async (args, onEvent) => {
          const [{ spawn }, { SIDECAR_PROGRAM }] = await Promise.all([import("../../shell/host/shell"), import("../connections/process")]);
          return spawn(SIDECAR_PROGRAM, args, onEvent);
        }
      : null,
  );
  return sink;
}

const reportChatFailure = (failure: ChatFailureError) => void reportError(failure, { level: failure.level, tags: { ...failure.tags } });
const homeFolder = async () => (await import("../../shell/host/path")).homeDir();
const localConnections = () => import("../connections");

const chats = new Map<string, ChatEngine>();
const targets = new Map<string, StoreApi<ChatTarget>>();
const chatIds = new Map<string, string>();
const stops = new Map<string, () => void>();

/** Per design session: what its chat is doing now. */
export const agentActivity = createStore<Record<string, AgentActivity>>(() => ({}));

export function chatTarget(session: DesignSession): StoreApi<ChatTarget> {
  let target = targets.get(session.id);
  if (!target) {
    target = createStore<ChatTarget>(() => ({ agent: "claude", remote: null, place: null }));
    targets.set(session.id, target);
  }
  return target;
}

export function chatAgent(target: StoreApi<ChatTarget> | ChatTarget): LocalAgent {
  const value = "getState" in target ? target.getState() : target;
  return value.agent === "codex" ? "codex" : "claude";
}

/** "chat-" and a UUID, one per design session: the tool server's agent and the history entries' agent. */
export function chatAgentId(session: DesignSession): string {
  let id = chatIds.get(session.id);
  if (!id) {
    id = `chat-${crypto.randomUUID()}`;
    chatIds.set(session.id, id);
  }
  return id;
}

/** Inside the desktop host; designs in remote folders do not exist in this build. */
export function chatRunsHere(_session: DesignSession): boolean {
  return hostPresent;
}

function folderOf(path: string | undefined): string | null {
  if (!path) return null;
  const at = path.lastIndexOf("/");
  return at > 0 ? path.slice(0, at) : "/";
}

type ResumingFactory = ConnectionFactory & { resumes?: boolean };

/** The connection to the chosen agent on this computer, continuing `resume` when given. */
export function localFactory(session: DesignSession, resume?: string | null): ConnectionFactory {
  const agent = chatAgent(chatTarget(session));
  const factory: ResumingFactory = async (handlers) => {
    const folder = folderOf(session.base.path) ?? (await homeFolder());
    const { claudeFactory, codexFactory } = await localConnections();
    const make = agent === "codex" ? codexFactory : claudeFactory;
    const model = agent === "codex" ? codexModel : claudeModel;
    return make({
      chatId: chatAgentId(session),
      folder,
      preamble: DESIGN_PREAMBLE,
      model: () => model.getState(),
      resume: resume ?? null,
      trace: (line) => tracer().write(line),
    })(handlers);
  };
  factory.resumes = !!resume;
  return factory;
}

/** A browser chat needs a Mac to run on, and this build has no way to reach one. */
const browserFactory: ConnectionFactory = async () => {
  throw new ExpectedError(SESSION_TEXTS.chooseMac);
};

function designOf(session: DesignSession): PromptDesign {
  const doc = session.store.document();
  const selectedId = session.selected.getState().id;
  return { doc, name: designName(session), focus: screenInView(doc, { pageId: null, centre: null, selectedId }) };
}

/** The activity label: the running step, else what the agent's last part shows it doing. */
export function activityLabel(state: ChatState, names: (id: string) => string | null = () => null): string {
  const last = state.transcript.messages[state.transcript.messages.length - 1];
  const part = last?.role === "agent" ? last.parts[last.parts.length - 1] : undefined;
  if (part?.kind === "tool") {
    const tool = state.transcript.tools[part.toolCallId];
    if (tool && (tool.status === "pending" || tool.status === "in_progress")) return stepText(tool, names);
  }
  if (part?.kind === "text") return "Writing a reply";
  if (part?.kind === "plan") return "Making a plan";
  return "Thinking";
}

function lastRequest(state: ChatState): string | null {
  for (let i = state.transcript.messages.length - 1; i >= 0; i--) {
    const m = state.transcript.messages[i];
    if (m.role !== "user") continue;
    const text = m.parts.find((p) => p.kind === "text");
    if (text && "text" in text) return parseContext(text.text).text;
  }
  return null;
}

function followActivity(session: DesignSession, chat: ChatEngine): () => void {
  const names = (id: string) => givenName(session.store.document(), id) || null;
  const publish = (state: ChatState, before?: ChatState) => {
    const running = state.status === "running";
    if (!before || (before.status === "running") !== running) setAgentTurn(session.id, running);
    const record: AgentActivity = { running, label: running ? activityLabel(state, names) : null, request: lastRequest(state) };
    const old = agentActivity.getState()[session.id];
    if (old && old.running === record.running && old.label === record.label && old.request === record.request) return;
    agentActivity.setState({ [session.id]: record });
  };
  return chat.state.subscribe((state, before) => publish(state, before));
}

/** The chat of a design session, made on first use. */
export function chatFor(session: DesignSession): ChatEngine {
  const existing = chats.get(session.id);
  if (existing) return existing;
  const id = chatAgentId(session);
  const target = chatTarget(session);
  const chat = createChat({
    id,
    factory: chatRunsHere(session) ? localFactory(session) : browserFactory,
    agent: () => chatAgent(target),
    where: target.getState().remote ? "remote" : "local",
    yolo: () => allowEverything.getState(),
    opening: (resumed) => (resumed ? update(designOf(session)) : brief(designOf(session))),
    notify: (title, body) => void notifyIfBackground(title, body),
    report: reportChatFailure,
    trace: (line) => tracer().write(line),
    watcher: (handlers) => watchAgentEdits({ history: session.history, store: session.store, isOurs: ownsEntry(id, false), ...handlers }),
    onSession: (sessionId) => {
      const key = designKey(session);
      if (key && chatAgent(target) === "claude") rememberSession(key, sessionId);
    },
  });
  chats.set(session.id, chat);
  stops.set(session.id, followActivity(session, chat));
  return chat;
}

/** Restarts a chat with a factory, telling it whether the new connection continues a session. */
export function restartChat(chat: ChatEngine, factory: ConnectionFactory): Promise<void> {
  return chat.restart(factory, { resumed: !!(factory as ResumingFactory).resumes });
}

/** Stores the local agent, restarts the chat with a connection to it and starts that in the background. */
export async function switchLocalAgent(session: DesignSession, agent: LocalAgent): Promise<void> {
  chatTarget(session).setState({ agent, remote: null, place: null });
  const chat = chatFor(session);
  await restartChat(chat, chatRunsHere(session) ? localFactory(session) : browserFactory);
  if (chatRunsHere(session)) chat.warm();
}

/** A new chat with the same agent and no session to continue. */
export async function newChat(session: DesignSession): Promise<void> {
  await restartChat(chatFor(session), chatRunsHere(session) ? localFactory(session) : browserFactory);
}

/** Continues the design's last agent session: restarts the chat on it and connects. */
export async function resumeLastChat(session: DesignSession): Promise<boolean> {
  const last = lastSessionOf(session);
  if (!last || !chatRunsHere(session)) return false;
  const chat = chatFor(session);
  await restartChat(chat, localFactory(session, last));
  await chat.connect();
  return true;
}

export interface PendingQuestion {
  text: string;
  ids: string[];
}
/** Per design session: the ask box's question waiting for the chat to open. */
export const pendingQuestions = createStore<Record<string, PendingQuestion>>(() => ({}));

/** The ask box hands its question on; the chat takes it once, when it opens. */
export function askChat(session: DesignSession, question: PendingQuestion): void {
  pendingQuestions.setState({ [session.id]: { text: question.text, ids: [...question.ids] } });
}

export function takePendingQuestion(session: DesignSession): PendingQuestion | null {
  const question = pendingQuestions.getState()[session.id] ?? null;
  if (question) dropPendingQuestion(session.id);
  return question;
}

function dropPendingQuestion(sessionId: string): void {
  if (!(sessionId in pendingQuestions.getState())) return;
  const rest = { ...pendingQuestions.getState() };
  delete rest[sessionId];
  pendingQuestions.setState(rest, true);
}

/** Whether Codex is installed on this computer: asked of the host once per page, null until known. */
export const codexInstalled = createStore<boolean | null>(() => null);
let codexCheck: Promise<boolean> | null = null;

export function checkCodexInstalled(detect: () => Promise<unknown> = hostDetect): Promise<boolean> {
  codexCheck ??= detect().then(
    (answer) => Array.isArray(answer) && answer.some((a) => typeof a === "object" && a !== null && (a as { id?: unknown }).id === "codex" && (a as { detected?: unknown }).detected === true),
    (error: unknown) => {
      log.warn("Could not look for Codex:", error);
      return false;
    },
  ).then((installed) => {
    codexInstalled.setState(installed, true);
    return installed;
  });
  return codexCheck;
}

async function hostDetect(): Promise<unknown> {
  if (!hostPresent) return [];
  const [{ invokeHost }, { HOST_COMMANDS }] = await Promise.all([import("../../shell/bridge"), import("../../shell/host-commands")]);
  return invokeHost(HOST_COMMANDS.detectCodingAgents);
}

/** Remote runs need the hosted backend, a Plovik account and Remote, which this build does not have. */
export async function runOnMac(_session: DesignSession, _target?: RemoteTarget | null): Promise<void> {
  const { notAvailable } = await import("../../shell/services");
  notAvailable(SESSION_TEXTS.remoteRuns);
}

/** Ends the chat of a session that goes (the session's own dispose asks for this). */
export function closeChat(sessionId: string): void {
  const chat = chats.get(sessionId);
  chats.delete(sessionId);
  targets.delete(sessionId);
  chatIds.delete(sessionId);
  dropPendingQuestion(sessionId);
  stops.get(sessionId)?.();
  stops.delete(sessionId);
  setAgentTurn(sessionId, false);
  const activity = { ...agentActivity.getState() };
  delete activity[sessionId];
  agentActivity.setState(activity, true);
  if (chat) void chat.close();
}

/** Stops the running reply, then takes back every change the agent made in it as one undo step. */
export async function stopAndUndo(chat: ChatEngine): Promise<void> {
  try {
    if (chat.state.getState().status !== "idle") {
      await chat.cancel();
      let timer: ReturnType<typeof setTimeout> | undefined;
      await Promise.race([chat.idle(), new Promise<void>((resolve) => (timer = setTimeout(resolve, STOP_WAIT_MS)))]);
      clearTimeout(timer);
    }
    chat.undoLastTurn();
  } catch (error) {
    log.warn("Stop and undo failed:", error);
    toasts.error(SESSION_TEXTS.undoFailed, error);
  }
}

/** Selects the layers that still exist and zooms to them. */
export function showLayers(session: DesignSession, ids: readonly string[]): void {
  const doc = session.store.document();
  const screens = new Set(doc.pages.flatMap((p) => p.items.map((it) => it.id)));
  const live = ids.filter((id) => doc.nodes.has(id) || screens.has(id));
  if (live.length === 0) return;
  session.selected.setState({ id: live[0], ids: live });
  runMenuAction("view.zoomSelection");
}
