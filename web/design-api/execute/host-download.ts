// The desktop host's download for helpers: one GET through `download_public`, which resolves the
// name itself, refuses to connect to this computer or a private network, follows no redirect and
// keeps to the time-out and size cap given here. The run's guard follows redirects hop by hop.

import { invokeHost } from "../../shell/bridge";
import { HOST_COMMANDS } from "../../shell/host-commands";

/** What a helper asks of one download beyond the request itself. */
export interface DownloadInit extends RequestInit {
  timeoutMs?: number;
  maxBytes?: number;
  expect?: "image" | "json";
}

const DEFAULT_TIMEOUT_MS = 20_000;
const DEFAULT_MAX_BYTES = 20_971_520;

type Invoke = (command: string, args: Record<string, unknown>) => Promise<ArrayBuffer>;

// A refusal is the agent's input, not a fault of the app, so the bridge does not report it.
const hostInvoke: Invoke = (command, args) => invokeHost<ArrayBuffer>(command, args, { report: false });

/** The answer of `download_public`: a line of JSON {status, contentType, location}, then the body. */
export function readDownloadAnswer(buffer: ArrayBuffer): Response {
  const bytes = new Uint8Array(buffer);
  const end = bytes.indexOf(0x0a);
  const head = JSON.parse(new TextDecoder().decode(bytes.subarray(0, end < 0 ? bytes.length : end))) as { status: number; contentType: string; location: string };
  const headers = new Headers();
  if (head.contentType) headers.set("content-type", head.contentType);
  if (head.location) headers.set("location", head.location);
  const body = end < 0 ? null : bytes.slice(end + 1);
  const nullBody = head.status === 204 || head.status === 205 || head.status === 304 || (head.status >= 300 && head.status < 400);
  return new Response(nullBody ? null : body, { status: head.status, headers });
}

/** A fetch over the host's download: GET only, no redirect followed. */
export function hostDownload(invoke: Invoke = hostInvoke): typeof fetch {
  return (async (input: RequestInfo | URL, init: DownloadInit = {}) => {
    const url = typeof input === "string" || input instanceof URL ? String(input) : input.url;
    if ((init.method ?? "GET").toUpperCase() !== "GET") throw new Error("Helpers only download with GET");
    const buffer = await invoke(HOST_COMMANDS.downloadPublic, {
      url,
      expect: init.expect ?? "image",
      timeoutMs: Math.max(1, Math.round(init.timeoutMs ?? DEFAULT_TIMEOUT_MS)),
      maxBytes: Math.max(1, Math.round(init.maxBytes ?? DEFAULT_MAX_BYTES)),
    });
    return readDownloadAnswer(buffer);
  }) as typeof fetch;
}
