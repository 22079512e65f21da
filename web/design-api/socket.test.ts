import { afterEach, describe, expect, it, vi } from "vitest";
import { connectAutomationSocket, connectWhileActive, handleAgentCommand, installAgentHandler, RECONNECT_MS, type SocketLike } from "./socket";

class FakeSocket implements SocketLike {
  readyState = 0;
  sent: unknown[] = [];
  onopen: SocketLike["onopen"] = null;
  onmessage: SocketLike["onmessage"] = null;
  onclose: SocketLike["onclose"] = null;
  onerror: SocketLike["onerror"] = null;
  send(data: string) {
    this.sent.push(JSON.parse(data));
  }
  close(code = 1000, reason = "") {
    this.readyState = 3;
    this.onclose?.({ code, reason });
  }
  opened() {
    this.readyState = 1;
    this.onopen?.({});
  }
  receive(data: unknown) {
    this.onmessage?.({ data: typeof data === "string" ? data : JSON.stringify(data) });
  }
}

const flush = () => new Promise((r) => setTimeout(r, 0));

afterEach(() => vi.useRealTimers());

describe("automation socket", () => {
  it("registers with the token and answers requests in the response shape", async () => {
    const sockets: FakeSocket[] = [];
    const handler = vi.fn(async (command: string) => {
      if (command === "boom") throw new TypeError("bad");
      if (command === "raw") return 42;
      return { ok: true, result: command };
    });
    connectAutomationSocket({ authToken: "t".repeat(64), open: () => (sockets.push(new FakeSocket()), sockets.at(-1)!), handler });
    sockets[0].opened();
    expect(sockets[0].sent).toEqual([{ type: "register", token: "t".repeat(64) }]);
    sockets[0].receive("not json");
    sockets[0].receive({ type: "other", id: 1 });
    sockets[0].receive({ type: "request", command: "execute" });
    sockets[0].receive({ type: "request", id: 1, command: "execute", args: [] });
    sockets[0].receive({ type: "request", id: 2, command: "raw" });
    sockets[0].receive({ type: "request", id: 3, command: "boom" });
    await flush();
    expect(handler).toHaveBeenCalledTimes(3);
    expect(handler).toHaveBeenCalledWith("execute", {});
    expect(sockets[0].sent.slice(1)).toEqual([
      { type: "response", id: 1, ok: true, result: "execute" },
      { type: "response", id: 2, ok: true, result: 42 },
      { type: "response", id: 3, ok: false, error: "bad", errorName: "TypeError" },
    ]);
  });

  it("registers with a fresh 64-hex token when it has none", () => {
    const socket = new FakeSocket();
    const link = connectAutomationSocket({ open: () => socket, handler: vi.fn() });
    socket.opened();
    expect(link.token).toMatch(/^[0-9a-f]{64}$/);
  });

  it.each([
    [1006, 2],
    [1008, 2],
    [1000, 1],
  ])("after a close with code %i there are %i sockets 2 s later", async (code, count) => {
    vi.useFakeTimers();
    const sockets: FakeSocket[] = [];
    connectAutomationSocket({ open: () => (sockets.push(new FakeSocket()), sockets.at(-1)!), handler: vi.fn() });
    sockets[0].opened();
    sockets[0].close(code, "x");
    vi.advanceTimersByTime(RECONNECT_MS - 1);
    expect(sockets).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(sockets).toHaveLength(count);
  });

  it("retries a socket that cannot be made, and disconnect cancels the retry", () => {
    vi.useFakeTimers();
    const open = vi.fn(() => {
      throw new Error("no sockets");
    });
    const link = connectAutomationSocket({ open, handler: vi.fn() });
    vi.advanceTimersByTime(RECONNECT_MS);
    expect(open).toHaveBeenCalledTimes(2);
    link.disconnect();
    vi.advanceTimersByTime(RECONNECT_MS * 3);
    expect(open).toHaveBeenCalledTimes(2);
  });

  it("drops the answer to a request whose socket closed, and does not resend it after reconnecting", async () => {
    vi.useFakeTimers();
    let release!: (v: unknown) => void;
    const sockets: FakeSocket[] = [];
    connectAutomationSocket({ open: () => (sockets.push(new FakeSocket()), sockets.at(-1)!), handler: () => new Promise((r) => (release = r)) });
    sockets[0].opened();
    sockets[0].receive({ type: "request", id: 7, command: "execute" });
    sockets[0].close(1006, "gone");
    vi.advanceTimersByTime(RECONNECT_MS);
    sockets[1].opened();
    release({ ok: true, result: 1 });
    await vi.runAllTimersAsync();
    expect(sockets[0].sent).toHaveLength(1);
    expect(sockets[1].sent).toEqual([{ type: "register", token: expect.any(String) }]);
  });

  it("without an installed router a command fails with the expected error", async () => {
    await expect(handleAgentCommand("execute", {})).rejects.toThrow('The "execute" command is not available yet: the editor does not take agent commands in this build.');
    const remove = installAgentHandler(async () => ({ ok: true, result: 1 }));
    await expect(handleAgentCommand("execute", {})).resolves.toEqual({ ok: true, result: 1 });
    remove();
  });
});

describe("connect while active", () => {
  it("holds the socket only while this window is the last activated editor window", async () => {
    let activated!: (label: string) => void;
    const sockets: FakeSocket[] = [];
    const stop = connectWhileActive("t", {
      label: "main-2",
      inHost: true,
      focused: async () => false,
      labels: async () => ["main", "main-2"],
      onActivated: async (h) => ((activated = h), () => {}),
    }, { open: () => (sockets.push(new FakeSocket()), sockets.at(-1)!), handler: vi.fn() });
    await flush();
    expect(sockets).toHaveLength(0);
    activated("main-2");
    expect(sockets).toHaveLength(1);
    activated("main");
    expect(sockets[0].readyState).toBe(3);
    stop();
  });

  it("connects at once when no other editor window exists", async () => {
    const sockets: FakeSocket[] = [];
    const stop = connectWhileActive(null, { label: "main", inHost: true, focused: async () => false, labels: async () => ["main", "settings"], onActivated: async () => () => {} }, { open: () => (sockets.push(new FakeSocket()), sockets.at(-1)!), handler: vi.fn() });
    await flush();
    expect(sockets).toHaveLength(1);
    stop();
    expect(sockets[0].readyState).toBe(3);
  });
});
