// How agent updates change a transcript: chunks join the last message of their role, tool
// calls are kept by id, a to-do tool and the agent's plan become the plan part.

import type { ChatImage, ChatMessage, MessagePart, PlanEntry, PlanStatus, SessionUpdate, ToolCall, ToolDiff, ToolLocation, ToolStatus, Transcript } from "./types";

export function emptyTranscript(): Transcript {
  return { messages: [], tools: {}, nextId: 1, turnStartedAt: null, ratings: {} };
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const text = (v: unknown): string | null => (typeof v === "string" ? v : null);

/** A new message at the end; gives the transcript and the message's id. */
export function addMessage(t: Transcript, role: ChatMessage["role"], parts: MessagePart[], turnId?: string): Transcript {
  const message: ChatMessage = { id: `m${t.nextId}`, role, parts, ...(turnId ? { turnId } : {}) };
  return { ...t, messages: [...t.messages, message], nextId: t.nextId + 1 };
}

export function userMessage(t: Transcript, body: string, images: readonly ChatImage[], turnId: string): Transcript {
  const parts: MessagePart[] = [...images.map((image) => ({ kind: "image" as const, image })), ...(body ? [{ kind: "text" as const, text: body }] : [])];
  return addMessage(t, "user", parts, turnId);
}

/** Changes the last message of that role when it is the last message, else starts one. */
function withLastOf(t: Transcript, role: ChatMessage["role"], change: (parts: MessagePart[]) => MessagePart[]): Transcript {
  const last = t.messages[t.messages.length - 1];
  if (last && last.role === role) {
    const messages = t.messages.slice(0, -1);
    messages.push({ ...last, parts: change(last.parts) });
    return { ...t, messages };
  }
  return addMessage(t, role, change([]));
}

export function appendPart(t: Transcript, role: ChatMessage["role"], part: MessagePart): Transcript {
  return withLastOf(t, role, (parts) => [...parts, part]);
}

export function errorPart(t: Transcript, message: string): Transcript {
  return appendPart(t, "agent", { kind: "error", text: message });
}

function appendText(t: Transcript, role: ChatMessage["role"], kind: "text" | "thinking", chunk: string): Transcript {
  return withLastOf(t, role, (parts) => {
    const last = parts[parts.length - 1];
    if (last && last.kind === kind) return [...parts.slice(0, -1), { kind, text: last.text + chunk }];
    return [...parts, { kind, text: chunk }];
  });
}

function setPlan(t: Transcript, entries: PlanEntry[]): Transcript {
  return withLastOf(t, "agent", (parts) => {
    const at = parts.findIndex((p) => p.kind === "plan");
    if (at === -1) return [...parts, { kind: "plan", entries }];
    const next = [...parts];
    next[at] = { kind: "plan", entries };
    return next;
  });
}

const PLAN_STATUSES: readonly PlanStatus[] = ["pending", "in_progress", "completed"];
function planEntries(list: unknown): PlanEntry[] {
  if (!Array.isArray(list)) return [];
  return list.filter(isRecord).map((e) => ({
    content: text(e.content) ?? "",
    status: PLAN_STATUSES.includes(e.status as PlanStatus) ? (e.status as PlanStatus) : "pending",
  }));
}

const TOOL_STATUSES: readonly ToolStatus[] = ["pending", "in_progress", "completed", "failed"];

function agentToolName(update: SessionUpdate): string | null {
  const meta = update._meta;
  if (!isRecord(meta) || !isRecord(meta.claudeCode)) return null;
  return text(meta.claudeCode.toolName);
}

function contentText(content: unknown): string | null {
  if (!Array.isArray(content)) return null;
  const texts: string[] = [];
  for (const c of content) {
    if (!isRecord(c)) continue;
    if (c.type === "content" && isRecord(c.content) && c.content.type === "text" && typeof c.content.text === "string") texts.push(c.content.text);
  }
  return texts.length ? texts.join("\n") : null;
}

function contentDiffs(content: unknown): ToolDiff[] | null {
  if (!Array.isArray(content)) return null;
  const diffs = content.filter((c) => isRecord(c) && c.type === "diff").map((c) => c as Record<string, unknown>);
  if (!diffs.length) return null;
  return diffs.map((d) => ({ path: text(d.path) ?? "", oldText: text(d.oldText), newText: text(d.newText) ?? "" }));
}

function toolLocations(v: unknown): ToolLocation[] | null {
  if (!Array.isArray(v)) return null;
  return v.filter(isRecord).map((l) => ({ path: text(l.path) ?? "", ...(typeof l.line === "number" ? { line: l.line } : {}) }));
}

/** The record of a tool call after an update; the fields the update leaves out stay. */
function mergeTool(old: ToolCall | undefined, update: SessionUpdate, id: string): ToolCall {
  const title = text(update.title);
  const name = agentToolName(update) ?? old?.name ?? title ?? "tool";
  return {
    id,
    name,
    title: title ?? old?.title ?? "Tool call",
    kind: text(update.kind) ?? old?.kind ?? "other",
    status: TOOL_STATUSES.includes(update.status as ToolStatus) ? (update.status as ToolStatus) : (old?.status ?? "pending"),
    input: "rawInput" in update ? update.rawInput : old?.input,
    output: "rawOutput" in update ? update.rawOutput : old?.output,
    text: contentText(update.content) ?? old?.text ?? "",
    locations: toolLocations(update.locations) ?? old?.locations ?? [],
    diffs: contentDiffs(update.content) ?? old?.diffs ?? [],
  };
}

export interface UpdateOutcome {
  transcript: Transcript;
  /** A tool call that turned failed with this update. */
  failedTool: ToolCall | null;
}

/** Applies one agent update; unknown kinds change nothing. */
export function applyUpdate(t: Transcript, update: SessionUpdate): UpdateOutcome {
  const same = { transcript: t, failedTool: null };
  const chunk = isRecord(update.content) ? update.content : null;
  switch (update.sessionUpdate) {
    case "user_message_chunk":
    case "agent_message_chunk":
    case "agent_thought_chunk": {
      if (!chunk) return same;
      const role = update.sessionUpdate === "user_message_chunk" ? "user" : "agent";
      if (chunk.type === "text" && typeof chunk.text === "string") {
        return { transcript: appendText(t, role, update.sessionUpdate === "agent_thought_chunk" ? "thinking" : "text", chunk.text), failedTool: null };
      }
      if (chunk.type === "image" && typeof chunk.data === "string" && role === "user") {
        const image: ChatImage = { name: "image", mimeType: text(chunk.mimeType) ?? "image/png", data: chunk.data };
        return { transcript: appendPart(t, "user", { kind: "image", image }), failedTool: null };
      }
      return same;
    }
    case "tool_call":
    case "tool_call_update": {
      const id = text(update.toolCallId);
      if (!id) return same;
      const old = t.tools[id];
      const tool = mergeTool(old, update, id);
      if (tool.name === "TodoWrite") {
        const input = isRecord(tool.input) ? tool.input : {};
        const tools = { ...t.tools, [id]: tool };
        return { transcript: setPlan({ ...t, tools }, planEntries(input.todos)), failedTool: null };
      }
      let next: Transcript = { ...t, tools: { ...t.tools, [id]: tool } };
      const shown = t.messages.some((m) => m.parts.some((p) => p.kind === "tool" && p.toolCallId === id));
      if (!shown) next = appendPart(next, "agent", { kind: "tool", toolCallId: id });
      const failedTool = tool.status === "failed" && old?.status !== "failed" ? tool : null;
      return { transcript: next, failedTool };
    }
    case "plan":
      return { transcript: setPlan(t, planEntries(update.entries)), failedTool: null };
    default:
      return same;
  }
}

/** Pending and running tool calls of an ended turn did not finish. */
export function failOpenTools(t: Transcript): Transcript {
  let changed = false;
  const tools: Record<string, ToolCall> = {};
  for (const [id, tool] of Object.entries(t.tools)) {
    if (tool.status === "pending" || tool.status === "in_progress") {
      tools[id] = { ...tool, status: "failed" };
      changed = true;
    } else tools[id] = tool;
  }
  return changed ? { ...t, tools } : t;
}
