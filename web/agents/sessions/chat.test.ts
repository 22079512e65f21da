import { describe, expect, it, vi } from "vitest";
import { createHistory } from "../../document/history";
import type { ElementNode } from "../../document/model";
import { createStore } from "../../document/store";
import { heroDoc } from "./design.testing";
import { createChat, TURN_END_TEXTS, type ChatOptions } from "./chat";
import { fakeAgent } from "./fake-connection.testing";
import type { ChatFailureError } from "./failures";
import type { ChatMessage, MessagePart } from "./types";
import { ownsEntry, UNDO_LABEL, watchAgentEdits } from "./watch";

const CHAT = "chat-0000";

function setUp(flags: { midTurn: boolean; echoesPrompts?: boolean }, extra: Partial<ChatOptions> = {}) {
  const fake = fakeAgent(flags);
  const notices: string[] = [];
  const failures: ChatFailureError[] = [];
  let yolo = true;
  let n = 0;
  const chat = createChat({
    id: CHAT,
    factory: fake.factory,
    agent: () => "claude",
    yolo: () => yolo,
    notify: (title, body) => notices.push(`${title}: ${body}`),
    report: (f) => failures.push(f),
    uuid: () => `t${++n}`,
    now: () => 1000,
    ...extra,
  });
  return { chat, fake, notices, failures, setYolo: (v: boolean) => (yolo = v) };
}

const state = (chat: { state: { getState(): import("./types").ChatState } }) => chat.state.getState();
const texts = (messages: ChatMessage[]) =>
  messages.map((m) => `${m.role}: ${m.parts.map((p: MessagePart) => ("text" in p ? p.text : p.kind)).join(" | ")}`);

describe("chat queue and turns", () => {
  it("sends two messages typed during a Claude turn at once, and opens their turns one per turn end", async () => {
    const { chat, fake, notices } = setUp({ midTurn: true });
    await chat.send("first");
    expect(state(chat).status).toBe("running");
    await chat.send("second");
    await chat.send("third");
    expect(fake.sent.map((s) => s.text)).toEqual(["first", "second", "third"]);
    expect(state(chat).queued.map((q) => [q.label, q.sent])).toEqual([["second", true], ["third", true]]);
    expect(texts(state(chat).transcript.messages)).toEqual(["user: first"]);

    fake.agent().turnEnd("end_turn");
    expect(state(chat).status).toBe("running");
    expect(texts(state(chat).transcript.messages)).toEqual(["user: first", "user: second"]);
    expect(notices).toEqual([]);
    fake.agent().turnEnd("end_turn");
    expect(texts(state(chat).transcript.messages)).toEqual(["user: first", "user: second", "user: third"]);
    fake.agent().turnEnd("end_turn");
    expect(state(chat).status).toBe("idle");
    expect(state(chat).queued).toEqual([]);
    expect(notices).toEqual(["Claude Code: The reply is ready."]);
    expect(fake.factory).toHaveBeenCalledTimes(1);
  });

  it("keeps Codex messages in the queue and sends one per turn end", async () => {
    const { chat, fake, notices } = setUp({ midTurn: false });
    await chat.send("first");
    await chat.send("second");
    await chat.send("third", [], "low", "typed third");
    expect(fake.sent.map((s) => s.text)).toEqual(["first"]);
    expect(state(chat).queued.map((q) => [q.label, q.sent])).toEqual([["second", false], ["typed third", false]]);
    fake.agent().turnEnd("end_turn");
    await vi.waitFor(() => expect(fake.sent.map((s) => s.text)).toEqual(["first", "second"]));
    expect(state(chat).status).toBe("running");
    fake.agent().turnEnd("end_turn");
    await vi.waitFor(() => expect(fake.sent.map((s) => s.text)).toEqual(["first", "second", "third"]));
    expect(fake.sent[2].effort).toBe("low");
    fake.agent().turnEnd("end_turn");
    expect(notices).toHaveLength(3);
    expect(texts(state(chat).transcript.messages)).toEqual(["user: first", "user: second", "user: third"]);
  });

  it("removes an unsent message from the queue, and ignores an empty one", async () => {
    const { chat, fake } = setUp({ midTurn: false });
    await chat.send("first");
    await chat.send("   ");
    await chat.send("second");
    chat.unqueue(state(chat).queued[0].id);
    fake.agent().turnEnd("end_turn");
    expect(state(chat).status).toBe("idle");
    expect(fake.sent.map((s) => s.text)).toEqual(["first"]);
  });

  it.each([
    ["end_turn", null, [], "The reply is ready."],
    ["cancelled", null, [], "The reply was stopped."],
    ["refusal", null, [TURN_END_TEXTS.refusal], "The reply stopped with a problem."],
    ["max_tokens", null, [TURN_END_TEXTS.maxTokens], "The reply is ready."],
    ["error", "AgentExited", [], "The reply stopped with a problem."],
  ])("ends a turn with %s", async (stopReason, cause, errors, notice) => {
    const { chat, fake, notices, failures } = setUp({ midTurn: true });
    await chat.send("go");
    fake.agent().update({ sessionUpdate: "tool_call", toolCallId: "a", title: "Run", status: "in_progress" });
    fake.agent().turnEnd(stopReason, cause);
    const s = state(chat);
    expect(s.status).toBe("idle");
    expect(s.transcript.turnStartedAt).toBeNull();
    expect(s.transcript.tools.a.status).toBe("failed");
    expect(s.transcript.messages.flatMap((m) => m.parts).filter((p) => p.kind === "error").map((p) => ("text" in p ? p.text : ""))).toEqual(errors);
    expect(notices).toEqual([`Claude Code: ${notice}`]);
    const turnFailures = failures.filter((f) => f.tags.chatFailure === "turn");
    if (stopReason === "error") {
      expect(turnFailures.map((f) => f.message)).toEqual(["Chat turn ended: error (AgentExited)"]);
      expect(turnFailures[0].tags).toMatchObject({ subsystem: "chat", agent: "claude", agentWhere: "local", stopReason: "error", cause: "AgentExited" });
    } else expect(turnFailures).toEqual([]);
  });

  it("forgets a failed creation and tries again with the next send", async () => {
    const { chat, fake, failures } = setUp({ midTurn: true });
    fake.failCreations(Object.assign(new TypeError("spawn failed"), { code: 2 }));
    await chat.send("first");
    expect(state(chat).status).toBe("idle");
    expect(texts(state(chat).transcript.messages)).toEqual(["agent: spawn failed"]);
    expect(failures.map((f) => f.message)).toEqual(["Chat message could not be sent (TypeError:2)"]);
    await chat.send("again");
    expect(fake.factory).toHaveBeenCalledTimes(2);
    expect(state(chat).status).toBe("running");
    expect(fake.sent.map((s) => s.text)).toEqual(["again"]);
  });

  it("reports no expected failure, and only once after the agent's own error", async () => {
    const { chat, fake, failures } = setUp({ midTurn: true });
    fake.failCreations(Object.assign(new Error("Claude Code is not installed."), { expected: true }));
    await chat.send("first");
    expect(failures).toEqual([]);
    await chat.send("second");
    fake.agent().error("Claude Code stopped. Send a message to start it again.");
    fake.agent().turnEnd("error", "AgentExited");
    fake.failSends(new Error("Claude Code stopped. Start a new chat."));
    await chat.send("third");
    expect(failures.map((f) => f.message)).toEqual(["Chat agent stopped with an error", "Chat turn ended: error (AgentExited)"]);
    expect(texts(state(chat).transcript.messages).slice(-2)).toEqual(["user: third", "agent: Claude Code stopped. Start a new chat."]);
    expect(state(chat).status).toBe("idle");
  });

  it("drops a failed mid-turn message from the queue with an error part", async () => {
    const { chat, fake } = setUp({ midTurn: true });
    await chat.send("first");
    fake.failSends(new Error("pipe closed"));
    await chat.send("second");
    await vi.waitFor(() => expect(state(chat).queued).toEqual([]));
    expect(texts(state(chat).transcript.messages)).toEqual(["user: first", "agent: pipe closed"]);
    expect(state(chat).status).toBe("running");
  });

  it("opens the first message of a connection with the brief, or the update when resumed", async () => {
    for (const resumed of [false, true]) {
      const { chat, fake } = setUp({ midTurn: false }, { resumed, opening: (r) => (r ? "<plovik-design>…" : "<plovik-brief>…") });
      await chat.send("make it blue");
      fake.agent().turnEnd("end_turn");
      await chat.send("and bigger");
      expect(fake.sent.map((s) => s.text)).toEqual([`${resumed ? "<plovik-design>…" : "<plovik-brief>…"}\n\nmake it blue`, "and bigger"]);
      expect(texts(state(chat).transcript.messages)).toEqual(["user: make it blue", "user: and bigger"]);
    }
  });

  it("starts afresh on restart and drops what the old connection still says", async () => {
    const { chat, fake } = setUp({ midTurn: true });
    await chat.send("first");
    const old = fake.agent();
    const next = fakeAgent({ midTurn: true });
    await chat.restart(next.factory);
    expect(fake.connection.close).toHaveBeenCalled();
    old.update({ sessionUpdate: "agent_message_chunk", content: { type: "text", text: "late" } });
    old.turnEnd("end_turn");
    expect(state(chat)).toMatchObject({ status: "idle", queued: [], permissions: [] });
    expect(state(chat).transcript.messages).toEqual([]);
    await chat.send("new");
    expect(next.sent.map((s) => s.text)).toEqual(["new"]);
  });
});

describe("chat updates and permissions", () => {
  it("joins chunks by role and kind, merges tool calls, and turns a to-do tool into the plan", async () => {
    const { chat, fake, failures } = setUp({ midTurn: true });
    await chat.send("go");
    const a = fake.agent();
    a.update({ sessionUpdate: "agent_thought_chunk", content: { type: "text", text: "Let me " } });
    a.update({ sessionUpdate: "agent_thought_chunk", content: { type: "text", text: "think" } });
    a.update({ sessionUpdate: "agent_message_chunk", content: { type: "text", text: "Done" } });
    a.update({ sessionUpdate: "agent_message_chunk", content: { type: "text", text: " now" } });
    a.update({ sessionUpdate: "tool_call", toolCallId: "t1", title: "mcp__plovik__execute", kind: "execute", status: "pending", rawInput: { input: "Tree()" }, _meta: { claudeCode: { toolName: "mcp__plovik__execute" } } });
    a.update({ sessionUpdate: "tool_call_update", toolCallId: "t1", status: "failed", content: [{ type: "content", content: { type: "text", text: "boom" } }] });
    a.update({ sessionUpdate: "tool_call_update", toolCallId: "t1", status: "failed" });
    a.update({ sessionUpdate: "tool_call", toolCallId: "t2", title: "TodoWrite", _meta: { claudeCode: { toolName: "TodoWrite" } }, rawInput: { todos: [{ content: "Hero", status: "completed" }, { content: "Footer", status: "in_progress" }] } });
    a.update({ sessionUpdate: "plan", entries: [{ content: "One", status: "pending" }] });
    const s = state(chat).transcript;
    expect(texts(s.messages)).toEqual(["user: go", "agent: Let me think | Done now | tool | plan"]);
    expect(s.messages[1].parts.filter((p) => p.kind === "plan")).toEqual([{ kind: "plan", entries: [{ content: "One", status: "pending" }] }]);
    expect(s.tools.t1).toMatchObject({ name: "mcp__plovik__execute", title: "mcp__plovik__execute", kind: "execute", status: "failed", input: { input: "Tree()" }, text: "boom" });
    expect(failures.map((f) => [f.message, f.level, f.tags.tool])).toEqual([["Chat tool failed: mcp__plovik__execute", "warning", "mcp__plovik__execute"]]);
  });

  it("answers permission requests at once with yolo on, and waits for the user with it off", async () => {
    const { chat, fake, setYolo } = setUp({ midTurn: true });
    await chat.send("go");
    const options = [
      { optionId: "once", name: "Allow", kind: "allow_once" },
      { optionId: "always", name: "Always", kind: "allow_always" },
      { optionId: "no", name: "Reject", kind: "reject_once" },
    ];
    fake.agent().permission("r1", { toolCall: { toolCallId: "t1", title: "Edit the design" }, options });
    fake.agent().permission("r2", { toolCall: null, options: options.slice(0, 1) });
    expect(fake.responses).toEqual([{ requestId: "r1", optionId: "always" }, { requestId: "r2", optionId: "once" }]);
    expect(state(chat).permissions).toEqual([]);

    setYolo(false);
    fake.agent().permission("r3", { toolCall: { toolCallId: "t1", title: "Edit the design" }, options });
    fake.agent().permission("r4", { toolCall: null, options });
    fake.agent().permission("r5", { toolCall: null, options });
    expect(state(chat).permissions.map((p) => [p.requestId, p.title])).toEqual([["r3", "Edit the design"], ["r4", "Claude Code asks to go on"], ["r5", "Claude Code asks to go on"]]);
    chat.respond("r3", "no");
    fake.agent().permissionDone("r4");
    expect(fake.responses.slice(2)).toEqual([{ requestId: "r3", optionId: "no" }]);
    expect(state(chat).permissions.map((p) => p.requestId)).toEqual(["r5"]);
    fake.agent().turnEnd("cancelled");
    expect(state(chat).permissions).toEqual([]);
  });

  it("keeps a turn rating and passes scores on", async () => {
    const { chat, fake } = setUp({ midTurn: true });
    await chat.send("go");
    fake.agent().turnEnd("end_turn");
    chat.score({ name: "turn-rating", value: 0, turnId: "t1" });
    expect(state(chat).transcript.ratings).toEqual({ t1: 0 });
    expect(fake.connection.score).toHaveBeenCalledWith({ name: "turn-rating", value: 0, turnId: "t1" });
  });
});

describe("watching the agent's edits", () => {
  function designChat(flags = { midTurn: true }) {
    const doc = heroDoc();
    const store = createStore(doc);
    let clock = 0;
    const history = createHistory(store, { now: () => (clock += 1000) });
    const set = setUp(flags, {
      watcher: (handlers) => watchAgentEdits({ history, store, isOurs: ownsEntry(CHAT, false), ...handlers }),
    });
    const elements = [...doc.nodes.values()].filter((n): n is ElementNode => n.kind === "element");
    const named = (name: string) => elements.find((e) => e.attrs.some((a) => a.value.kind === "literal" && a.value.value === name)) ?? elements.find((e) => e.tag === name)!;
    const recolour = (name: string, colour: string, agent = CHAT) =>
      history.apply({ label: "Agent: recolour", origin: "agent", agent, ops: [{ op: "patch", id: named(name).id, set: { className: { classes: [colour], parts: [] } } }] });
    return { ...set, doc, store, history, named, recolour };
  }

  const changeParts = (messages: ChatMessage[]) => messages.flatMap((m) => m.parts).filter((p): p is Extract<MessagePart, { kind: "changes" }> => p.kind === "changes");

  it("summarises each of this chat's entries and takes a whole turn back in one entry", async () => {
    const { chat, fake, doc, store, history, recolour, named } = designChat();
    await chat.send("recolour");
    recolour("Title", "text-red-500");
    recolour("Lead", "text-blue-500");
    recolour("Link", "text-green-500");
    // Another agent's edit and the user's own are not this chat's.
    recolour("Title", "underline", "chat-other");
    const parts = changeParts(state(chat).transcript.messages);
    expect(parts.map((p) => p.summary.changed.map((c) => c.name))).toEqual([["Title"], ["Lead"], ["Link"]]);
    history.undo();
    fake.agent().turnEnd("end_turn");
    const before = history.steps().done.length;
    expect(chat.undoLastTurn()).toBe(true);
    expect(history.steps().done.length).toBe(before + 1);
    expect(history.peekUndo()).toMatchObject({ label: UNDO_LABEL, origin: "user" });
    expect([...store.document().nodes.entries()]).toEqual([...doc.nodes.entries()]);
    expect(changeParts(state(chat).transcript.messages).map((p) => p.undone)).toEqual([true, true, true]);
    // Once taken back there is nothing left to take.
    expect(chat.undoLastTurn()).toBe(false);
    // The user's undo of the one entry brings all three back.
    history.undo();
    const titleNow = store.document().nodes.get(named("Title").id) as ElementNode;
    expect(titleNow.className.classes).toEqual(["text-red-500"]);
  });

  it("updates the summary of an entry the history merged, and scores an editor undo once per turn", async () => {
    const { chat, fake, history, named } = designChat();
    await chat.send("recolour");
    const title = named("Title").id;
    const lead = named("Lead").id;
    history.apply({ label: "Agent: a", origin: "agent", agent: CHAT, ops: [{ op: "patch", id: title, set: { className: { classes: ["a"], parts: [] } } }] }, { key: "k" });
    history.apply({ label: "Agent: b", origin: "agent", agent: CHAT, ops: [{ op: "patch", id: lead, set: { className: { classes: ["b"], parts: [] } } }] }, { key: "k" });
    const parts = changeParts(state(chat).transcript.messages);
    expect(parts).toHaveLength(1);
    expect(parts[0].summary.changed.map((c) => c.name)).toEqual(["Title", "Lead"]);
    history.apply({ label: "Agent: c", origin: "agent", agent: CHAT, ops: [{ op: "remove", id: lead }] });
    expect(changeParts(state(chat).transcript.messages)[1].summary).toEqual({ added: [], changed: [], removed: [{ id: lead, name: "Lead" }] });
    history.undo();
    history.undo();
    expect(fake.connection.score.mock.calls.map((c) => c[0])).toEqual([{ name: "turn-undone", value: 1, turnId: "t1" }]);
  });
});
