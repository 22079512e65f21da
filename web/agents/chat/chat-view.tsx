// The chat panel under the layers: header, the messages, permission cards, the running plan,
// the queue and the composer, all drawn from one chat's store.

import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { useStore } from "zustand";
import { Flag, History, MessageSquarePlus, ShieldCheck, ShieldQuestion, ThumbsDown, ThumbsUp } from "lucide-react";
import type { TabContext } from "../../session/design/context";
import { Icon } from "../../shell/kit/icon";
import { cn } from "../../shell/kit/cn";
import { toasts } from "../../shell/kit/toasts";
import { allowEverything } from "../../shell/settings/stores";
import { findLayer, layerLabel, type LayerNamer } from "../prompts";
import type { Chat, ChatState, LocalAgent, PermissionRequest, PlanEntry, QueuedMessage } from "../sessions/types";
import { Composer } from "./composer-view";
import type { ChatControls } from "./controls";

export type { ChatControls };
import { MessageList } from "./message-list";
import { PlanList } from "./message-view";
import { activityLabel, elapsedText, statusLine } from "./status";
import { AGENT_NAMES, CHAT_TEXTS } from "./texts";

export function useChatState(chat: Chat): ChatState {
  return useSyncExternalStore(
    useCallback((listener) => chat.state.subscribe(listener), [chat]),
    () => chat.state.getState(),
  );
}

/** The status line for screen readers, kept across renders from the previous state. */
function useStatusLine(state: ChatState, agent: string): string {
  const previous = useRef<ChatState | null>(null);
  const text = useRef("");
  if (previous.current !== state) {
    text.current = statusLine(previous.current, state, agent, text.current);
    previous.current = state;
  }
  return text.current;
}

function useNow(running: boolean): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!running) return;
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [running]);
  return now;
}

function HeaderButton({ label, onClick, disabled, pressed, children }: { label: string; onClick(): void; disabled?: boolean; pressed?: boolean; children: React.ReactNode }) {
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      aria-pressed={pressed}
      disabled={disabled}
      onClick={onClick}
      className={cn("grid size-6 place-items-center rounded text-neutral-400 hover:bg-neutral-800 hover:text-neutral-100 disabled:opacity-40", pressed && "text-violet-300")}
    >
      {children}
    </button>
  );
}

function Header({ state, controls, agent }: { state: ChatState; controls: ChatControls; agent: string }) {
  const yolo = useStore(allowEverything);
  const empty = state.transcript.messages.length === 0;
  return (
    <div className="flex h-9 shrink-0 items-center gap-1 px-3">
      <h2 className="flex-1 text-xs font-medium text-neutral-200">{CHAT_TEXTS.header}</h2>
      {empty && controls.resume ? (
        <HeaderButton label={CHAT_TEXTS.resume} onClick={controls.resume}>
          <Icon icon={History} />
        </HeaderButton>
      ) : null}
      <HeaderButton label={yolo ? CHAT_TEXTS.yoloOn(agent) : CHAT_TEXTS.yoloOff} pressed={yolo} onClick={() => allowEverything.setState(!yolo, true)}>
        <Icon icon={yolo ? ShieldCheck : ShieldQuestion} />
      </HeaderButton>
      <HeaderButton label={CHAT_TEXTS.flag} disabled={empty} onClick={() => toasts.info(CHAT_TEXTS.flagNotAvailable)}>
        <Icon icon={Flag} />
      </HeaderButton>
      {state.status === "idle" && !empty ? (
        <HeaderButton label={CHAT_TEXTS.newChat} onClick={controls.newChat}>
          <Icon icon={MessageSquarePlus} />
        </HeaderButton>
      ) : null}
    </div>
  );
}

function PermissionCard({ request, onAnswer }: { request: PermissionRequest; onAnswer(optionId: string): void }) {
  const first = useRef<HTMLButtonElement>(null);
  useEffect(() => first.current?.focus(), []);
  const rejects = request.options.some((o) => o.kind.startsWith("reject"));
  return (
    <div role="alertdialog" aria-label={CHAT_TEXTS.permission} className="mx-3 flex flex-col gap-2 rounded-md border border-amber-500/40 bg-amber-500/10 p-2">
      <p className="text-xs text-neutral-100">{request.title}</p>
      <div className="flex flex-wrap gap-1.5">
        {request.options.map((option, index) => (
          <button
            key={option.optionId}
            ref={index === 0 ? first : undefined}
            type="button"
            onClick={() => onAnswer(option.optionId)}
            className={cn("h-6 rounded px-2 text-[11px]", option.kind === "allow_once" ? "bg-violet-600 text-white hover:bg-violet-500" : "bg-neutral-800 text-neutral-200 hover:bg-neutral-700")}
          >
            {option.name}
          </button>
        ))}
        {!rejects ? (
          <button ref={request.options.length === 0 ? first : undefined} type="button" onClick={() => onAnswer("")} className="h-6 rounded bg-neutral-800 px-2 text-[11px] text-neutral-200 hover:bg-neutral-700">
            {CHAT_TEXTS.deny}
          </button>
        ) : null}
      </div>
    </div>
  );
}

function Queue({ items, onRemove }: { items: QueuedMessage[]; onRemove(id: string): void }) {
  if (items.length === 0) return null;
  return (
    <section aria-label={CHAT_TEXTS.queue} className="mx-3 flex flex-col gap-1">
      <p className="text-[10px] font-medium tracking-wide text-neutral-500 uppercase">{CHAT_TEXTS.queue}</p>
      <ul className="flex flex-col gap-1">
        {items.map((item) => (
          <li key={item.id} className="flex items-center gap-2 rounded bg-neutral-800/60 px-2 py-1 text-[11px]">
            <span className="shrink-0 text-neutral-500">{item.sent ? CHAT_TEXTS.sent : CHAT_TEXTS.queued}</span>
            <span className="min-w-0 flex-1 truncate text-neutral-200">{item.label || CHAT_TEXTS.pictures(item.images.length)}</span>
            {!item.sent ? (
              <button type="button" className="text-neutral-500 hover:text-neutral-200" aria-label={CHAT_TEXTS.unqueue} title={CHAT_TEXTS.unqueue} onClick={() => onRemove(item.id)}>
                ×
              </button>
            ) : null}
          </li>
        ))}
      </ul>
    </section>
  );
}

/** The plan of the running turn: the last plan part of the last agent message. */
function runningPlan(state: ChatState): PlanEntry[] | null {
  if (state.status !== "running") return null;
  const last = state.transcript.messages.at(-1);
  if (!last || last.role !== "agent") return null;
  for (let i = last.parts.length - 1; i >= 0; i--) {
    const part = last.parts[i];
    if (part.kind === "plan") return part.entries.some((e) => e.status !== "completed") ? part.entries : null;
  }
  return null;
}

/** The turn the last agent message answered: the turn id of the user message before it. */
function lastTurnId(state: ChatState): string | null {
  const messages = state.transcript.messages;
  if (messages.at(-1)?.role !== "agent") return null;
  for (let i = messages.length - 1; i >= 0; i--) if (messages[i].role === "user") return messages[i].turnId ?? null;
  return null;
}

function Rating({ chat, state }: { chat: Chat; state: ChatState }) {
  const turnId = lastTurnId(state);
  if (state.status !== "idle" || !state.traced || !turnId) return null;
  const rated = state.transcript.ratings[turnId];
  const rate = (value: 0 | 1) => chat.score({ name: "turn-rating", value, turnId });
  return (
    <div className="flex gap-1">
      <HeaderButton label={CHAT_TEXTS.goodReply} pressed={rated === 1} onClick={() => rate(1)}>
        <Icon icon={ThumbsUp} size={12} />
      </HeaderButton>
      <HeaderButton label={CHAT_TEXTS.badReply} pressed={rated === 0} onClick={() => rate(0)}>
        <Icon icon={ThumbsDown} size={12} />
      </HeaderButton>
    </div>
  );
}

function Messages({ state, names, onShowLayers, chat }: { state: ChatState; names: LayerNamer; onShowLayers(ids: string[]): void; chat: Chat }) {
  const { messages, tools, turnStartedAt } = state.transcript;
  const running = state.status === "running";
  const now = useNow(running);
  const log = useRef<HTMLDivElement>(null);
  const pinned = useRef(true);
  // Stays at the bottom while new output arrives, unless the user scrolled up to read.
  useEffect(() => {
    const element = log.current;
    if (element && pinned.current) element.scrollTop = element.scrollHeight;
  });
  return (
    <div
      ref={log}
      role="log"
      aria-label={CHAT_TEXTS.messages}
      onScroll={(event) => {
        const element = event.currentTarget;
        pinned.current = element.scrollHeight - element.scrollTop - element.clientHeight < 24;
      }}
      className="flex min-h-0 flex-1 flex-col gap-3 overflow-y-auto px-3 py-2"
    >
      <MessageList messages={messages} tools={tools} names={names} running={running} onShowLayers={onShowLayers} />
      {running ? (
        <p className="flex items-center gap-2 text-[11px] text-neutral-400" data-running="">
          <span className="size-1.5 animate-pulse rounded-full bg-violet-400" />
          <span className="min-w-0 flex-1 truncate">{activityLabel(state, names)}</span>
          {turnStartedAt !== null ? <span className="tabular-nums">{elapsedText(now - turnStartedAt)}</span> : null}
        </p>
      ) : null}
      <Rating chat={chat} state={state} />
    </div>
  );
}

export function ChatView({ ctx, controls }: { ctx: TabContext; controls: ChatControls }) {
  const { chat } = controls;
  const state = useChatState(chat);
  const agent = AGENT_NAMES[controls.agent];
  const status = useStatusLine(state, agent);
  const store = ctx.session.store;
  const names = useMemo<LayerNamer>(
    () => (id) => {
      const doc = store.document();
      return findLayer(doc, id) ? layerLabel(doc, id) : null;
    },
    [store],
  );
  const plan = runningPlan(state);
  return (
    <section aria-label={CHAT_TEXTS.header} className="flex h-full min-h-0 flex-col" data-chat-status={state.status}>
      <Header state={state} controls={controls} agent={agent} />
      <p role="status" className="sr-only">
        {status}
      </p>
      <Messages state={state} names={names} onShowLayers={controls.showLayers} chat={chat} />
      <div className="flex shrink-0 flex-col gap-2 pb-2">
        {state.permissions.map((request) => (
          <PermissionCard key={request.requestId} request={request} onAnswer={(optionId) => chat.respond(request.requestId, optionId)} />
        ))}
        {state.status === "connecting" ? <p className="mx-3 text-[11px] text-neutral-400">{CHAT_TEXTS.starting(agent)}</p> : null}
        {plan ? (
          <div className="mx-3">
            <PlanList entries={plan} />
          </div>
        ) : null}
        <Queue items={state.queued} onRemove={(id) => chat.unqueue(id)} />
        <Composer ctx={ctx} controls={controls} state={state} />
      </div>
    </section>
  );
}
