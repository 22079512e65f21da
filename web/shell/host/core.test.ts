import { afterEach, describe, expect, it, vi } from "vitest";
import { Channel, invoke } from "./core";
import { installFakeInternals } from "./fake-internals";

let host: ReturnType<typeof installFakeInternals> | null = null;
afterEach(() => {
  host?.uninstall();
  host = null;
});

describe("invoke", () => {
  it("passes the command and arguments and resolves with the host's value", async () => {
    host = installFakeInternals((cmd, args) => ({ cmd, echoed: args }));
    await expect(invoke("list_fonts", { family: "Inter" })).resolves.toEqual({ cmd: "list_fonts", echoed: { family: "Inter" } });
    expect(host.calls).toEqual([{ cmd: "list_fonts", args: { family: "Inter" } }]);
  });

  it.each([
    ["a text", "boom"],
    ["a credential record", { code: "locked", message: "The keychain is locked." }],
    ["an error object", new Error("broken")],
  ])("hands on a rejection with %s unchanged", async (_, failure) => {
    host = installFakeInternals(() => Promise.reject(failure));
    await expect(invoke("x")).rejects.toBe(failure);
  });

  it("sends an empty object when there are no arguments", async () => {
    host = installFakeInternals(() => null);
    await invoke("ping");
    expect(host.calls[0].args).toEqual({});
  });

  it("rejects with a sentence outside the host", async () => {
    await expect(invoke("ping")).rejects.toThrow("This page is not running inside the Plovik app.");
  });
});

describe("Channel", () => {
  it("travels as its callback id", async () => {
    host = installFakeInternals(() => null);
    const channel = new Channel();
    await invoke("stream", { onEvent: channel });
    expect(host.calls[0].args).toEqual({ onEvent: `__CHANNEL__:${channel.id}` });
  });

  it("delivers out-of-order messages in index order and closes after the end marker", () => {
    host = installFakeInternals(() => null);
    const got: unknown[] = [];
    const channel = new Channel<string>((m) => got.push(m));
    const send = (frame: unknown) => host!.fake.runCallback(channel.id, frame);
    send({ index: 0, message: "a" });
    send({ index: 2, message: "c" });
    expect(got).toEqual(["a"]);
    send({ index: 3, end: true });
    expect(channel.closed).toBe(false);
    send({ index: 1, message: "b" });
    expect(got).toEqual(["a", "b", "c"]);
    expect(channel.closed).toBe(true);
    expect(host.callbacks.has(channel.id)).toBe(false);
    send({ index: 3, message: "late" });
    expect(got).toEqual(["a", "b", "c"]);
  });

  it("closes at once on an end marker with no messages, and ignores duplicates and junk", () => {
    host = installFakeInternals(() => null);
    const got: unknown[] = [];
    const channel = new Channel((m) => got.push(m));
    const send = (frame: unknown) => host!.fake.runCallback(channel.id, frame);
    send("junk");
    send({ message: "no index" });
    expect(got).toEqual([]);
    const other = new Channel((m) => got.push(m));
    host.fake.runCallback(other.id, { index: 0, message: 1 });
    host.fake.runCallback(other.id, { index: 0, message: 1 });
    expect(got).toEqual([1]);
    send({ index: 0, end: true });
    expect(channel.closed).toBe(true);
  });

  it("keeps delivering when the handler throws and rethrows the failure asynchronously", async () => {
    host = installFakeInternals(() => null);
    const thrown: unknown[] = [];
    const spy = vi.spyOn(globalThis, "queueMicrotask").mockImplementation((fn) => {
      try {
        fn();
      } catch (e) {
        thrown.push(e);
      }
    });
    const got: number[] = [];
    const channel = new Channel<number>((m) => {
      got.push(m);
      if (m === 0) throw new Error("handler broke");
    });
    host.fake.runCallback(channel.id, { index: 0, message: 0 });
    host.fake.runCallback(channel.id, { index: 1, message: 1 });
    spy.mockRestore();
    expect(got).toEqual([0, 1]);
    expect(thrown).toEqual([new Error("handler broke")]);
  });
});
