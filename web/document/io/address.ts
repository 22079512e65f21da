// Opening a design from a web address: only http and https, never this computer or
// a private network, through the host's HTTP proxy when there is one.

export const ADDRESS_TEXTS = {
  scheme: "Plovik opens designs from web addresses only.",
  local: "Plovik does not open designs from this computer or a private network by address. Open the file instead.",
  bad: (status: number | string) => `The design could not be downloaded (${status}).`,
  /** The host proxy's refusal of an address that turned out to be on this computer or a private network. */
  hostRefusedLocal: "Plovik does not send requests to this computer or a private network.",
} as const;

export const ADDRESS_TIMEOUT_MS = 30_000;

function ipv4(host: string): number[] | null {
  const m = /^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$/.exec(host);
  if (!m) return null;
  const parts = m.slice(1).map(Number);
  return parts.every((p) => p <= 255) ? parts : null;
}

function privateV4([a, b]: number[]): boolean {
  return a === 0 || a === 10 || a === 127 || (a === 100 && b >= 64 && b <= 127) || (a === 169 && b === 254) || (a === 172 && b >= 16 && b <= 31) || (a === 192 && b === 168) || a >= 224;
}

/** Whether a host name or literal address points at this computer or a private network. */
export function isLocalHost(hostname: string): boolean {
  const host = hostname.toLowerCase().replace(/^\[|\]$/g, "").replace(/\.$/, "");
  if (host === "localhost" || host.endsWith(".localhost") || host.endsWith(".local") || host === "") return true;
  const v4 = ipv4(host);
  if (v4) return privateV4(v4);
  if (host.includes(":")) {
    if (host === "::" || host === "::1") return true;
    const mapped = /^::ffff:(.+)$/.exec(host);
    if (mapped) {
      const inner = ipv4(mapped[1]);
      if (inner) return privateV4(inner);
      const hex = /^([0-9a-f]{1,4}):([0-9a-f]{1,4})$/.exec(mapped[1]);
      if (hex) {
        const n = (parseInt(hex[1], 16) << 16) | parseInt(hex[2], 16);
        return privateV4([(n >>> 24) & 255, (n >>> 16) & 255]);
      }
      return true;
    }
    const first = parseInt(host.split(":")[0] || "0", 16);
    return (first & 0xfe00) === 0xfc00 || (first & 0xffc0) === 0xfe80 || (first & 0xff00) === 0xff00;
  }
  return false;
}

export type AddressCheck = { ok: true; url: URL } | { ok: false; message: string };

export function checkDesignAddress(text: string): AddressCheck {
  let url: URL;
  try {
    url = new URL(text.trim());
  } catch {
    return { ok: false, message: ADDRESS_TEXTS.scheme };
  }
  if (url.protocol !== "https:" && url.protocol !== "http:") return { ok: false, message: ADDRESS_TEXTS.scheme };
  if (isLocalHost(url.hostname)) return { ok: false, message: ADDRESS_TEXTS.local };
  return { ok: true, url };
}

/** The name of a design opened from an address: the last path segment decoded, without ".html"/".htm", else the host. */
export function addressName(url: URL): string {
  const last = url.pathname.split("/").filter(Boolean).at(-1) ?? "";
  let decoded = last;
  try {
    decoded = decodeURIComponent(last);
  } catch {
    decoded = last;
  }
  return decoded.replace(/\.html?$/i, "") || url.hostname;
}

export interface FetchedAnswer {
  status: number;
  ok: boolean;
  /** The address the answer finally came from, after redirects. */
  url?: string;
  text(): Promise<string>;
}

export type AddressFetch = (url: string, init: { signal: AbortSignal; redirect: "follow" }) => Promise<FetchedAnswer>;

export type AddressOutcome = { ok: true; text: string; name: string } | { ok: false; message: string };

/** Downloads a design page from an address; `proxy` is the host's HTTP proxy when there is one. */
export async function fetchDesignAddress(text: string, options: { proxy?: AddressFetch; fetch?: AddressFetch; timeoutMs?: number } = {}): Promise<AddressOutcome> {
  const check = checkDesignAddress(text);
  if (!check.ok) return check;
  const get: AddressFetch = options.proxy ?? options.fetch ?? ((u, init) => fetch(u, init));
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), options.timeoutMs ?? ADDRESS_TIMEOUT_MS);
  try {
    const answer = await get(check.url.href, { signal: controller.signal, redirect: "follow" });
    // A redirect may lead somewhere private; such an answer is not read.
    if (answer.url) {
      const final = checkDesignAddress(answer.url);
      if (!final.ok) return final;
    }
    if (!answer.ok) return { ok: false, message: ADDRESS_TEXTS.bad(answer.status) };
    return { ok: true, text: await answer.text(), name: addressName(check.url) };
  } catch (e) {
    const reason = controller.signal.aborted ? "timed out" : e instanceof Error ? e.message : String(e);
    // A name that leads to this computer, or a redirect there, is caught where the host connects.
    if (reason === ADDRESS_TEXTS.hostRefusedLocal) return { ok: false, message: ADDRESS_TEXTS.local };
    return { ok: false, message: ADDRESS_TEXTS.bad(reason) };
  } finally {
    clearTimeout(timer);
  }
}
