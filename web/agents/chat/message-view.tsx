// One message of a chat's transcript: the user's bubble with its highlighted mentions, or the
// agent's parts (text, thinking, tool rows, plan, change summaries, errors).

import { memo, useState, type ReactNode } from "react";
import { Check, ChevronRight, CircleAlert, Eye, FilePen, Globe, Loader, Move, Search, SquareTerminal, Trash2, Wrench, type LucideIcon } from "lucide-react";
import { Icon } from "../../shell/kit/icon";
import { cn } from "../../shell/kit/cn";
import { parseContext, stepText, type LayerNamer } from "../prompts";
import type { ChangeSummary, ChatMessage, LayerRef, MessagePart, PlanEntry, ToolCall } from "../sessions/types";
import { AgentMarkdown } from "./markdown";
import { CHAT_TEXTS } from "./texts";

export const OUTPUT_LIMIT = 8000;
export const CHANGE_NAMES_SHOWN = 8;

/** Agent output as the panel shows it: at most 8000 characters, then "…". */
export function cutOutput(text: string, limit = OUTPUT_LIMIT): string {
  return text.length > limit ? `${text.slice(0, limit)}…` : text;
}

function shown(value: unknown): string {
  if (value === null || value === undefined) return "";
  if (typeof value === "string") return value;
  try {
    return JSON.stringify(value, null, 2) ?? "";
  } catch {
    return String(value);
  }
}

const KIND_ICONS: Record<string, LucideIcon> = { read: Eye, edit: FilePen, delete: Trash2, move: Move, search: Search, execute: SquareTerminal, fetch: Globe };

/** Splits text around "@name" mentions so they can be highlighted; longer names first. */
export function mentionRuns(text: string, names: readonly string[]): { text: string; mention: boolean }[] {
  const wanted = [...new Set(names)].filter(Boolean).sort((a, b) => b.length - a.length);
  if (wanted.length === 0) return [{ text, mention: false }];
  const runs: { text: string; mention: boolean }[] = [];
  let at = 0;
  let plain = "";
  while (at < text.length) {
    const name = text[at] === "@" ? wanted.find((n) => text.startsWith(`@${n}`, at)) : undefined;
    if (name) {
      if (plain) runs.push({ text: plain, mention: false });
      plain = "";
      runs.push({ text: `@${name}`, mention: true });
      at += name.length + 1;
    } else {
      plain += text[at];
      at += 1;
    }
  }
  if (plain) runs.push({ text: plain, mention: false });
  return runs;
}

function UserMessage({ message }: { message: ChatMessage }) {
  const pictures = message.parts.filter((p): p is Extract<MessagePart, { kind: "image" }> => p.kind === "image");
  const raw = message.parts
    .filter((p): p is Extract<MessagePart, { kind: "text" }> => p.kind === "text")
    .map((p) => p.text)
    .join("");
  const parsed = parseContext(raw);
  const names = parsed.mentions.map((m) => m.name);
  return (
    <div className="flex flex-col items-end gap-1" data-role="user">
      {pictures.length ? (
        <div className="flex flex-wrap justify-end gap-1">
          {pictures.map((p, index) => (
            <img key={index} alt={p.image.name} src={`data:${p.image.mimeType};base64,${p.image.data}`} className="h-16 max-w-32 rounded object-cover" />
          ))}
        </div>
      ) : null}
      {parsed.text ? (
        <div className="max-w-[90%] rounded-lg bg-neutral-800 px-2.5 py-1.5 text-xs whitespace-pre-wrap break-words text-neutral-100">
          {mentionRuns(parsed.text, names).map((run, index) =>
            run.mention ? (
              <span key={index} className="rounded bg-violet-500/25 px-0.5 text-violet-200">
                {run.text}
              </span>
            ) : (
              run.text
            ),
          )}
        </div>
      ) : null}
      {parsed.selected[0] ? <p className="text-[11px] text-neutral-500">{CHAT_TEXTS.withSelected(parsed.selected[0].name)}</p> : null}
    </div>
  );
}

function Expandable({ summary, children, className }: { summary: ReactNode; children: ReactNode; className?: string }) {
  const [open, setOpen] = useState(false);
  return (
    <div className={className}>
      <button type="button" aria-expanded={open} onClick={() => setOpen(!open)} className="flex w-full min-w-0 items-center gap-1.5 text-left text-[11px] text-neutral-400 hover:text-neutral-200">
        <Icon icon={ChevronRight} size={12} className={cn("shrink-0 transition-transform", open && "rotate-90")} />
        {summary}
      </button>
      {open ? <div className="mt-1 ml-4 flex flex-col gap-1.5">{children}</div> : null}
    </div>
  );
}

function Thinking({ text, live }: { text: string; live: boolean }) {
  const lastLine = text.trim().split("\n").at(-1) ?? "";
  return (
    <Expandable
      summary={
        <span className="min-w-0 truncate">
          <span className="font-medium">{live ? CHAT_TEXTS.thinking : CHAT_TEXTS.thought}</span>
          {lastLine ? <span className="text-neutral-500"> {lastLine}</span> : null}
        </span>
      }
    >
      <p className="text-[11px] whitespace-pre-wrap text-neutral-400">{cutOutput(text)}</p>
    </Expandable>
  );
}

function Section({ title, text }: { title: string; text: string }) {
  if (!text) return null;
  return (
    <div>
      <p className="text-[10px] font-medium tracking-wide text-neutral-500 uppercase">{title}</p>
      <pre className="max-h-48 overflow-auto rounded bg-neutral-950 p-1.5 font-mono text-[10px] whitespace-pre-wrap text-neutral-300">{cutOutput(text)}</pre>
    </div>
  );
}

function diffText(oldText: string | null, newText: string): string {
  const removed = (oldText ?? "").split("\n").filter((line, index, all) => line !== "" || index < all.length - 1);
  const added = newText.split("\n");
  return [...(oldText ? removed.map((line) => `- ${line}`) : []), ...added.map((line) => `+ ${line}`)].join("\n");
}

function StatusIcon({ status }: { status: ToolCall["status"] }) {
  if (status === "completed") return <Icon icon={Check} size={12} className="shrink-0 text-emerald-400" aria-label={CHAT_TEXTS.done} aria-hidden={false} role="img" />;
  if (status === "failed") return <Icon icon={CircleAlert} size={12} className="shrink-0 text-red-400" aria-label={CHAT_TEXTS.failed} aria-hidden={false} role="img" />;
  return <Icon icon={Loader} size={12} className="shrink-0 animate-spin text-neutral-400" aria-label={CHAT_TEXTS.running} aria-hidden={false} role="img" />;
}

function ToolRow({ call, names }: { call: ToolCall; names?: LayerNamer }) {
  const input = (call.input ?? {}) as Record<string, unknown>;
  const code = call.kind === "execute" || call.name.endsWith("__execute") ? shown(input.input ?? input.code ?? input.command) : "";
  const failed = call.status === "failed";
  const output = call.text || shown(call.output);
  return (
    <Expandable
      className="rounded border border-neutral-800 px-1.5 py-1"
      summary={
        <>
          <Icon icon={KIND_ICONS[call.kind] ?? Wrench} size={12} className="shrink-0" />
          <span className="min-w-0 flex-1 truncate text-neutral-300" data-step="">
            {stepText(call, names)}
          </span>
          <StatusIcon status={call.status} />
        </>
      }
    >
      <Section title={CHAT_TEXTS.toolName} text={call.name} />
      {call.locations.length ? (
        <ul className="font-mono text-[10px] text-neutral-400">
          {call.locations.map((location, index) => (
            <li key={index}>{location.line !== undefined && location.line !== null ? `${location.path}:${location.line}` : location.path}</li>
          ))}
        </ul>
      ) : null}
      <Section title={CHAT_TEXTS.code} text={code} />
      {!code ? <Section title={CHAT_TEXTS.input} text={shown(call.input)} /> : null}
      {call.diffs.map((diff, index) => (
        <Section key={index} title={CHAT_TEXTS.changeTo(diff.path)} text={diffText(diff.oldText, diff.newText)} />
      ))}
      <Section title={failed ? CHAT_TEXTS.error : CHAT_TEXTS.result} text={output} />
    </Expandable>
  );
}

export function PlanList({ entries }: { entries: PlanEntry[] }) {
  const done = entries.filter((e) => e.status === "completed").length;
  return (
    <div className="rounded border border-neutral-800 px-2 py-1.5" role="group" aria-label={CHAT_TEXTS.plan}>
      <p className="flex justify-between text-[11px] font-medium text-neutral-300">
        <span>{CHAT_TEXTS.plan}</span>
        <span className="font-normal text-neutral-500">{CHAT_TEXTS.planDone(done, entries.length)}</span>
      </p>
      <ul className="mt-1 flex flex-col gap-0.5">
        {entries.map((entry, index) => (
          <li key={index} className={cn("flex gap-1.5 text-[11px]", entry.status === "completed" ? "text-neutral-500 line-through" : "text-neutral-300")}>
            <span className="shrink-0 text-neutral-500">{CHAT_TEXTS.planStates[entry.status]}</span>
            <span className="min-w-0">{entry.content}</span>
          </li>
        ))}
      </ul>
    </div>
  );
}

function ChangeGroup({ layers, undone, onShow }: { layers: LayerRef[]; undone: boolean; onShow?: (ids: string[]) => void }) {
  if (layers.length === 0) return null;
  const first = layers.slice(0, CHANGE_NAMES_SHOWN);
  const rest = layers.length - first.length;
  return (
    <p className="flex flex-wrap gap-x-1.5 text-[11px]">
      {first.map((layer) =>
        undone || !onShow ? (
          <span key={layer.id} className="text-neutral-400">
            {layer.name}
          </span>
        ) : (
          <button key={layer.id} type="button" className="text-violet-300 hover:underline" onClick={() => onShow([layer.id])}>
            {layer.name}
          </button>
        ),
      )}
      {rest > 0 ? <span className="text-neutral-500">{CHAT_TEXTS.andMore(rest)}</span> : null}
    </p>
  );
}

export function ChangesCard({ summary, undone, onShow }: { summary: ChangeSummary; undone: boolean; onShow?: (ids: string[]) => void }) {
  return (
    <div className={cn("flex flex-col gap-0.5 rounded border border-violet-500/30 bg-violet-500/5 px-2 py-1.5", undone && "opacity-60")} data-changes="">
      <p className="flex justify-between text-[11px] font-medium text-neutral-200">
        <span>{CHAT_TEXTS.changes(summary.added.length, summary.changed.length, summary.removed.length)}</span>
        {undone ? <span className="font-normal text-neutral-400">{CHAT_TEXTS.undone}</span> : null}
      </p>
      <ChangeGroup layers={summary.added} undone={undone} onShow={onShow} />
      <ChangeGroup layers={summary.changed} undone={undone} onShow={onShow} />
      <ChangeGroup layers={summary.removed} undone />
    </div>
  );
}

export interface MessageViewProps {
  message: ChatMessage;
  tools: Record<string, ToolCall>;
  /** The design's layer-name lookup. */
  names?: LayerNamer;
  /** The message is the last one while its turn runs. */
  live?: boolean;
  onShowLayers?: (ids: string[]) => void;
}

function AgentPart({ part, tools, names, live, onShowLayers }: { part: MessagePart } & Omit<MessageViewProps, "message">) {
  switch (part.kind) {
    case "text":
      return <AgentMarkdown text={cutOutput(part.text)} />;
    case "thinking":
      return <Thinking text={part.text} live={live === true} />;
    case "tool": {
      const call = tools[part.toolCallId];
      return call ? <ToolRow call={call} names={names} /> : null;
    }
    case "plan":
      return <PlanList entries={part.entries} />;
    case "changes":
      return <ChangesCard summary={part.summary} undone={part.undone} onShow={onShowLayers} />;
    case "error":
      return (
        <p role="alert" className="rounded border border-red-500/40 bg-red-500/10 px-2 py-1 text-[11px] text-red-200">
          {part.text}
        </p>
      );
    default:
      return null;
  }
}

/** A message draws again only when it, or one of its own tool calls, changed: a streamed chunk redraws one message. */
function sameMessage(a: MessageViewProps, b: MessageViewProps): boolean {
  if (a.message !== b.message || a.names !== b.names || a.live !== b.live || a.onShowLayers !== b.onShowLayers) return false;
  return a.message.parts.every((part) => part.kind !== "tool" || a.tools[part.toolCallId] === b.tools[part.toolCallId]);
}

export const MessageView = memo(function MessageView({ message, tools, names, live, onShowLayers }: MessageViewProps) {
  if (message.role === "user") return <UserMessage message={message} />;
  return (
    <div className="flex flex-col gap-1.5" data-role="agent">
      {message.parts.map((part, index) => (
        <AgentPart key={index} part={part} tools={tools} names={names} live={live && index === message.parts.length - 1} onShowLayers={onShowLayers} />
      ))}
    </div>
  );
}, sameMessage);
