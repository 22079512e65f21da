// Downloads from outside services for helpers: public addresses only, with the helper's time-out and
// size cap, of the type the helper expects. The run's download refuses private hosts and follows
// redirects itself; in the desktop host it is the host's own download, which checks the address
// it connects to.

import { readCappedBody } from "../../document/page/assets";
import { HelperError } from "../execute/errors";
import type { DownloadInit } from "../execute/host-download";
import type { RunState } from "../execute/state";

export const IMAGE_LIMIT = 20_971_520;

export interface Downloaded {
  bytes: Uint8Array;
  contentType: string;
}

/** Megabytes as the refusals show them: at most one decimal. */
export function megabytes(bytes: number): string {
  const mb = Math.round((bytes / 1_048_576) * 10) / 10;
  return Number.isInteger(mb) ? String(mb) : mb.toFixed(1);
}

const startsWith = (b: Uint8Array, prefix: number[], at = 0) => prefix.every((x, i) => b[at + i] === x);

/** Whether the first bytes are a PNG, JPEG, GIF or WebP picture, or SVG text. */
export function looksLikeImage(b: Uint8Array): boolean {
  if (startsWith(b, [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]) || startsWith(b, [0xff, 0xd8, 0xff]) || startsWith(b, [0x47, 0x49, 0x46, 0x38])) return true;
  if (startsWith(b, [0x52, 0x49, 0x46, 0x46]) && startsWith(b, [0x57, 0x45, 0x42, 0x50], 8)) return true;
  const head = new TextDecoder().decode(b.subarray(0, 1024)).replace(/^\uFEFF/, "").trimStart();
  return head.startsWith("<") && head.toLowerCase().includes("<svg");
}

function looksLikeJson(b: Uint8Array): boolean {
  const head = new TextDecoder().decode(b.subarray(0, 64)).trimStart();
  return head.startsWith("{") || head.startsWith("[");
}

/** Reads the body, failing once it passes the cap. */
async function readCapped(answer: Response, cap: number, tooLarge: (n: number | null) => string): Promise<Uint8Array> {
  const declared = Number(answer.headers.get("content-length"));
  if (Number.isFinite(declared) && declared > cap) throw new HelperError(tooLarge(declared));
  return readCappedBody(answer, cap, () => new HelperError(tooLarge(null)));
}

/**
 * One outside file: an http(s) address, answered within `timeoutMs` with at most `maxBytes` of the
 * expected type. Failures are the helper's sentences.
 */
export async function download(state: RunState, helper: string, url: string, limits: { timeoutMs: number; maxBytes: number; expect: "image" | "json" }): Promise<Downloaded> {
  let address: URL;
  try {
    address = new URL(url);
  } catch {
    throw new HelperError(`${helper} takes an http(s) URL, such as "https://example.com/picture.png"`);
  }
  if (address.protocol !== "http:" && address.protocol !== "https:") throw new HelperError(`${helper} takes an http(s) URL, such as "https://example.com/picture.png"`);
  const what = limits.expect === "image" ? "image" : "file";
  const tooLarge = (n: number | null) => `${helper}: the ${what} is ${n === null ? `over ${megabytes(limits.maxBytes)}` : megabytes(n)} MB; the limit is ${megabytes(limits.maxBytes)} MB`;
  const init: DownloadInit = { signal: AbortSignal.timeout(limits.timeoutMs), timeoutMs: limits.timeoutMs, maxBytes: limits.maxBytes, expect: limits.expect };
  let answer: Response;
  try {
    answer = await state.download(address, init);
  } catch (error) {
    const e = error as Error;
    const message = e instanceof Error ? e.message : String(error);
    // The page's own time-out, or the host's ("Operation timed out after … milliseconds").
    if (e?.name === "TimeoutError" || e?.name === "AbortError" || /timed out/i.test(message)) throw new HelperError(`${helper}: ${address.host} did not answer within ${Math.round(limits.timeoutMs / 1000)} s`);
    throw new HelperError(`${helper}: ${message}`);
  }
  if (!answer.ok) throw new HelperError(`${helper}: ${address.host} answered ${answer.status}`);
  const bytes = await readCapped(answer, limits.maxBytes, tooLarge);
  const type = (answer.headers.get("content-type") ?? "").split(";")[0].trim().toLowerCase();
  const shown = type || "data of no known type";
  if (limits.expect === "image") {
    const untyped = type === "" || type === "application/octet-stream";
    if (!(type.startsWith("image/") || (untyped && looksLikeImage(bytes)))) throw new HelperError(`${helper}: that is ${shown}, not an image`);
  } else {
    const typed = type === "application/json" || type.endsWith("+json");
    if (!(typed || ((type === "" || type === "text/plain") && looksLikeJson(bytes)))) throw new HelperError(`${helper}: that is ${shown}, not JSON`);
  }
  return { bytes, contentType: type };
}

export async function downloadJson(state: RunState, helper: string, url: string, timeoutMs: number, maxBytes = 5_242_880): Promise<unknown> {
  const { bytes } = await download(state, helper, url, { timeoutMs, maxBytes, expect: "json" });
  try {
    return JSON.parse(new TextDecoder().decode(bytes));
  } catch {
    throw new HelperError(`${helper}: ${new URL(url).host} answered with text that is not JSON`);
  }
}
