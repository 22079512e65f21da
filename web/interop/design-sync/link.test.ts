import { describe, expect, it } from "vitest";
import { contentHash, formatSyncLink, parseSyncLink, penDocumentOf, penFrameOf, pencilHash, screenHash, syncState, type SyncLink } from "./link";

const link: SyncLink = { app: "pencil", file: "/d/a b.pen", node: "f&1", remote: "r1", local: "l1" };

describe("linked frames", () => {
  it("writes a link as query text in key order and reads it back", () => {
    expect(formatSyncLink(link)).toBe("app=pencil&file=%2Fd%2Fa+b.pen&node=f%261&remote=r1&local=l1");
    expect(parseSyncLink(formatSyncLink(link))).toEqual(link);
    expect(parseSyncLink("app=paper&file=x&node=y")).toEqual({ app: "paper", file: "x", node: "y", remote: "", local: "" });
  });

  it.each([["app=sketch&file=x&node=y"], ["app=paper&file=&node=y"], ["app=paper&file=x"], [""]])("is no link: %s", (value) => {
    expect(parseSyncLink(value)).toBeNull();
  });

  it.each([
    ["", "cbf29ce484222325"],
    ["a", "af63dc4c8601ec8c"],
    ["foobar", "85944171f73967e8"],
  ])("hashes %j with 64-bit FNV-1a", (text, hash) => {
    expect(contentHash(text)).toBe(hash);
  });

  it("keeps the screen hash when only white space between tags or the link changes", () => {
    const a = screenHash(`<div data-pv-sync="app=paper&amp;file=x"><p>Hi</p></div>`);
    expect(screenHash(`  <div>\n  <p>Hi</p>\n</div>\n`)).toBe(a);
    expect(screenHash(`<div><p>Hi!</p></div>`)).not.toBe(a);
  });

  it.each([
    ["l1", "r1", "same"], ["l2", "r1", "plovik"], ["l1", "r2", "theirs"], ["l2", "r2", "both"],
  ])("gives local %s and remote %s the state %s", (local, remote, state) => {
    expect(syncState(link, local, remote)).toEqual({ state });
  });

  it("marks a failed check as an error", () => {
    expect(syncState(link, "l1", new Error("Pencil did not answer"))).toEqual({ state: "error", message: "Pencil did not answer" });
  });

  it("hashes a Pencil frame by content, not by place or key order", () => {
    expect(pencilHash({ type: "frame", name: "A", x: 10, children: [{ b: 1, a: undefined }] })).toBe(pencilHash({ children: [{ b: 1 }], name: "A", type: "frame", y: 4 }));
  });

  it("takes the frame out of a .pen export and puts one back at 0, 0", () => {
    const frame = penFrameOf(JSON.stringify({ version: "2.8", children: [{ type: "frame", id: "a", x: 5, y: 6, name: "Hero" }] }));
    expect(frame).toEqual({ type: "frame", name: "Hero" });
    expect(JSON.parse(penDocumentOf({ ...frame, x: 3 }, { c: { type: "number", value: 1 } }))).toEqual({ version: "2.8", children: [{ type: "frame", name: "Hero" }], variables: { c: { type: "number", value: 1 } } });
    expect(() => penFrameOf(JSON.stringify({ version: "2.8", children: [] }))).toThrow("The .pen export has no frame.");
  });
});
