import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ExpectedError, isExpectedError, normaliseError, serialiseError } from "./errors";
import { fingerprintOf, fnv1a32, stackSignature } from "./fingerprint";
import { createLogger, setLogSink } from "./log";
import { redact, redactValue } from "./redact";
import {
  buildReport,
  dismissOutdatedBackend,
  flushErrorReports,
  logSinkEntry,
  mergeReports,
  noteOutdatedBackend,
  outdatedBackend,
  queuedReports,
  reportError,
  resetReportingForTests,
  scrubEvent,
  setReportBackend,
  type ErrorReport,
} from "./report";

beforeEach(() => resetReportingForTests());
afterEach(() => {
  vi.useRealTimers();
  setLogSink(null);
});

describe("redact", () => {
  it.each([
    ["key plovik_abcdEFGH1234", "key plovik_[redacted]"],
    ["tool mcp__plovik_list_layers", "tool mcp__plovik_list_layers"],
    ["Authorization: Bearer abc.def.ghijkl", "Authorization: [redacted]"],
    ['{"cookie": "sid=12345"}', '{"cookie": "[redacted]"}'],
    ["set-cookie=abc; Path=/\nnext", "set-cookie=[redacted]\nnext"],
    ["X-API-KEY:secretvalue", "X-API-KEY:[redacted]"],
    ["sent bearer abcdefgh12345678 to it", "sent Bearer [redacted] to it"],
    ["Bearer short", "Bearer short"],
    ["pdk_12345678 pas_abcdefgh swp_ABCDEFGH-_", "pdk_[redacted] pas_[redacted] swp_[redacted]"],
    ["ghp_abcdefgh12 gho_abcdefgh github_pat_11AAAA_bbbb", "ghp_[redacted] gho_[redacted] github_pat_[redacted]"],
    ["sk-ant-api03abcdefgh and sk-proj12345678", "sk-[redacted] and sk-[redacted]"],
    ["aws AKIAABCDEFGHIJKLMNOP end", "aws [redacted-aws-key] end"],
    ["aws AKIAABCDEFGHIJKLMNOPQ end", "aws AKIAABCDEFGHIJKLMNOPQ end"],
    ["jwt eyJhbGciOiJIUzI1.eyJzdWIiOiIxMjM0.SflKxwRJSMeKKF2QT4", "jwt [redacted-jwt]"],
    ["GET /a?token=abc&x=1#sig=zz 'p'", "GET /a?token=[redacted]&x=1#sig=[redacted] 'p'"],
    ["https://h/?ApiKey=123 ok", "https://h/?ApiKey=[redacted] ok"],
    ["from ada.lovelace+x@example.co.uk today", "from [email] today"],
    ["at f (file:///u/jo@host.com/a.js:1:2)", "at f (file:///u/[email]/a.js:1:2)"],
    ["nothing secret here", "nothing secret here"],
  ])("%j → %j", (input, want) => {
    expect(redact(input)).toBe(want);
  });

  it("redacts inside values, keeps keys, marks cycles and leaves other values", () => {
    const looped: Record<string, unknown> = { mail: "a@b.io" };
    looped.self = looped;
    const shared = { t: "x" };
    const date = new Date(0);
    expect(redactValue({ "a@b.io": ["Bearer 1234567890"], n: 3, d: date, looped, twice: [shared, shared] })).toEqual({
      "a@b.io": ["Bearer [redacted]"],
      n: 3,
      d: date,
      looped: { mail: "[email]", self: "[circular]" },
      twice: [{ t: "x" }, { t: "x" }],
    });
  });
});

describe("fingerprint", () => {
  it("matches the FNV-1a reference values", () => {
    expect(fnv1a32("")).toBe("811c9dc5");
    expect(fnv1a32("a")).toBe("e40c292c");
    expect(fnv1a32("foobar")).toBe("bf9cf968");
  });

  it("is the same when only numbers, hex words, quoted texts or addresses differ", () => {
    const base = fingerprintOf("app", "Error", "Fetch 12 of 'card.html' from https://x.io/a?b failed at deadbeef00", undefined);
    expect(fingerprintOf("app", "Error", "Fetch 3.5 of \"other\" from http://y.dev failed at 0123456789abcdef", undefined)).toBe(base);
    expect(fingerprintOf("app", "Error", "Fetch 3 of `z` from https://q failed at cafebabe ", undefined)).toBe(base);
    expect(fingerprintOf("desktop", "Error", "Fetch 12 of 'card.html' from https://x.io/a?b failed at deadbeef00", undefined)).not.toBe(base);
    expect(fingerprintOf("app", "TypeError", "Fetch 12 of 'card.html' from https://x.io/a?b failed at deadbeef00", undefined)).not.toBe(base);
  });

  it("signs a stack by its calling frames without locations", () => {
    const chrome = "Error: x\n    at save (https://a/app.js:10:5)\n    at run (https://a/app.js:20:1)\n    at https://a/app.js:30:2\n\n    at f5 (x)\n    at f6 (y)";
    const firefox = "save@https://a/app.js:10:5\nrun@https://a/app.js:20:1";
    expect(stackSignature(chrome)).toBe("save>run>https://a/app.js");
    expect(stackSignature("Error: x\n" + firefox)).toBe("save>run");
    const moved = chrome.replace(/:10:5/, ":99:1").replace("app.js", "app-2.js");
    expect(fingerprintOf("app", "Error", "x", moved)).toBe(fingerprintOf("app", "Error", "x", chrome));
  });
});

describe("reportError", () => {
  it("reports an error object once and merges the same message from two objects", () => {
    const error = new Error("Could not save 3 layers");
    expect(reportError(error)).toBeDefined();
    expect(reportError(error)).toBeUndefined();
    reportError(new Error("Could not save 5 layers"));
    expect(queuedReports()).toHaveLength(1);
    expect(queuedReports()[0].count).toBe(2);
    reportError("a text");
    reportError("a text");
    expect(queuedReports()[1]).toMatchObject({ message: "Error: a text", count: 2 });
  });

  it.each([
    ["ExpectedError", new ExpectedError("Pick a frame first")],
    ["SnippetError", Object.assign(new Error("bad snippet"), { name: "SnippetError" })],
    ["an outdated backend", new Error("[CONVEX] Could not find public function for 'files:list'")],
  ])("never reports %s", (_, error) => {
    expect(reportError(error)).toBeUndefined();
    expect(queuedReports()).toEqual([]);
  });

  it("builds the record with its limits and redactions", () => {
    const error = new Error("x".repeat(1200));
    error.stack = `Error: x\n    at f (https://a/u@mail.com/a.js:1:1)\n${"y".repeat(9000)}`;
    const record = buildReport(error, { level: "warning", tags: { area: "tag", scope: "t" }, context: { scope: "c", auth: "Bearer 1234567890ab" } })!;
    expect(record).toMatchObject({ runtime: "app", version: "0.0.1-122", level: "warning", count: 1, context: { area: "tag", scope: "c", auth: "Bearer [redacted]" } });
    expect(record.message).toHaveLength(1000);
    expect(record.stack).toHaveLength(8000);
    expect(record.stack).toContain("[email]");
    expect(record.fingerprint).toMatch(/^[0-9a-f]{8}$/);
    expect(buildReport("plain")).not.toHaveProperty("context");
    expect(buildReport("plain")).not.toHaveProperty("stack");
    const big = buildReport("big", { context: { a: "z".repeat(4001), b: 1 } });
    expect(big.context).toEqual({ truncated: true, keys: ["a", "b"] });
  });

  it("reads the message of any failure value", () => {
    expect(normaliseError({ code: "x", message: 5 })).toEqual({ name: "Error", message: "5" });
    expect(normaliseError(null)).toEqual({ name: "Error", message: "null" });
    expect(isExpectedError({ name: "ExpectedError" })).toBe(true);
    expect(isExpectedError("ExpectedError")).toBe(false);
    expect(serialiseError(new TypeError("t"))).toEqual({ error: "t", errorName: "TypeError" });
    expect(serialiseError(7)).toEqual({ error: "7" });
  });
});

describe("outdated backend", () => {
  it("opens the banner once until dismissed", () => {
    expect(noteOutdatedBackend(new Error("ArgumentValidationError: value"))).toBe(true);
    expect(outdatedBackend.getState().open).toBe(true);
    dismissOutdatedBackend();
    expect(noteOutdatedBackend("ArgumentValidationError")).toBe(true);
    expect(outdatedBackend.getState()).toEqual({ open: false, dismissed: true });
    expect(noteOutdatedBackend(new Error("other"))).toBe(false);
  });
});

describe("queue and flush", () => {
  function backend(token: string | null, fail = false) {
    const sent: ErrorReport[][] = [];
    setReportBackend({
      token: () => token,
      send: async (_token, reports) => {
        if (fail) throw new Error("offline");
        sent.push(reports);
      },
    });
    return sent;
  }

  it("sends a new fingerprint after 3 s and one sent 10 s ago no sooner than 300 s later", async () => {
    vi.useFakeTimers();
    const sent = backend("tok");
    const first = () => Object.assign(new Error("first"), { stack: "Error: first\n    at save (https://a/app.js:1:2)" });
    reportError(first());
    await vi.advanceTimersByTimeAsync(2999);
    expect(sent).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(sent).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(10_000);
    reportError(first());
    await vi.advanceTimersByTimeAsync(299_999);
    expect(sent).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(sent).toHaveLength(2);
    expect(sent[1][0]).toMatchObject({ message: "Error: first", count: 1 });
  });

  it("keeps the records without a token and after a failed send, merged and at most 100", async () => {
    backend(null);
    reportError(new Error("a"));
    await flushErrorReports();
    expect(queuedReports()).toHaveLength(1);
    backend("tok", true);
    for (let i = 0; i < 120; i++) reportError(new Error(`distinct ${"x".repeat(i)}`));
    await flushErrorReports();
    expect(queuedReports()).toHaveLength(100);
    const last = `distinct ${"x".repeat(119)}`;
    reportError(new Error(last));
    await flushErrorReports();
    expect(queuedReports()).toHaveLength(100);
    expect(queuedReports().find((r) => r.message === `Error: ${last}`)?.count).toBe(2);
    const sent = backend("tok");
    await flushErrorReports();
    expect(queuedReports()).toEqual([]);
    expect(sent[0]).toHaveLength(100);
  });

  it("merges records by fingerprint, keeping the first one's fields", () => {
    const a = { ...buildReport("a"), level: "warning" as const };
    const b = { ...buildReport("a"), count: 4 };
    expect(mergeReports([a, buildReport("b"), b])).toEqual([{ ...a, count: 5 }, buildReport("b")]);
  });
});

describe("log sink", () => {
  it("reports error entries, with the first error detail or a new error, but never expected ones", () => {
    setLogSink(logSinkEntry);
    const quiet = vi.spyOn(console, "error").mockImplementation(() => {});
    const log = createLogger("Export");
    const cause = new Error("disk full");
    log.error("Export failed:", 3, cause);
    log.error("Lost", "the frame", 4);
    log.error("Refused:", new ExpectedError("Pick a frame first"));
    quiet.mockRestore();
    expect(queuedReports().map((r) => [r.message, r.context])).toEqual([
      ["Error: disk full", { scope: "Export", message: "Export failed:" }],
      ["Error: [Export] Lost the frame", { scope: "Export", message: "Lost" }],
    ]);
  });

  it("prints to the console method of the level and swallows a throwing sink", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    createLogger("Menu").warn("Could not show the menu:", "no");
    expect(warn).toHaveBeenCalledWith("[Menu] Could not show the menu:", "no");
    warn.mockRestore();
    setLogSink(() => {
      throw new Error("sink broke");
    });
    expect(() => createLogger("X").info("hi")).not.toThrow();
  });
});

describe("scrubEvent", () => {
  it("removes personal data, extra data and the query", () => {
    const event = {
      type: undefined,
      message: "mail ada@x.io",
      user: { id: "u1", email: "ada@x.io", ip_address: "1.2.3.4", username: "ada" },
      extra: { a: 1 },
      contexts: { state: { s: 1 }, os: { name: "Linux" } },
      request: { url: "https://app/x?token=abc" },
    };
    expect(scrubEvent(event as never)).toEqual({
      message: "mail [email]",
      user: { id: "u1" },
      contexts: { os: { name: "Linux" } },
      request: { url: "https://app/x" },
    });
  });
});
