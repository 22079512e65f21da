import { fileURLToPath } from "node:url";
import { dirname } from "node:path";
import { describe, expect, it } from "vitest";
import { importGraph, importLoops, upwardImports } from "./imports";

const root = dirname(dirname(fileURLToPath(import.meta.url)));
const graph = importGraph(root);

describe("the page's imports", () => {
  it("are read from the sources", () => {
    expect(graph.get("session/tabs/open.ts")).toContain("session/tabs/store.ts");
  });
  it("run in no loop", () => {
    expect(importLoops(graph)).toEqual([]);
  });
  it("run down the layers: document uses nothing above it, the shell nothing of the features", () => {
    expect(upwardImports(graph)).toEqual([]);
  });
  it("a loop and an upward import are seen", () => {
    const made = new Map([["document/a.ts", ["shell/b.ts"]], ["shell/b.ts", ["session/c.ts"]], ["session/c.ts", ["document/a.ts"]], ["render/d.ts", ["render/d.ts"]]]);
    expect(importLoops(made)).toEqual([["document/a.ts", "session/c.ts", "shell/b.ts"], ["render/d.ts"]]);
    expect(upwardImports(made)).toEqual(["document/a.ts -> shell/b.ts", "shell/b.ts -> session/c.ts"]);
  });
});
