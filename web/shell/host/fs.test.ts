import { afterEach, describe, expect, it } from "vitest";
import { installFakeInternals } from "./fake-internals";
import { FileHandle, isTargetTaken, open, readFile, rename, SeekMode, stat, toBase64, watch, writeFile } from "./fs";

let host: ReturnType<typeof installFakeInternals> | null = null;
afterEach(() => {
  host?.uninstall();
  host = null;
});

describe("file system module", () => {
  it("sends bytes as Base64 and text as it is", async () => {
    host = installFakeInternals(() => null);
    await writeFile("/d/a.bin", new Uint8Array([0, 255, 10]));
    await writeFile("/d/a.txt", "héllo", { createNew: true });
    expect(host.calls).toEqual([
      { cmd: "plugin:fs|write_file", args: { path: "/d/a.bin", data: { base64: "AP8K" }, options: {} } },
      { cmd: "plugin:fs|write_file", args: { path: "/d/a.txt", data: "héllo", options: { createNew: true } } },
    ]);
  });

  it("asks for a rename that never replaces, and tells a taken name from other failures", async () => {
    host = installFakeInternals(() => null);
    await rename("/d/a.html", "/d/A.html", { noReplace: true });
    expect(host.calls).toEqual([{ cmd: "plugin:fs|rename", args: { oldPath: "/d/a.html", newPath: "/d/A.html", options: { noReplace: true } } }]);
    expect(isTargetTaken("Could not rename /d/a.html to /d/A.html: the target already exists.")).toBe(true);
    expect(isTargetTaken(new Error("Could not rename /d/a.html to /d/A.html: the target already exists."))).toBe(true);
    expect(isTargetTaken("Could not rename /d/a.html to /d/A.html: No such file or directory.")).toBe(false);
    expect(isTargetTaken(undefined)).toBe(false);
  });

  it("encodes large byte arrays without overflowing the call stack", () => {
    const big = new Uint8Array(100_000).map((_, i) => i % 256);
    const decoded = Uint8Array.from(atob(toBase64(big)), (c) => c.charCodeAt(0));
    expect(decoded).toEqual(big);
  });

  it("turns the host's bytes and times into page values", async () => {
    host = installFakeInternals((cmd) => {
      if (cmd === "plugin:fs|read_file") return new Uint8Array([1, 2, 3]).buffer;
      if (cmd === "plugin:fs|stat") return { isFile: true, isDirectory: false, isSymlink: false, size: 3, mtime: 1_700_000_000_000, atime: null, birthtime: null, readonly: false, mode: 33188 };
      return null;
    });
    expect(await readFile("/d/a.bin")).toEqual(new Uint8Array([1, 2, 3]));
    const info = await stat("/d/a.bin");
    expect(info.mtime).toEqual(new Date(1_700_000_000_000));
    expect(info.atime).toBeNull();
  });

  it("reads a handle until the end and closes it through the resource table", async () => {
    const chunks = [new Uint8Array([7, 8]), new Uint8Array([])];
    host = installFakeInternals((cmd) => {
      if (cmd === "plugin:fs|open") return 12;
      if (cmd === "plugin:fs|read") return chunks.shift()!.buffer;
      if (cmd === "plugin:fs|seek") return 0;
      return null;
    });
    const file = await open("/d/a.bin");
    expect(file).toBeInstanceOf(FileHandle);
    const buf = new Uint8Array(4);
    expect(await file.read(buf)).toBe(2);
    expect(Array.from(buf)).toEqual([7, 8, 0, 0]);
    expect(await file.read(buf)).toBeNull();
    await file.seek(0, SeekMode.End);
    await file.close();
    expect(host.calls.map((c) => [c.cmd, c.args])).toEqual([
      ["plugin:fs|open", { path: "/d/a.bin", options: { read: true } }],
      ["plugin:fs|read", { rid: 12, len: 4 }],
      ["plugin:fs|read", { rid: 12, len: 4 }],
      ["plugin:fs|seek", { rid: 12, offset: 0, whence: 2 }],
      ["plugin:resources|close", { rid: 12 }],
    ]);
  });

  it("delivers watch events in order over the channel and unwatches once", async () => {
    host = installFakeInternals((cmd) => (cmd === "plugin:fs|watch" ? 5 : null));
    const got: string[][] = [];
    const stop = await watch("/d", (e) => got.push(e.paths), { recursive: true, delayMs: 300 });
    const call = host.calls[0];
    expect(call.args).toEqual({ paths: ["/d"], options: { recursive: true, delayMs: 300 }, onEvent: expect.stringMatching(/^__CHANNEL__:\d+$/) });
    const id = Number(String(call.args.onEvent).split(":")[1]);
    host.fake.runCallback(id, { index: 1, message: { type: "any", paths: ["/d/b"] } });
    host.fake.runCallback(id, { index: 0, message: { type: "any", paths: ["/d/a"] } });
    expect(got).toEqual([["/d/a"], ["/d/b"]]);
    await stop();
    await stop();
    expect(host.calls.filter((c) => c.cmd === "plugin:fs|unwatch")).toEqual([{ cmd: "plugin:fs|unwatch", args: { rid: 5 } }]);
  });

  it("hands a refusal on unchanged", async () => {
    host = installFakeInternals(() => {
      throw "/etc/passwd is outside the allowed folders.";
    });
    await expect(readFile("/etc/passwd")).rejects.toBe("/etc/passwd is outside the allowed folders.");
  });
});
