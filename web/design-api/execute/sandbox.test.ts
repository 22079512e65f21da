import { describe, expect, it } from "vitest";
import { makeRef } from "./boundary";
import { prepareSandbox, runSandboxedSnippet } from "./sandbox";

const run = (code: string, api: Record<string, unknown> = {}, globals: Record<string, unknown> = {}, limits = {}) => runSandboxedSnippet(code, api, globals, { code, original: code }, limits);

describe("snippet sandbox", () => {
  it.each([
    ["while (true) {}", { cpuMs: 200 }, "The snippet's own code ran for more than 0 s and was stopped (an endless loop?)."],
    ["const a = []; while (true) a.push('xxxxxxxxxxxxxxxxxxxxxxx' + a.length)", { memoryBytes: 8 << 20 }, "The snippet used more than 8 MB of memory and was stopped."],
    ["function f() { return f() + 1 }\nreturn f()", {}, "The snippet recursed too deep and was stopped."],
    ["await Wait()", { timeLimitMs: 100 }, "The snippet ran longer than 0 s and was stopped."],
  ])("stops %s", async (code, limits, message) => {
    const api = { Wait: () => new Promise(() => {}) };
    await expect(run(code, api, {}, limits)).rejects.toThrow(message);
  });

  it("carries helper values, errors and promises across as JSON, with Refs reading as their id", async () => {
    const api = {
      Make: () => makeRef({ id: "abc12345", kind: "screen", name: "Home" }),
      Later: (n: number) => new Promise((r) => setTimeout(() => r(n * 2), 5)),
      Fail: () => {
        throw new TypeError("not like that");
      },
      Echo: (...args: unknown[]) => args,
      console: { log: () => undefined },
    };
    const value = await run("const r = Make(); let caught; try { Fail() } catch (e) { caught = e instanceof TypeError && e.message } return [String(r), `${r}`, r.kind, await Later(4), caught, Echo(undefined, r)]", api);
    expect(value).toEqual(["abc12345", "abc12345", "screen", 8, "not like that", [undefined, expect.objectContaining({ id: "abc12345" })]]);
  });

  it("keeps bare assignments and changed globals; a helper promise that settles after the end is ignored", async () => {
    const globals: Record<string, unknown> = { count: 1, untouched: { a: 1 } };
    let settle!: (v: unknown) => void;
    const api = { Slow: () => new Promise((r) => (settle = r)) };
    expect(await run("Slow(); hero = 'kept'; count = count + 1; return count", api, globals)).toBe(2);
    settle(5);
    await new Promise((r) => setTimeout(r, 10));
    expect(globals).toEqual({ count: 2, untouched: { a: 1 }, hero: "kept" });
  });

  it.each([
    ["document.body", "document is not available in execute."],
    ["window = 1", "window cannot be set in execute."],
    ["missing + 1", "missing is not defined"],
    ["Nope()", "Nope is not defined"],
  ])("keeps the blocked and unknown names out: %s", async (code, message) => {
    await expect(run(code)).rejects.toThrow(message);
  });

  it("maps an error to the snippet's line", async () => {
    await expect(run("const a = 1\nnull.x")).rejects.toThrow(/at line 2 of the snippet:\n1 \| const a = 1\n2 \| null\.x/);
  });

  // The sandbox a call takes was made ahead of it; it must still be one no earlier call touched,
  // under the limits of the call that takes it.
  it("gives every call an untouched sandbox, even one made ahead of it", async () => {
    const earlier = "const g = (function () { return this })(); g.leaked = 1; Object.prototype.polluted = 2; Array.prototype.push = null; return typeof g.leaked";
    await expect(run(earlier)).resolves.toBe("number");
    await prepareSandbox();
    const later = "const g = (function () { return this })(); return [typeof g.leaked, typeof ({}).polluted, typeof [].push]";
    await expect(run(later)).resolves.toEqual(["undefined", "undefined", "function"]);
  });

  it.each([
    ["memory", "const a = []; while (true) a.push('xxxxxxxxxxxxxxxxxxxxxxx' + a.length)", { memoryBytes: 8 << 20 }, "The snippet used more than 8 MB of memory and was stopped."],
    ["running time", "while (true) {}", { cpuMs: 200 }, "The snippet's own code ran for more than 0 s and was stopped (an endless loop?)."],
  ])("holds each call's own %s limit in a sandbox made ahead of it, and the next call has its own again", async (_what, code, limits, message) => {
    await prepareSandbox();
    await expect(run(code, {}, {}, limits)).rejects.toThrow(message);
    await prepareSandbox();
    // 16 MB and a moment of looping: over the small limits above, well within the defaults.
    await expect(run("const a = []; for (let i = 0; i < 400000; i++) a.push('xxxxxxxxxxxxxxxxxxxxxxx' + i); let n = 0; for (let i = 0; i < 3e6; i++) n++; return a.length")).resolves.toBe(400000);
  });
});
