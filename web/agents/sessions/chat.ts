// The chat of one design session: its state machine (idle, connecting, running), the queue of
// messages typed meanwhile, the updates that grow its transcript, permission requests and the
// end of each turn. The connection behind it is made lazily by a factory and may be swapped.

import { createStore, type StoreApi } from "zustand/vanilla";
import { messageOf } from "../../shell/errors";
import { ChatFailureError, expectedFailure, FAILURE_MESSAGES, type ChatFailureKind, type ChatFailureTags } from "./failures";
import { applyUpdate, emptyTranscript, errorPart, failOpenTools, userMessage } from "./transcript";
import type {
  AgentPermissionRequest, Chat, ChatImage, ChatScore, ChatState, ChangeSummary, Connection, ConnectionFactory, ConnectionHandlers, Effort,
  QueuedMessage, SessionUpdate, StopReason, Transcript,
} from "./types";
import type { EditWatcher } from "./watch";

export const TURN_END_TEXTS = {
  refusal: "Claude Code declined to go on.",
  maxTokens: "The reply reached its length limit.",
  noticeTitle: "Claude Code",
  cancelled: "The reply was stopped.",
  problem: "The reply stopped with a problem.",
  ready: "The reply is ready.",
  permissionTitle: "Claude Code asks to go on",
} as const;

export interface ChatOptions {
  /** "chat-" and a UUID. */
  id: string;
  factory: ConnectionFactory;
  /** "claude" or "codex", for the failure tags. */
  agent: () => string;
  where?: "local" | "remote";
  /** Whether permission requests are answered at once. */
  yolo: () => boolean;
  /** The text the first message of a connection opens with (the brief, or the update of a resumed session). */
  opening?: (resumed: boolean) => string | null;
  /** Whether the connection continues an earlier session. */
  resumed?: boolean;
  /** The finished-job notice. */
  notify?: (title: string, body: string) => void;
  report?: (failure: ChatFailureError) => void;
  /** The trace sink's line writer; answers whether the line reached it. */
  trace?: (line: Record<string, unknown>) => boolean;
  /** Watches the design's history for this chat's edits, told which turn they belong to. */
  watcher?: (handlers: { onChanges(turnId: string, key: string, summary: ChangeSummary): void; onEditorUndo(turnId: string): void }) => EditWatcher;
  onSession?: (id: string) => void;
  now?: () => number;
  uuid?: () => string;
}

export interface ChatEngine extends Chat {
  readonly state: StoreApi<ChatState>;
  /** The turn running now, or the last one. */
  readonly turnId: string | null;
  /** Takes back the edits the agent made in the last turn; gives false when there were none. */
  undoLastTurn(): boolean;
  /** Resolves when no turn runs (at once when idle). */
  idle(): Promise<void>;
}

const initialState = (): ChatState => ({ transcript: emptyTranscript(), status: "idle", permissions: [], acpSessionId: null, queued: [], traced: false });

export function createChat(options: ChatOptions): ChatEngine {
  const now = options.now ?? (() => Date.now());
  const uuid = options.uuid ?? (() => crypto.randomUUID());
  const store: StoreApi<ChatState> = createStore<ChatState>(initialState);
  const get = () => store.getState();
  const set = (part: Partial<ChatState>) => store.setState(part);
  const edit = (change: (t: Transcript) => Transcript) => set({ transcript: change(get().transcript) });

  let factory = options.factory;
  let resumed = options.resumed ?? false;
  let connection: Connection | null = null;
  let pending: Promise<Connection> | null = null;
  // Each restart begins a new generation: events of an older connection are dropped.
  let generation = 0;
  let sends = 0;
  let opened = false;
  let turnId: string | null = null;
  let agentErrorReported = false;
  const queueIds = { next: 1 };

  const tags = (kind: ChatFailureKind, extra: Partial<ChatFailureTags> = {}): ChatFailureTags => ({
    subsystem: "chat", chatFailure: kind, agent: options.agent(), agentWhere: options.where ?? "local", ...extra,
  });
  const report = (message: string, kind: ChatFailureKind, extra: Partial<ChatFailureTags> = {}, level: "error" | "warning" = "error") =>
    options.report?.(new ChatFailureError(message, tags(kind, extra), level));
  const trace = (line: Record<string, unknown>) => options.trace?.(line) ?? false;

  const watcher = options.watcher?.({
    onChanges(turn, key, summary) {
      edit((t) => withChanges(t, turn, key, summary));
    },
    onEditorUndo(turn) {
      score({ name: "turn-undone", value: 1, turnId: turn });
    },
  });

  const traceStart = (turn: string, prompt: string, images: ChatImage[]) =>
    trace({ type: "start", turn, agent: options.agent(), prompt, sent: now(), images: images.length, chat: options.id, userId: null, promptName: "design-preamble", tags: ["desktop", "design"] });

  const startTurnClock = (id: string) => {
    turnId = id;
    edit((t) => ({ ...t, turnStartedAt: now() }));
    watcher?.begin(id);
  };
  const closeTurn = () => {
    edit((t) => ({ ...t, turnStartedAt: null }));
    watcher?.end();
  };

  const handlersFor = (gen: number): ConnectionHandlers => {
    const live = () => gen === generation;
    return {
      update(update: SessionUpdate) {
        if (!live()) return;
        const { transcript, failedTool } = applyUpdate(get().transcript, update);
        set({ transcript });
        if (turnId) trace({ type: "update", turn: turnId, update });
        if (failedTool) report(FAILURE_MESSAGES.tool(failedTool.name), "tool", { tool: failedTool.name, toolStatus: failedTool.status }, "warning");
      },
      permission(requestId: string, request: AgentPermissionRequest) {
        if (!live()) return;
        const toolCallId = request.toolCall?.toolCallId ?? null;
        const title = request.toolCall?.title || (toolCallId ? get().transcript.tools[toolCallId]?.title : null) || TURN_END_TEXTS.permissionTitle;
        if (options.yolo()) {
          const choice = request.options.find((o) => o.kind === "allow_always") ?? request.options.find((o) => o.kind === "allow_once");
          if (choice) {
            void Promise.resolve(connection?.respond(requestId, choice.optionId)).catch((error) => edit((t) => errorPart(t, messageOf(error))));
            return;
          }
        }
        set({ permissions: [...get().permissions, { requestId, title, toolCallId, options: request.options }] });
      },
      permissionDone(requestId: string) {
        if (!live()) return;
        set({ permissions: get().permissions.filter((p) => p.requestId !== requestId) });
      },
      prompt(text: string, promptTurn: string | null) {
        if (!live()) return;
        if (promptTurn && get().transcript.messages.some((m) => m.role === "user" && m.turnId === promptTurn)) return;
        edit((t) => userMessage(t, text, [], promptTurn ?? uuid()));
      },
      turnEnd(stopReason: StopReason, cause?: string | null) {
        if (!live()) return;
        endTurn(stopReason, cause ?? null);
      },
      error(message: string) {
        if (!live()) return;
        agentErrorReported = true;
        edit((t) => errorPart(t, message));
        report(FAILURE_MESSAGES.agent, "agent");
      },
      session(id: string) {
        if (!live()) return;
        set({ acpSessionId: id });
        options.onSession?.(id);
      },
    };
  };

  /** The connection, made once; a failed creation is forgotten so the next send tries again. */
  const connectionNow = (): Promise<Connection> => {
    if (connection) return Promise.resolve(connection);
    if (!pending) {
      const gen = generation;
      pending = factory(handlersFor(gen)).then(
        (made) => {
          if (gen !== generation) {
            void Promise.resolve(made.close()).catch(() => undefined);
            throw new Error("The chat was restarted.");
          }
          connection = made;
          pending = null;
          return made;
        },
        (error: unknown) => {
          if (gen === generation) pending = null;
          throw error;
        },
      );
    }
    return pending;
  };

  const withOpening = (text: string) => {
    if (opened) return text;
    opened = true;
    const opening = options.opening?.(resumed);
    return opening ? `${opening}\n\n${text}` : text;
  };

  const failSend = (error: unknown, count: number) => {
    const message = messageOf(error);
    if (!agentErrorReported && !expectedFailure(error)) report(FAILURE_MESSAGES.send(error), "send");
    agentErrorReported = false;
    if (count === sends) closeTurn();
    edit((t) => errorPart(t, message));
    set({ status: "idle" });
  };

  const startTurn = async (text: string, images: ChatImage[], effort: Effort, id: string): Promise<void> => {
    const count = ++sends;
    const gen = generation;
    set({ status: "connecting" });
    let made: Connection;
    try {
      made = await connectionNow();
    } catch (error) {
      if (gen === generation) failSend(error, count);
      return;
    }
    if (gen !== generation) return;
    openTurn(made, text, images, id);
    traceStart(id, text, images);
    try {
      const sending = made.send(withOpening(text), images, effort, id);
      // Messages typed while the connection was made go out behind this one.
      sendMidTurn();
      await sending;
      if (gen === generation) agentErrorReported = false;
    } catch (error) {
      if (gen === generation) failSend(error, count);
    }
  };

  const openTurn = (made: Connection, text: string, images: ChatImage[], id: string) => {
    if (!made.echoesPrompts) edit((t) => userMessage(t, text, images, id));
    startTurnClock(id);
    set({ status: "running" });
  };

  const sendMidTurn = () => {
    const made = connection;
    if (!made?.midTurn || get().status !== "running") return;
    const queue = get().queued;
    for (let i = 0; i < queue.length; i++) {
      const item = queue[i];
      if (item.sent) continue;
      if (queue.slice(0, i).some((q) => !q.sent)) return;
      set({ queued: get().queued.map((q) => (q.id === item.id ? { ...q, sent: true } : q)) });
      const gen = generation;
      made.send(item.text, item.images, item.effort, item.turnId).catch((error: unknown) => {
        if (gen !== generation) return;
        if (!expectedFailure(error)) report(FAILURE_MESSAGES.send(error), "send");
        set({ queued: get().queued.filter((q) => q.id !== item.id) });
        edit((t) => errorPart(t, messageOf(error)));
      });
    }
  };

  const drainQueue = () => {
    if (get().status !== "idle") return;
    const [next, ...rest] = get().queued;
    if (!next) return;
    set({ queued: rest });
    void startTurn(next.text, next.images, next.effort, next.turnId);
  };

  const endTurn = (stopReason: StopReason, cause: string | null) => {
    edit(failOpenTools);
    closeTurn();
    trace({ type: "end", turn: turnId, stopReason, cause });
    set({ traced: connection?.traced() ?? false, status: "idle", permissions: [] });
    if (stopReason === "error") report(FAILURE_MESSAGES.turn(stopReason, cause), "turn", { stopReason, ...(cause ? { cause } : {}) });
    if (stopReason === "refusal") edit((t) => errorPart(t, TURN_END_TEXTS.refusal));
    if (stopReason === "max_tokens") edit((t) => errorPart(t, TURN_END_TEXTS.maxTokens));
    const [first, ...rest] = get().queued;
    if (first?.sent && connection) {
      // A message sent during the turn goes on as the next turn: its user message shows now.
      set({ queued: rest });
      openTurn(connection, first.text, first.images, first.turnId);
      traceStart(first.turnId, first.text, first.images);
      return;
    }
    const body = stopReason === "cancelled" ? TURN_END_TEXTS.cancelled : stopReason === "error" || stopReason === "refusal" ? TURN_END_TEXTS.problem : TURN_END_TEXTS.ready;
    options.notify?.(TURN_END_TEXTS.noticeTitle, body);
    drainQueue();
  };

  const score = (value: ChatScore) => {
    if (value.name === "turn-rating" && value.turnId) {
      edit((t) => ({ ...t, ratings: { ...t.ratings, [value.turnId!]: value.value ? 1 : 0 } }));
    }
    void Promise.resolve(connection?.score(value)).catch(() => undefined);
  };

  const waiters = new Set<() => void>();
  store.subscribe((now, before) => {
    if (now.status === "idle" && before.status !== "idle") for (const w of [...waiters]) (waiters.delete(w), w());
  });

  const chat: ChatEngine = {
    id: options.id,
    state: store,
    get turnId() {
      return turnId;
    },
    async send(text, images = [], effort = "medium", label) {
      const body = text.trim();
      if (!body && images.length === 0) return;
      const id = uuid();
      const { status, queued } = get();
      if (status !== "idle" || queued.length > 0) {
        const item: QueuedMessage = { id: `q${queueIds.next++}`, label: label ?? body, text: body, images, effort, turnId: id, sent: false };
        set({ queued: [...queued, item] });
        if (status === "running") sendMidTurn();
        else drainQueue();
        return;
      }
      await startTurn(body, images, effort, id);
    },
    score,
    unqueue(id) {
      set({ queued: get().queued.filter((q) => q.id !== id || q.sent) });
    },
    async cancel() {
      if (!connection) return;
      try {
        await connection.cancel();
      } catch (error) {
        edit((t) => errorPart(t, messageOf(error)));
      }
    },
    respond(requestId, optionId) {
      set({ permissions: get().permissions.filter((p) => p.requestId !== requestId) });
      void Promise.resolve(connection?.respond(requestId, optionId)).catch((error) => edit((t) => errorPart(t, messageOf(error))));
    },
    async connect() {
      if (connection) return;
      const gen = generation;
      set({ status: "connecting" });
      try {
        await connectionNow();
      } catch (error) {
        if (gen !== generation) return;
        if (!expectedFailure(error)) report(FAILURE_MESSAGES.connect(error), "connect");
        edit((t) => errorPart(t, messageOf(error)));
      }
      if (gen === generation && get().status === "connecting") set({ status: "idle" });
    },
    warm() {
      connectionNow().catch(() => undefined);
    },
    async restart(next, how = {}) {
      const old = connection;
      generation++;
      connection = null;
      pending = null;
      opened = false;
      turnId = null;
      sends = 0;
      factory = next;
      resumed = how.resumed ?? false;
      watcher?.end();
      store.setState(initialState(), true);
      if (old) await Promise.resolve(old.close()).catch(() => undefined);
    },
    async close() {
      const old = connection;
      generation++;
      connection = null;
      pending = null;
      watcher?.dispose();
      if (get().status !== "idle") set({ status: "idle", permissions: [] });
      if (old) await Promise.resolve(old.close()).catch(() => undefined);
    },
    undoLastTurn() {
      if (!watcher || !turnId) return false;
      const keys = new Set(watcher.undoTurn(turnId));
      if (keys.size === 0) return false;
      edit((t) => ({
        ...t,
        messages: t.messages.map((m) => (m.parts.some((p) => p.kind === "changes" && keys.has(p.key)) ? { ...m, parts: m.parts.map((p) => (p.kind === "changes" && keys.has(p.key) ? { ...p, undone: true } : p)) } : m)),
      }));
      return true;
    },
    idle() {
      if (get().status === "idle") return Promise.resolve();
      return new Promise((resolve) => waiters.add(resolve));
    },
  };
  return chat;
}

/** Adds the turn's change summary, or updates it when the history merged the entry. */
function withChanges(t: Transcript, turn: string, key: string, summary: ChangeSummary): Transcript {
  const at = t.messages.findIndex((m) => m.parts.some((p) => p.kind === "changes" && p.key === key));
  if (at !== -1) {
    const messages = [...t.messages];
    const m = messages[at];
    messages[at] = { ...m, parts: m.parts.map((p) => (p.kind === "changes" && p.key === key ? { ...p, summary } : p)) };
    return { ...t, messages };
  }
  // The summary goes to the agent's reply of that turn: the last agent message after the turn's user message.
  const userAt = t.messages.findIndex((m) => m.role === "user" && m.turnId === turn);
  const last = t.messages[t.messages.length - 1];
  const part = { kind: "changes" as const, key, summary, undone: false };
  if (last && last.role === "agent" && t.messages.length - 1 > userAt) {
    return { ...t, messages: [...t.messages.slice(0, -1), { ...last, parts: [...last.parts, part] }] };
  }
  return { ...t, messages: [...t.messages, { id: `m${t.nextId}`, role: "agent", parts: [part] }], nextId: t.nextId + 1 };
}
