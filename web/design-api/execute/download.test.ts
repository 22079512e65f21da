import { describe, expect, it, vi } from "vitest";
import { checkAddress, guardedFetch, isPrivateAddress } from "./download";

const publicResolver = vi.fn(async (host: string) => (host === "inside.example" ? ["10.1.2.3"] : host === "nowhere.example" ? [] : ["93.184.216.34"]));

describe("sandbox download guard", () => {
  it.each([
    ["http://localhost/x.png", "localhost is a local name; only public hosts can be reached here"],
    ["http://printer.local/x.png", "printer.local is a local name"],
    ["http://intranet/x.png", "intranet is a local name"],
    ["http://db.internal/", "db.internal is a local name"],
    ["http://192.168.1.10/x.png", "192.168.1.10 is a private address"],
    ["http://127.0.0.1:7600/health", "127.0.0.1 is a private address"],
    ["http://100.64.0.1/", "100.64.0.1 is a private address"],
    ["http://[::1]/", "[::1] is a private address"],
    ["http://[::ffff:127.0.0.1]/", "is a private address"],
    ["http://[fd00::1]/", "is a private address"],
    ["http://[fe80::1]/", "is a private address"],
    ["ftp://example.com/", "ftp: addresses cannot be reached"],
    ["http://inside.example/", "inside.example is a local address"],
    ["http://nowhere.example/", "nowhere.example does not resolve"],
  ])("refuses %s before any connection", async (address, message) => {
    await expect(checkAddress(new URL(address), publicResolver)).rejects.toThrow(message);
  });

  it.each([["https://example.com/a.png"], ["http://93.184.216.34/"], ["http://[2606:4700::1111]/"], ["wss://example.com/"]])("lets %s through", async (address) => {
    await expect(checkAddress(new URL(address), publicResolver)).resolves.toBeUndefined();
  });

  it("reads address literals", () => {
    expect(isPrivateAddress("172.31.255.255")).toBe(true);
    expect(isPrivateAddress("172.32.0.1")).toBe(false);
    expect(isPrivateAddress("::ffff:8.8.8.8")).toBe(false);
    expect(isPrivateAddress("example.com")).toBeNull();
  });

  it("checks every redirect hop: a 302 to 127.0.0.1 is refused at the hop", async () => {
    const fetcher = vi.fn(async () => new Response(null, { status: 302, headers: { location: "http://127.0.0.1:7600/health" } }));
    const guarded = guardedFetch(fetcher as unknown as typeof fetch, publicResolver);
    await expect(guarded("https://example.com/logo.png")).rejects.toThrow("127.0.0.1 is a private address; only public hosts can be reached here");
    expect(fetcher).toHaveBeenCalledTimes(1);
    expect((fetcher.mock.calls[0] as unknown[])[1]).toMatchObject({ redirect: "manual" });
  });

  it("follows at most 5 redirects, turning a 303 into a GET without a body", async () => {
    const seen: Array<{ url: string; method?: string; body?: unknown }> = [];
    const fetcher = vi.fn(async (url: URL, init: RequestInit) => {
      seen.push({ url: String(url), method: init.method, body: init.body });
      return new Response(null, { status: seen.length === 1 ? 303 : 307, headers: { location: `/hop${seen.length}` } });
    });
    const guarded = guardedFetch(fetcher as unknown as typeof fetch, publicResolver);
    await expect(guarded("https://example.com/start", { method: "POST", body: "x" })).rejects.toThrow("The address redirects too many times");
    expect(seen).toHaveLength(6);
    expect(seen[0]).toMatchObject({ method: "POST", body: "x" });
    expect(seen[1]).toMatchObject({ url: "https://example.com/hop1", method: "GET", body: undefined });
  });
});
