import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { readPenFile, settleTextSizes } from "./read";
import { serializePenFile } from "./write";
import { sceneSnapshot } from "./scene-snapshot";

const fixture = (name: string) => readFileSync(new URL(`fixtures/${name}`, import.meta.url), "utf8");

/** The fixture uses every key the reader knows, in each of its forms, with bad values among them. */
const read = (text: string) => {
  const scene = readPenFile(text, "Every key.pen");
  settleTextSizes(scene);
  return scene;
};

describe("a .pen file with every key", () => {
  it("reads into the recorded scene: every node record, its key order, images, variables, modes, comparisons and instances", () => {
    const expected = JSON.parse(fixture("every-key.scene.json"));
    const got = sceneSnapshot(read(fixture("every-key.pen"))) as typeof expected;
    expect(got.keys).toEqual(expected.keys);
    expect(got.order).toEqual(expected.order);
    expect(got.tree).toEqual(expected.tree);
    for (let i = 0; i < expected.nodes.length; i++) expect(got.nodes[i], `node ${expected.nodes[i].id}`).toEqual(expected.nodes[i]);
    expect(got).toEqual(expected);
  });

  it("gives every node its own lists and records, so changing one leaves the rest alone", () => {
    const scene = read(fixture("every-key.pen"));
    const seen = new Set<unknown>();
    let shared = 0;
    for (const node of scene.nodes.values()) {
      for (const value of Object.values(node)) {
        if (typeof value !== "object" || value === null || value instanceof Uint8Array) continue;
        if (seen.has(value)) shared++;
        seen.add(value);
      }
    }
    expect(shared).toBe(0);
  });

  it("writes what it read and reads that back into the same scene", () => {
    const first = read(fixture("every-key.pen"));
    const text = serializePenFile(first);
    const second = read(text);
    expect(sceneSnapshot(read(serializePenFile(second)))).toEqual(sceneSnapshot(second));
    expect(JSON.parse(serializePenFile(second))).toEqual(JSON.parse(text));
  });
});
