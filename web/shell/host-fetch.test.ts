import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeInternals } from "./host/fake-internals";
import { createHostFetch, hostFetch } from "./host-fetch";

type Host = ReturnType<typeof installFakeInternals>;
let host: Host;
let streams: Array<{ request: Record<string, unknown>; channel: number }> = [];
let cancels: string[] = [];
let refuse: unknown = null;

beforeEach(() => {
  streams = [];
  cancels = [];
  refuse = null;
  host = installFakeInternals((cmd, args) => {
    if (cmd === "proxy_http_stream") {
      if (refuse !== null) throw refuse;
      streams.push({ request: args.request as Record<string, unknown>, channel: Number(String(args.onEvent).split(":")[1]) });
      return new Promise(() => {});
    }
    if (cmd === "proxy_http_cancel") cancels.push(args.id as string);
    return null;
  });
});
afterEach(() => host.uninstall());

// The first exchange loads the host bridge with a dynamic import, which a loaded machine takes
// its time over: wait for the exchange itself, bounded, never for a count of ticks.
async function started(n = 1) {
  await vi.waitFor(() => expect(streams.length).toBeGreaterThanOrEqual(n), { timeout: 10_000, interval: 5 });
  return streams[n - 1];
}

// Plays the host: sends event messages on the exchange's channel in order.
function send(stream: { channel: number }, ...events: unknown[]) {
  const frames = (stream as { sent?: number }).sent ?? 0;
  events.forEach((message, i) => host.fake.runCallback(stream.channel, { index: frames + i, message }));
  (stream as { sent?: number }).sent = frames + events.length;
}

const text = (bytes: string) => Array.from(new TextEncoder().encode(bytes));

describe("hostFetch", () => {
  it("sends the request as the host reads it and streams the answer into a Response", async () => {
    const pending = hostFetch("https://example.com/a", { method: "POST", headers: { "X-One": "1" }, body: "hi" }, 100, 5000);
    const s = await started();
    expect(s.request).toMatchObject({ url: "https://example.com/a", method: "POST", body: text("hi"), max_response_bytes: 100, timeout_ms: 5000, follow_redirects: true });
    expect(s.request.id).toMatch(/^[0-9a-f]{32}$/);
    expect(s.request.headers).toContainEqual({ name: "x-one", value: "1" });
    send(s, { event: "head", status: 201, headers: [{ name: "x-twice", value: "a" }, { name: "x-twice", value: "b" }], url: "https://example.com/final" });
    const response = await pending;
    expect(response.status).toBe(201);
    expect(response.url).toBe("https://example.com/final");
    expect(response.headers.get("x-twice")).toBe("a, b");
    send(s, { event: "chunk", bytes: text("hel") }, { event: "chunk", bytes: text("lo") }, { event: "end" });
    expect(await response.text()).toBe("hello");
  });

  it("leaves the body out of a GET and follows no redirect when asked not to", async () => {
    void createHostFetch({ timeoutMs: 10 })("https://example.com/", { redirect: "manual" });
    const s = await started();
    expect(s.request).not.toHaveProperty("body");
    expect(s.request).not.toHaveProperty("max_response_bytes");
    expect(s.request).toMatchObject({ method: "GET", timeout_ms: 10, follow_redirects: false });
  });

  it.each([204, 205, 304])("a %d answer has no body", async (status) => {
    const pending = hostFetch("https://example.com/");
    send(await started(), { event: "head", status, headers: [], url: "https://example.com/" });
    expect((await pending).body).toBeNull();
  });

  it("an error before the head rejects; after the head it errors the body", async () => {
    const early = hostFetch("https://example.com/");
    send(await started(), { event: "error", message: "Plovik does not send requests to this computer or a private network." });
    await expect(early).rejects.toThrow("Plovik does not send requests to this computer or a private network.");

    const late = hostFetch("https://example.com/big");
    const s = await started(2);
    send(s, { event: "head", status: 200, headers: [], url: "https://example.com/big" }, { event: "chunk", bytes: text("0123") }, { event: "error", message: "HTTP response exceeds the configured size limit" });
    await expect((await late).text()).rejects.toThrow("HTTP response exceeds the configured size limit");
  });

  it("a refused invocation rejects the promise instead of waiting for events that never come", async () => {
    refuse = "invalid args `request` for command `proxy_http_stream`: missing field `id`";
    await expect(hostFetch("https://example.com/")).rejects.toThrow("missing field `id`");
  });

  it("an abort before sending throws the reason; before the head it rejects and cancels; after the head it errors the body", async () => {
    const gone = new AbortController();
    gone.abort(new Error("gone"));
    await expect(hostFetch("https://example.com/", { signal: gone.signal })).rejects.toThrow("gone");
    expect(streams).toHaveLength(0);

    const waiting = new AbortController();
    const pending = hostFetch("https://example.com/", { signal: waiting.signal });
    const s = await started();
    waiting.abort("not an error");
    const refused = (await pending.catch((e: unknown) => e)) as DOMException;
    expect([refused.name, refused.message]).toEqual(["AbortError", "The operation was aborted"]);
    await vi.waitFor(() => expect(cancels).toEqual([s.request.id]), { timeout: 10_000, interval: 5 });

    const reading = new AbortController();
    const answer = hostFetch("https://example.com/", { signal: reading.signal });
    const t = await started(2);
    send(t, { event: "head", status: 200, headers: [], url: "https://example.com/" });
    const response = await answer;
    reading.abort(new Error("stop"));
    await expect(response.text()).rejects.toThrow("stop");
  });

  it("a reader that stops reading cancels the exchange", async () => {
    const pending = hostFetch("https://example.com/");
    const s = await started();
    send(s, { event: "head", status: 200, headers: [], url: "https://example.com/" }, { event: "chunk", bytes: text("a") });
    const reader = (await pending).body!.getReader();
    await reader.read();
    await reader.cancel();
    await vi.waitFor(() => expect(cancels).toEqual([s.request.id]), { timeout: 10_000, interval: 5 });
  });
});
