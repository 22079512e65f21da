import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const PACK = "window.__plovikVendor = { react: {} };";

type Answer = { status?: number; type?: string; body?: string } | Error;

/** A fresh copy of the module (its cache is per module) over a fetch that answers from `answers` in turn. */
async function withAnswers(...answers: Answer[]) {
  const calls: string[] = [];
  vi.stubGlobal("fetch", async (address: string) => {
    calls.push(address);
    const answer = answers.shift() ?? new Error("no more answers");
    if (answer instanceof Error) throw answer;
    return new Response(answer.body ?? "", { status: answer.status ?? 200, headers: { "content-type": answer.type ?? "text/javascript" } });
  });
  vi.resetModules();
  const mod = await import("./vendor");
  return { ...mod, calls };
}

describe("loadVendorBundle", () => {
  beforeEach(() => vi.resetModules());
  afterEach(() => vi.unstubAllGlobals());

  it("fetches the pack of this runtime version from the app's own origin once", async () => {
    const { loadVendorBundle, calls } = await withAnswers({ body: PACK });
    expect(await loadVendorBundle()).toBe(PACK);
    expect(await loadVendorBundle()).toBe(PACK);
    expect(calls).toEqual(["/runtime/vendor-1.0.0.js"]);
  });

  it.each([
    ["an answer that is not OK", { status: 404, type: "text/plain", body: "missing" }, "/runtime/vendor-1.0.0.js answered 404"],
    ["the app's index page in its place", { type: "text/html; charset=utf-8", body: "<!doctype html>" }, "answered with a web page"],
    ["a failed request", new TypeError("Failed to fetch"), "Failed to fetch"],
  ] as const)("refuses %s with the missing-runtime message, then tries again", async (_, answer, detail) => {
    const { loadVendorBundle, calls } = await withAnswers(answer, { body: PACK });
    const failure = await loadVendorBundle().catch((e: unknown) => e as Error);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toMatch(/^The offline runtime is missing from this build\. Build the vendor pack .* and reload\./);
    expect((failure as Error).message).toContain(detail);
    expect(await loadVendorBundle()).toBe(PACK);
    expect(calls).toHaveLength(2);
  });
});
