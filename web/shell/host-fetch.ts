// `fetch` through the host: the host makes the request (so the page can read other sites) and
// streams the answer back as events; callers get a standard Response with a streamed body.

import type { Channel } from "./host/core";
import { HOST_COMMANDS } from "./host-commands";
import { randomHex } from "./ids";

type Header = { name: string; value: string };

type ProxyEvent =
  | { event: "head"; status: number; headers: Header[]; url: string }
  | { event: "chunk"; bytes: number[] }
  | { event: "end" }
  | { event: "error"; message: string };

export interface HostFetchOptions {
  maxResponseBytes?: number;
  timeoutMs?: number;
}

type Core = typeof import("./host/core");
let core: Promise<Core> | null = null;
// The channel class and the command bridge are loaded on first use.
function loadCore(): Promise<Core> {
  core ??= import("./host/core").catch((error) => {
    core = null;
    throw error;
  });
  return core;
}

const NO_BODY = new Set([204, 205, 304]);

function abortReason(signal: AbortSignal): unknown {
  return signal.reason instanceof Error ? signal.reason : new DOMException("The operation was aborted", "AbortError");
}

/** Like the page's own `fetch`, but made by the host; the options bound the answer's size and time. */
export async function hostFetch(input: RequestInfo | URL, init?: RequestInit, maxResponseBytes?: number, timeoutMs?: number): Promise<Response> {
  const request = new Request(input, init);
  const signal = request.signal;
  if (signal.aborted) throw abortReason(signal);
  const id = randomHex(16);
  const headers: Header[] = [];
  request.headers.forEach((value, name) => headers.push({ name, value }));
  const body = request.body ? new Uint8Array(await request.arrayBuffer()) : null;
  const proxied: Record<string, unknown> = { id, url: request.url, method: request.method, headers, follow_redirects: request.redirect === "follow" };
  if (body) proxied.body = Array.from(body);
  if (maxResponseBytes !== undefined) proxied.max_response_bytes = maxResponseBytes;
  if (timeoutMs !== undefined) proxied.timeout_ms = timeoutMs;
  if (signal.aborted) throw abortReason(signal);

  const { Channel: ChannelClass, invoke } = await loadCore();
  const cancel = () => void invoke(HOST_COMMANDS.proxyHttpCancel, { id }).catch(() => {});

  // The body stream exists at once; what arrives before it starts waits, and is applied at the start.
  let controller: ReadableStreamDefaultController<Uint8Array> | null = null;
  const early: Uint8Array[] = [];
  let earlyEnd: { error?: unknown } | null = null;
  let finished = false;
  const stream = new ReadableStream<Uint8Array>({
    start(c) {
      controller = c;
      for (const piece of early.splice(0)) c.enqueue(piece);
      if (earlyEnd) earlyEnd.error === undefined ? c.close() : c.error(earlyEnd.error);
    },
    cancel() {
      finished = true;
      cancel();
    },
  });
  const enqueue = (piece: Uint8Array) => (controller ? controller.enqueue(piece) : early.push(piece));
  const end = (error?: unknown) => {
    if (finished) return;
    finished = true;
    if (!controller) earlyEnd = { error };
    else if (error === undefined) controller.close();
    else controller.error(error);
  };

  return new Promise<Response>((resolve, reject) => {
    let head = false;
    let settled = false;
    const fail = (error: unknown) => {
      if (!head) {
        if (!settled) reject(error);
        settled = true;
        finished = true;
      } else {
        end(error);
      }
    };
    const onAbort = () => {
      cancel();
      fail(abortReason(signal));
    };
    const channel: Channel<ProxyEvent> = new ChannelClass<ProxyEvent>((message) => {
      if (settled && !head) return;
      switch (message.event) {
        case "head": {
          head = true;
          settled = true;
          const noBody = NO_BODY.has(message.status);
          if (noBody) end();
          const response = new Response(noBody ? null : stream, { status: message.status, headers: message.headers.map((h) => [h.name, h.value] as [string, string]) });
          Object.defineProperty(response, "url", { value: message.url });
          resolve(response);
          return;
        }
        case "chunk":
          if (!finished) enqueue(new Uint8Array(message.bytes));
          return;
        case "end":
          signal.removeEventListener("abort", onAbort);
          return end();
        case "error":
          signal.removeEventListener("abort", onAbort);
          return fail(new Error(message.message));
      }
    });
    signal.addEventListener("abort", onAbort, { once: true });
    if (signal.aborted) onAbort();
    // The outcome comes through the events; a refused invocation sends none, so it rejects here.
    invoke(HOST_COMMANDS.proxyHttpStream, { request: proxied, onEvent: channel }).catch((failure: unknown) => {
      fail(failure instanceof Error ? failure : new Error(typeof failure === "string" ? failure : JSON.stringify(failure)));
    });
  });
}

/** A `fetch` of the page's shape bound to the given limits. */
export function createHostFetch(options: HostFetchOptions = {}): (input: RequestInfo | URL, init?: RequestInit) => Promise<Response> {
  return (input, init) => hostFetch(input, init, options.maxResponseBytes, options.timeoutMs);
}
