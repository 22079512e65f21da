// Downloads for helpers of a sandboxed snippet: public hosts only, each redirect checked again.

const LOCAL_SUFFIXES = [".localhost", ".local", ".internal", ".lan", ".home.arpa", ".ts.net"];
const PRIVATE_V4: Array<[number, number]> = [
  [0x00000000, 8], [0x0a000000, 8], [0x64400000, 10], [0x7f000000, 8], [0xa9fe0000, 16], [0xac100000, 12],
  [0xc0000000, 24], [0xc0a80000, 16], [0xc6120000, 15], [0xe0000000, 3],
];
const REDIRECTS = new Set([301, 302, 303, 307, 308]);
const MAX_REDIRECTS = 5;
const PUBLIC_ONLY = "; only public hosts can be reached here";

export type ResolveHost = (host: string) => Promise<string[]>;

export class DownloadRefused extends Error {
  override readonly name = "Error";
}

function v4Number(text: string): number | null {
  const parts = text.split(".");
  if (parts.length !== 4 || !parts.every((p) => /^\d{1,3}$/.test(p) && Number(p) <= 255)) return null;
  return parts.reduce((n, p) => n * 256 + Number(p), 0);
}

const privateV4 = (n: number) => PRIVATE_V4.some(([base, bits]) => (bits === 0 ? true : Math.floor(n / 2 ** (32 - bits)) === Math.floor(base / 2 ** (32 - bits))));

/** The eight 16-bit groups of an IPv6 literal, or null when it is not one. */
function v6Groups(text: string): number[] | null {
  let s = text;
  let tail: number[] = [];
  const v4 = /(\d+\.\d+\.\d+\.\d+)$/.exec(s);
  if (v4) {
    const n = v4Number(v4[1]);
    if (n === null) return null;
    tail = [Math.floor(n / 65536), n % 65536];
    s = s.slice(0, -v4[1].length) + (s.endsWith(`:${v4[1]}`) ? "0" : "");
    if (s.endsWith(":0")) s = s.slice(0, -2);
    else return null;
  }
  const halves = s.split("::");
  if (halves.length > 2) return null;
  const read = (h: string) => (h === "" ? [] : h.split(":").map((g) => (/^[0-9a-f]{1,4}$/i.test(g) ? parseInt(g, 16) : NaN)));
  const head = read(halves[0]);
  const rest = halves.length === 2 ? read(halves[1]) : [];
  const want = 8 - tail.length;
  if ([...head, ...rest].some(Number.isNaN)) return null;
  if (halves.length === 1 && head.length !== want) return null;
  if (head.length + rest.length > want) return null;
  return [...head, ...new Array(want - head.length - rest.length).fill(0), ...rest, ...tail];
}

function privateV6(g: number[]): boolean {
  const v4Of = (a: number, b: number) => a * 65536 + b;
  if (g.every((x) => x === 0)) return true; // unspecified
  if (g.slice(0, 7).every((x) => x === 0) && g[7] === 1) return true; // loopback
  if (g.slice(0, 5).every((x) => x === 0) && g[5] === 0xffff) return privateV4(v4Of(g[6], g[7])); // IPv4-mapped
  if (g.slice(0, 4).every((x) => x === 0) && g[4] === 0xffff && g[5] === 0) return privateV4(v4Of(g[6], g[7])); // IPv4-translated
  if (g[0] === 0x64 && g[1] === 0xff9b && g.slice(2, 6).every((x) => x === 0)) return privateV4(v4Of(g[6], g[7])); // NAT64
  return g[0] >= 0xfc00; // unique local and above: link-local, multicast
}

/** Whether an address literal is private; null when the text is not an address. */
export function isPrivateAddress(address: string): boolean | null {
  const bare = address.replace(/^\[|\]$/g, "");
  const v4 = v4Number(bare);
  if (v4 !== null) return privateV4(v4);
  const v6 = bare.includes(":") ? v6Groups(bare.split("%")[0]) : null;
  return v6 ? privateV6(v6) : null;
}

/**
 * Throws when `url` may not be fetched from the sandbox. With `connectChecked` the fetcher itself
 * refuses to connect to a private address whatever a name resolves to, so a public-looking name
 * goes through without being resolved here.
 */
export async function checkAddress(url: URL, resolveHost: ResolveHost | undefined, connectChecked = false): Promise<void> {
  if (!["http:", "https:", "ws:", "wss:"].includes(url.protocol)) throw new DownloadRefused(`${url.protocol} addresses cannot be reached${PUBLIC_ONLY}`);
  const host = url.hostname.toLowerCase().replace(/\.$/, "");
  const literal = isPrivateAddress(host);
  if (literal === true) throw new DownloadRefused(`${host} is a private address${PUBLIC_ONLY}`);
  if (literal === false) return;
  if (host === "localhost" || !host.includes(".") || LOCAL_SUFFIXES.some((s) => host.endsWith(s))) throw new DownloadRefused(`${host} is a local name${PUBLIC_ONLY}`);
  if (connectChecked) return;
  let addresses: string[] = [];
  try {
    addresses = resolveHost ? await resolveHost(host) : [];
  } catch {
    addresses = [];
  }
  if (addresses.length === 0) throw new DownloadRefused(`${host} does not resolve${PUBLIC_ONLY}`);
  const bad = addresses.find((a) => isPrivateAddress(a) !== false);
  if (bad) throw new DownloadRefused(`${host} is a local address (${bad})${PUBLIC_ONLY}`);
}

/** A fetch that refuses private and local hosts and follows redirects itself, checking each hop. */
export function guardedFetch(fetcher: typeof fetch, resolveHost: ResolveHost | undefined, connectChecked = false): typeof fetch {
  return (async (input: RequestInfo | URL, init: RequestInit = {}) => {
    let url = new URL(typeof input === "string" || input instanceof URL ? String(input) : input.url);
    let method = (init.method ?? "GET").toUpperCase();
    let body = init.body;
    for (let hop = 0; ; hop++) {
      await checkAddress(url, resolveHost, connectChecked);
      const answer = await fetcher(url, { ...init, method, body, redirect: "manual" });
      if (!REDIRECTS.has(answer.status)) return answer;
      const location = answer.headers.get("location");
      if (!location) return answer;
      if (hop >= MAX_REDIRECTS) throw new DownloadRefused("The address redirects too many times");
      url = new URL(location, url);
      if (answer.status === 303 || ((answer.status === 301 || answer.status === 302) && method === "POST")) {
        method = "GET";
        body = undefined;
      }
    }
  }) as typeof fetch;
}
