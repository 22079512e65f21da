import { describe, expect, it } from "vitest";
import { chatDesign, emptyChatState } from "./e2e/chat-fixtures";
import { insertSelection, liveMentions, makeDesignRequest, mentionQuery, outgoing, pickMention, pictureProblem, webAddress } from "./composer";
import { safeLink } from "./markdown";
import { cutOutput, mentionRuns } from "./message-view";
import { activityLabel, elapsedText, statusLine } from "./status";
import type { ChatState } from "../sessions/types";

const EFFORTS = { design: "medium", edit: "low" } as const;

describe("status line", () => {
  const state = (patch: Partial<ChatState>): ChatState => ({ ...emptyChatState(), ...patch });
  const permission = { requestId: "r", title: "t", toolCallId: null, options: [] };
  it.each([
    ["a new permission request", state({ status: "running" }), state({ status: "running", permissions: [permission] }), "Codex asks for permission"],
    ["the start of a turn", state({ status: "connecting" }), state({ status: "running" }), "Codex is working"],
    ["the end of a turn", state({ status: "running" }), state({ status: "idle" }), "Codex replied"],
    ["anything else keeps the text", state({ status: "running" }), state({ status: "running" }), "before"],
  ])("tells %s", (_name, previous, current, text) => {
    expect(statusLine(previous, current, "Codex", "before")).toBe(text);
  });
});

describe("activity label and elapsed time", () => {
  it.each([
    [[], "Thinking"],
    [[{ kind: "text", text: "Hi" }], "Writing a reply"],
    [[{ kind: "plan", entries: [] }], "Making a plan"],
    [[{ kind: "tool", toolCallId: "t1" }], "Reading the design guide"],
    [[{ kind: "tool", toolCallId: "t2" }], "Thinking"],
  ])("of the last agent part %j is %s", (parts, label) => {
    const s: ChatState = {
      ...emptyChatState(),
      transcript: {
        ...emptyChatState().transcript,
        messages: [{ id: "m1", role: "agent", parts: parts as never }],
        tools: {
          t1: { id: "t1", name: "mcp__plovik__read_skill", title: "read_skill", kind: "read", status: "in_progress", input: {}, output: null, text: "", locations: [], diffs: [] },
          t2: { id: "t2", name: "mcp__plovik__read_skill", title: "read_skill", kind: "read", status: "completed", input: {}, output: null, text: "", locations: [], diffs: [] },
        },
      },
    };
    expect(activityLabel(s)).toBe(label);
  });

  it.each([
    [0, "0s"],
    [59_999, "59s"],
    [60_000, "1m 00s"],
    [65_400, "1m 05s"],
    [3_725_000, "62m 05s"],
  ])("shows %i ms as %s", (ms, text) => expect(elapsedText(ms)).toBe(text));
});

describe("composer rules", () => {
  it("finds the @ query before the caret only after a blank or the start", () => {
    expect(mentionQuery("Make @her", 9)).toEqual({ start: 5, query: "her" });
    expect(mentionQuery("@", 1)).toEqual({ start: 0, query: "" });
    expect(mentionQuery("mail a@b", 8)).toBeNull();
    expect(mentionQuery("@Hero done", 10)).toBeNull();
    expect(pickMention("Make @her now", 9, "Hero")).toEqual({ text: "Make @Hero  now", caret: 11 });
  });

  it("inserts the selected layers at the caret with a blank before them", () => {
    expect(insertSelection(chatDesign(), "Tint", 4, ["hero", "gone", "cta"])).toEqual({
      text: "Tint @Hero @Hero button ",
      caret: 24,
      mentions: [{ id: "hero", name: "Hero" }, { id: "cta", name: "Hero button" }],
    });
  });

  it("keeps only mentions still in the text, each once", () => {
    const mentions = [{ id: "hero", name: "Hero" }, { id: "hero", name: "Hero" }, { id: "cta", name: "Hero button" }];
    expect(liveMentions("Make @Hero darker", mentions)).toEqual([{ id: "hero", name: "Hero" }]);
  });

  it.each([
    [{ name: "a.png", type: "image/png", size: 5_242_880 }, null],
    [{ name: "b.webp", type: "image/webp", size: 10 }, null],
    [{ name: "big.png", type: "image/png", size: 6 * 1024 * 1024 }, "big.png is larger than 5 MB"],
    [{ name: "doc.pdf", type: "application/pdf", size: 10 }, "Attach a PNG, JPEG, GIF or WebP picture, not doc.pdf"],
  ])("checks the picture %j", (file, problem) => expect(pictureProblem(file)).toBe(problem));

  it.each([
    ["https://example.com/a", "https://example.com/a"],
    ["  http://x.test  ", "http://x.test"],
    ["https://a b", null],
    ["javascript:alert(1)", null],
    ["ftp://x.test", null],
  ])("reads %j as a web address", (text, address) => expect(webAddress(text)).toBe(address));

  it("sends an edit at the edit effort only with layers and at most 200 characters", () => {
    const doc = chatDesign();
    const short = outgoing(doc, " Make @Hero darker ", [{ id: "hero", name: "Hero" }], [], [], EFFORTS)!;
    expect(short.effort).toBe("low");
    expect(short.label).toBe("Make @Hero darker");
    expect(short.text.startsWith("Make @Hero darker\n\n<plovik-context>\n- mentioned \"Hero\" id \"hero\"")).toBe(true);
    expect(outgoing(doc, "x".repeat(201), [], ["hero"], [], EFFORTS)!.effort).toBe("medium");
    expect(outgoing(doc, "Make it nice", [], [], [], EFFORTS)).toMatchObject({ text: "Make it nice", effort: "medium" });
    expect(outgoing(doc, "   ", [], [], [], EFFORTS)).toBeNull();
  });

  it("makes a design from the remembered page only while its address is in the text, else from a screenshot", () => {
    const page = makeDesignRequest("https://a.test/p make it darker", "https://a.test/p", [], EFFORTS)!;
    expect(page.text).toMatch(/^Make a new design from the web page at https:\/\/a\.test\/p\./);
    expect(page.text.endsWith("\n\nAlso: make it darker")).toBe(true);
    expect(makeDesignRequest("make it darker", "https://a.test/p", [], EFFORTS)).toBeNull();
    const shot = makeDesignRequest("", null, [{ name: "s.png", mimeType: "image/png", data: "AA", public: false }], EFFORTS)!;
    expect(shot).toMatchObject({ images: [{ name: "s.png", mimeType: "image/png", data: "AA" }], effort: "medium", label: "1 picture" });
  });
});

describe("agent output", () => {
  it.each([
    ["https://example.com", "https://example.com"],
    ["mailto:a@b.test", "mailto:a@b.test"],
    ["javascript:alert(1)", ""],
    ["data:text/html,hi", ""],
    ["file:///etc/passwd", ""],
    ["/relative", ""],
  ])("links %s only for http, https and mailto", (url, safe) => expect(safeLink(url)).toBe(safe));

  it("cuts output at 8000 characters", () => {
    expect(cutOutput("x".repeat(8000))).toHaveLength(8000);
    expect(cutOutput("x".repeat(8001))).toBe(`${"x".repeat(8000)}…`);
  });

  it("highlights the longest mention name first", () => {
    expect(mentionRuns("@Hero button and @Hero", ["Hero", "Hero button"])).toEqual([
      { text: "@Hero button", mention: true },
      { text: " and ", mention: false },
      { text: "@Hero", mention: true },
    ]);
  });
});
