// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { cleanup, render } from "@testing-library/react";
import type { ChatMessage, ToolCall } from "../sessions/types";
import { MessageList, messageRuns, sameRun } from "./message-list";

afterEach(cleanup);

const names = () => null;
const onShowLayers = () => {};
const search = (id: string, status: ToolCall["status"]): ToolCall => ({ id, name: "mcp__plovik__search", title: "search", kind: "search", status, input: { query: id }, output: null, text: "", locations: [], diffs: [] });

function transcript(count: number): { messages: ChatMessage[]; tools: Record<string, ToolCall> } {
  const messages: ChatMessage[] = [];
  const tools: Record<string, ToolCall> = {};
  for (let i = 0; i < count; i++) {
    if (i % 2 === 0) {
      messages.push({ id: `m${i}`, role: "user", parts: [{ kind: "text", text: `question ${i}` }] });
      continue;
    }
    tools[`t${i}`] = search(`t${i}`, "completed");
    messages.push({ id: `m${i}`, role: "agent", parts: [{ kind: "tool", toolCallId: `t${i}` }, { kind: "text", text: `answer ${i}` }] });
  }
  return { messages, tools };
}

const shownTexts = (root: HTMLElement) => [...root.querySelectorAll("[data-role]")].map((m) => m.textContent);

describe("the chat's messages in runs", () => {
  it("cuts runs by position, the last one short", () => {
    const items = Array.from({ length: 45 }, (_, i) => i);
    expect(messageRuns(items, 20).map((run) => [run[0], run.length])).toEqual([[0, 20], [20, 20], [40, 5]]);
    expect(messageRuns(items.slice(0, 40), 20).map((run) => run.length)).toEqual([20, 20]);
    expect(messageRuns([], 20)).toEqual([]);
  });

  it("draws a run again only when one of its messages or their tool calls changed", () => {
    const { messages, tools } = transcript(6);
    const base = { messages, tools, names, live: -1, onShowLayers };
    const cases: Array<[string, Partial<typeof base>, boolean]> = [
      ["the same messages in a new list, a new tools object", { messages: [...messages], tools: { ...tools } }, true],
      ["a tool call of another run changed", { tools: { ...tools, elsewhere: search("elsewhere", "in_progress") } }, true],
      ["a message replaced", { messages: [...messages.slice(0, -1), { ...messages[5] }] }, false],
      ["a message added", { messages: [...messages, messages[0]] }, false],
      ["a tool call of one of its messages changed", { tools: { ...tools, t3: search("t3", "failed") } }, false],
      ["the live message moved", { live: 5 }, false],
      ["another name lookup", { names: () => null }, false],
    ];
    for (const [what, change, same] of cases) expect([what, sameRun(base, { ...base, ...change })]).toEqual([what, same]);
  });

  it("shows every message in order across runs, and a changed tool call in an early run", () => {
    const { messages, tools } = transcript(45);
    const { container, rerender } = render(<MessageList messages={messages} tools={tools} names={names} running={false} onShowLayers={onShowLayers} />);
    expect(container.querySelectorAll("[data-run]")).toHaveLength(3);
    expect(shownTexts(container).map((t) => t?.match(/(question|answer) \d+$/)?.[0])).toEqual(messages.map((m, i) => (m.role === "user" ? `question ${i}` : `answer ${i}`)));
    const early = () => container.querySelector('[data-role="agent"]')!.querySelector('[role="img"]')!.getAttribute("aria-label");
    expect(early()).toBe("Done");
    rerender(<MessageList messages={messages} tools={{ ...tools, t1: search("t1", "in_progress") }} names={names} running={false} onShowLayers={onShowLayers} />);
    expect(early()).toBe("Running");
  });

  it("keeps the last message live wherever it falls, and only that one", () => {
    const { messages, tools } = transcript(20);
    const thinking = (id: string): ChatMessage => ({ id, role: "agent", parts: [{ kind: "thinking", text: "pondering" }] });
    const list = [...messages.slice(0, 19), thinking("m19")];
    const { container, rerender } = render(<MessageList messages={list} tools={tools} names={names} running onShowLayers={onShowLayers} />);
    const labels = () => [...container.querySelectorAll('[aria-expanded] span span:first-child')].map((s) => s.textContent);
    expect(labels()).toEqual(["Thinking"]);
    // The next message opens a new run: the one before it is done thinking.
    rerender(<MessageList messages={[...list, thinking("m20")]} tools={tools} names={names} running onShowLayers={onShowLayers} />);
    expect(container.querySelectorAll("[data-run]")).toHaveLength(2);
    expect(labels()).toEqual(["Thought", "Thinking"]);
    rerender(<MessageList messages={[...list, thinking("m20")]} tools={tools} names={names} running={false} onShowLayers={onShowLayers} />);
    expect(labels()).toEqual(["Thought", "Thought"]);
  });
});
