// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ElementNode } from "../../document/model";
import { heroDoc } from "./design.testing";
import { createSession, type DesignSession } from "../../session/design/session";
import { registerMenuActions } from "../../shell/menus/actions";
import { resetQuitForTests, workingAgents } from "../../shell/quit";
import { allowEverything } from "../../shell/settings/stores";
import { fakeAgent } from "./fake-connection.testing";
import { installAgentSessions } from "./install";
import {
  agentActivity, askChat, chatAgentId, chatFor, checkCodexInstalled, codexInstalled, lastSessionOf, rememberSession, restartChat, resumeLastChat,
  SESSION_TEXTS, SESSIONS_KEPT, showLayers, stopAndUndo, takePendingQuestion,
} from "./registry";
import type { MessagePart } from "./types";
import { UNDO_LABEL } from "./watch";

const sessions: DesignSession[] = [];
let uninstall: () => void;
beforeEach(() => {
  localStorage.clear();
  uninstall = installAgentSessions();
});
afterEach(() => {
  for (const s of sessions.splice(0)) s.dispose();
  uninstall();
  resetQuitForTests();
});

function newSession(): DesignSession {
  const session = createSession({ doc: heroDoc(), storage: null });
  sessions.push(session);
  return session;
}

const idOf = (session: DesignSession, name: string) =>
  [...session.store.document().nodes.values()].find((n): n is ElementNode => n.kind === "element" && n.attrs.some((a) => a.value.kind === "literal" && a.value.value === name))!.id;

describe("the chat of a design session", () => {
  it("is made once per session with its own chat id, and goes with the session", () => {
    const a = newSession();
    const b = newSession();
    expect(chatFor(a)).toBe(chatFor(a));
    expect(chatFor(a)).not.toBe(chatFor(b));
    expect(chatAgentId(a)).toMatch(/^chat-[0-9a-f-]{36}$/);
    expect(chatFor(a).id).toBe(chatAgentId(a));
    const first = chatFor(a);
    a.dispose();
    expect(chatFor(a)).not.toBe(first);
  });

  it("asks a browser chat for a Mac first", async () => {
    const chat = chatFor(newSession());
    await chat.send("hello");
    const parts = chat.state.getState().transcript.messages.flatMap((m) => m.parts);
    expect(parts).toEqual([{ kind: "error", text: SESSION_TEXTS.chooseMac }]);
    expect(chat.state.getState().status).toBe("idle");
  });

  it("opens a new chat with the brief of the design", async () => {
    const session = newSession();
    const fake = fakeAgent({ midTurn: true });
    await restartChat(chatFor(session), fake.factory);
    await chatFor(session).send("make it blue");
    expect(fake.sent[0].text).toMatch(/^<plovik-brief>\n\n[\s\S]*Design "Untitled"\.[\s\S]*<\/plovik-brief>\n\nmake it blue$/);
  });

  it("marks the session agent-working while a turn runs, with the step and the request", async () => {
    const session = newSession();
    const fake = fakeAgent({ midTurn: true });
    const chat = chatFor(session);
    await restartChat(chat, fake.factory);
    await chat.send("recolour the title\n\n<plovik-context>\n- selected \"Title\" id \"x\"\n</plovik-context>");
    expect(workingAgents.getState().working.has(session.id)).toBe(true);
    expect(agentActivity.getState()[session.id]).toEqual({ running: true, label: "Thinking", request: "recolour the title" });
    fake.agent().update({ sessionUpdate: "tool_call", toolCallId: "t", title: "execute", status: "in_progress", rawInput: { input: 'Update("abcdefgh", {})' }, _meta: { claudeCode: { toolName: "mcp__plovik__execute" } } });
    expect(agentActivity.getState()[session.id].label).toBe("Editing a layer");
    fake.agent().turnEnd("end_turn");
    expect(workingAgents.getState().working.has(session.id)).toBe(false);
    expect(agentActivity.getState()[session.id].running).toBe(false);
  });

  it("stops a running turn and undoes its three edits as one entry", async () => {
    const session = newSession();
    const fake = fakeAgent({ midTurn: true });
    const chat = chatFor(session);
    await restartChat(chat, fake.factory);
    fake.connection.cancel.mockImplementation(async () => queueMicrotask(() => fake.agent().turnEnd("cancelled")));
    const before = [...session.store.document().nodes.entries()];
    await chat.send("recolour");
    for (const [name, colour] of [["Title", "text-red-500"], ["Lead", "text-blue-500"], ["Link", "text-green-500"]]) {
      session.history.seal();
      session.history.apply({ label: "Agent: recolour", origin: "agent", agent: chatAgentId(session), ops: [{ op: "patch", id: idOf(session, name), set: { className: { classes: [colour], parts: [] } } }] });
    }
    const entries = session.history.steps().done.length;
    await stopAndUndo(chat);
    expect(fake.connection.cancel).toHaveBeenCalled();
    expect(chat.state.getState().status).toBe("idle");
    expect(session.history.steps().done.length).toBe(entries + 1);
    expect(session.history.peekUndo()).toMatchObject({ label: UNDO_LABEL, origin: "user" });
    expect([...session.store.document().nodes.entries()]).toEqual(before);
    const changes = chat.state.getState().transcript.messages.flatMap((m) => m.parts).filter((p): p is Extract<MessagePart, { kind: "changes" }> => p.kind === "changes");
    expect(changes.map((c) => [c.summary.changed.map((l) => l.name), c.undone])).toEqual([[["Title"], true], [["Lead"], true], [["Link"], true]]);
  });

  it("keeps the last session of the newest 50 designs", () => {
    for (let i = 0; i < SESSIONS_KEPT + 5; i++) rememberSession(`/d/${i}.html`, `s${i}`);
    rememberSession("/d/7.html", "again");
    const kept = JSON.parse(localStorage.getItem("plovik.agent.sessions")!);
    expect(Object.keys(kept)).toHaveLength(SESSIONS_KEPT);
    expect(kept["/d/0.html"]).toBeUndefined();
    expect(Object.keys(kept).at(-1)).toBe("/d/7.html");
    const session = newSession();
    session.updateBase({ path: "/d/9.html" });
    expect(lastSessionOf(session)).toBe("s9");
  });

  it("stores a local Claude session as the design's last", async () => {
    const session = newSession();
    session.updateBase({ path: "/home/u/a.html" });
    const fake = fakeAgent({ midTurn: true });
    await restartChat(chatFor(session), fake.factory);
    await chatFor(session).connect();
    fake.agent().session("acp-1");
    expect(chatFor(session).state.getState().acpSessionId).toBe("acp-1");
    expect(lastSessionOf(session)).toBe("acp-1");
  });

  it("answers permissions by the allow-everything setting", async () => {
    const session = newSession();
    const fake = fakeAgent({ midTurn: true });
    await restartChat(chatFor(session), fake.factory);
    await chatFor(session).send("go");
    allowEverything.setState(false, true);
    fake.agent().permission("r", { toolCall: null, options: [{ optionId: "a", name: "Allow", kind: "allow_once" }] });
    expect(chatFor(session).state.getState().permissions.map((p) => p.requestId)).toEqual(["r"]);
    expect(localStorage.getItem("plovik:claude-code-yolo")).toBe("false");
  });

  it("shows the layers that still exist and zooms to them", () => {
    const session = newSession();
    const zoom = vi.fn();
    const stop = registerMenuActions({ "view.zoomSelection": zoom });
    const title = idOf(session, "Title");
    const screen = session.store.document().pages[0].items[0].id;
    showLayers(session, ["gone0000", title, screen]);
    expect(session.selected.getState()).toEqual({ id: title, ids: [title, screen] });
    expect(zoom).toHaveBeenCalledTimes(1);
    showLayers(session, ["gone0000"]);
    expect(zoom).toHaveBeenCalledTimes(1);
    stop();
  });

  it("hands the ask box's question to the chat once", () => {
    const session = newSession();
    askChat(session, { text: "bigger?", ids: ["a"] });
    expect(takePendingQuestion(session)).toEqual({ text: "bigger?", ids: ["a"] });
    expect(takePendingQuestion(session)).toBeNull();
  });

  it("resumes nothing without a stored session or outside the host", async () => {
    const session = newSession();
    expect(await resumeLastChat(session)).toBe(false);
    session.updateBase({ path: "/d/x.html" });
    rememberSession("/d/x.html", "s1");
    expect(await resumeLastChat(session)).toBe(false);
  });
});

describe("Codex on this computer", () => {
  it("asks the host once and reads whether Codex was detected", async () => {
    const detect = vi.fn(async () => [{ id: "claude-code", detected: true }, { id: "codex", detected: true }]);
    expect(await checkCodexInstalled(detect)).toBe(true);
    expect(await checkCodexInstalled(detect)).toBe(true);
    expect(detect).toHaveBeenCalledTimes(1);
    expect(codexInstalled.getState()).toBe(true);
  });
});
