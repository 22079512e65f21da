import fc from "fast-check";
import { afterEach, describe, expect, it, vi } from "vitest";
import { joinFiles, splitDocument } from "../folder";
import { readDesign, writeDesign } from ".";
import { downloadAsset, MAX_ASSET_BYTES } from "./assets";
import { cleanDocument } from "./fixtures";

describe("reading damaged input never fails", () => {
  it("reads every cut of a written page without throwing, and says what is wrong", async () => {
    const { html } = await writeDesign(cleanDocument());
    const sourceEnd = html.indexOf("</script>", html.indexOf('id="plovik-source"'));
    fc.assert(
      fc.property(fc.integer({ min: 0, max: html.length }), (cut) => {
        const r = readDesign(html.slice(0, cut));
        // A page cut before the end of its source always says so: never a silently empty design.
        if (cut < sourceEnd) expect(r.diagnostics.some((d) => d.severity === "error" && d.code.startsWith("file/"))).toBe(true);
      }),
      { numRuns: 150 },
    );
  });

  it("reads random text and random edits of a page without throwing", async () => {
    const { html } = await writeDesign(cleanDocument());
    fc.assert(
      fc.property(fc.string({ maxLength: 400 }), fc.integer({ min: 0, max: html.length }), (junk, at) => {
        readDesign(junk);
        readDesign(html.slice(0, at) + junk + html.slice(at));
      }),
      { numRuns: 150 },
    );
  });

  it("joins folders whose files hold anything without throwing", () => {
    const files = splitDocument(cleanDocument());
    const names = [...files.keys()];
    fc.assert(
      fc.property(fc.constantFrom(...names), fc.string({ maxLength: 200 }), (name, text) => {
        const damaged = new Map(files).set(name, text);
        const { diagnostics } = joinFiles(damaged);
        for (const d of diagnostics) if (d.code.startsWith("folder/")) expect(d.file).toBeDefined();
      }),
      { numRuns: 150 },
    );
  });
});

describe("asset downloads", () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it("needs HTTPS", async () => {
    await expect(downloadAsset("http://example.com/a.png", async () => new Response("x"))).rejects.toThrow("Asset downloads require HTTPS.");
  });

  it("gives up after 30 seconds", async () => {
    vi.useFakeTimers();
    const pending = downloadAsset("https://example.com/slow.png", () => new Promise<Response>(() => undefined));
    const check = expect(pending).rejects.toThrow("Asset download failed (time-out): https://example.com/slow.png");
    await vi.advanceTimersByTimeAsync(30_000);
    await check;
  });

  it("stops reading a body that grows past 32 MB without announcing its length", async () => {
    const chunk = new Uint8Array(1024 * 1024);
    let sent = 0;
    const body = new ReadableStream<Uint8Array>({
      pull(controller) {
        sent += chunk.byteLength;
        controller.enqueue(chunk);
        if (sent > MAX_ASSET_BYTES + chunk.byteLength * 4) controller.close();
      },
    });
    await expect(downloadAsset("https://example.com/big.bin", async () => new Response(body))).rejects.toThrow("Asset exceeds 32 MB.");
    expect(sent).toBeLessThanOrEqual(MAX_ASSET_BYTES + chunk.byteLength * 2);
  });
});
