// The transcript's messages in runs of a fixed size. A streamed chunk changes only the last message,
// so only the last run draws again; the others are compared by their messages and skipped. Each run
// is laid out and painted only while it is near the view, so a long chat costs a handful of boxes
// instead of one per message.

import { memo } from "react";
import type { LayerNamer } from "../prompts";
import type { ChatMessage, ToolCall } from "../sessions/types";
import { MessageView } from "./message-view";

/** Messages per run. A message stays in its run for good: runs are cut by position and the transcript only grows. */
export const RUN_LENGTH = 20;

interface RunProps {
  messages: readonly ChatMessage[];
  tools: Record<string, ToolCall>;
  names: LayerNamer;
  /** Which message of the run is live (the last while a turn runs), or -1. */
  live: number;
  onShowLayers(ids: string[]): void;
}

/** The runs of `messages`: message `i` is in run `floor(i / RUN_LENGTH)`. */
export function messageRuns<T>(messages: readonly T[], length = RUN_LENGTH): T[][] {
  const runs: T[][] = [];
  for (let at = 0; at < messages.length; at += length) runs.push(messages.slice(at, at + length));
  return runs;
}

/** A run draws again only when one of its messages, or a tool call one of them shows, changed. */
export function sameRun(a: RunProps, b: RunProps): boolean {
  if (a.messages.length !== b.messages.length || a.live !== b.live || a.names !== b.names || a.onShowLayers !== b.onShowLayers) return false;
  for (let i = 0; i < a.messages.length; i++) {
    const message = a.messages[i];
    if (message !== b.messages[i]) return false;
    for (const part of message.parts) if (part.kind === "tool" && a.tools[part.toolCallId] !== b.tools[part.toolCallId]) return false;
  }
  return true;
}

const MessageRun = memo(function MessageRun({ messages, tools, names, live, onShowLayers }: RunProps) {
  return (
    <div className="flex flex-col gap-3 [contain-intrinsic-size:auto_1200px] [content-visibility:auto]" data-run="">
      {messages.map((message, index) => (
        <MessageView key={message.id} message={message} tools={tools} names={names} live={index === live} onShowLayers={onShowLayers} />
      ))}
    </div>
  );
}, sameRun);

export function MessageList({ messages, tools, names, running, onShowLayers }: { messages: readonly ChatMessage[]; tools: Record<string, ToolCall>; names: LayerNamer; running: boolean; onShowLayers(ids: string[]): void }) {
  const runs = messageRuns(messages);
  const last = runs.length - 1;
  return (
    <>
      {runs.map((run, index) => (
        <MessageRun key={index} messages={run} tools={tools} names={names} live={running && index === last ? run.length - 1 : -1} onShowLayers={onShowLayers} />
      ))}
    </>
  );
}
