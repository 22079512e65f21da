// Files from our own writers, mutated with fixed seeds: every reading gives a design or a sentence.
import { describe, expect, it } from "vitest";
import { addNode, createScene, getPages } from "../../render/scene";
import { importDesign } from "../../import";
import { pathToNetwork } from "./path";
import { serializePenFile } from "./write";

function random(seed: number): () => number {
  let s = seed >>> 0;
  return () => {
    s = (Math.imul(s ^ (s >>> 15), 2246822507) + 0x9e3779b9) >>> 0;
    s ^= s >>> 13;
    return (s >>> 0) / 4294967296;
  };
}

function mutate(text: string, rnd: () => number): string {
  const bytes = new TextEncoder().encode(text);
  const kind = Math.floor(rnd() * 4);
  if (kind === 0) {
    for (let i = 0; i < 1 + rnd() * 8; i++) bytes[Math.floor(rnd() * bytes.length)] ^= 1 << Math.floor(rnd() * 8);
    return new TextDecoder().decode(bytes);
  }
  if (kind === 1) return text.slice(0, Math.floor(rnd() * text.length));
  if (kind === 2) {
    // A number or a quoted value swapped for another kind of value.
    const values = ["-1", "1e308", "null", "[]", "{}", "\"$x\"", "\"#zz\"", "[[[[1]]]]", "\"M0 0A1 1 0 0 1 5 5\"", "true"];
    return text.replace(/-?\d+(\.\d+)?|"[^"]*"/g, (m) => (rnd() < 0.05 ? values[Math.floor(rnd() * values.length)] : m));
  }
  const at = Math.floor(rnd() * text.length);
  return text.slice(0, at) + text.slice(at, at + Math.floor(rnd() * 200)).repeat(2) + text.slice(at);
}

function penSample(): string {
  const scene = createScene();
  const page = getPages(scene)[0];
  const frame = addNode(scene, "FRAME", page.id, { name: "Board", width: 200, height: 100, layoutMode: "HORIZONTAL", itemSpacing: 4 });
  addNode(scene, "TEXT", frame.id, { name: "T", text: "Hello", lineHeight: 20 });
  addNode(scene, "VECTOR", frame.id, { width: 10, height: 10, vectorNetwork: pathToNetwork("M0 0L10 0C10 5 5 10 0 10Z") });
  const c = addNode(scene, "COMPONENT", page.id, { name: "C", x: 300 });
  addNode(scene, "RECTANGLE", c.id, { name: "R", cornerRadius: 3 });
  scene.createInstance(c.id, page.id, { x: 400 });
  return serializePenFile(scene);
}

const SVG_SAMPLE = `<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 24 24" width="48" height="48"><style>.a{fill:red}@media (min-width:1px){#b{stroke:blue}}</style><defs><linearGradient id="g"><stop offset="0" stop-color="#fff"/></linearGradient><g id="u"><rect class="a" width="4" height="4" rx="2"/></g></defs><path id="b" d="M0 0L24 24" style="stroke-width:2"/><use xlink:href="#u" x="5"/><text x="1" y="20">Hi &amp; bye</text><circle cx="12" cy="12" r="4" fill="url(#g)"/></svg>`;

const sink = async () => "asset://x";

describe("mutated files", () => {
  it.each<["pen" | "svg", () => string]>([
    ["pen", penSample],
    ["svg", () => SVG_SAMPLE],
  ])("%s: 300 mutations each give a design or a sentence", async (format, sample) => {
    const text = sample();
    const rnd = random(format === "pen" ? 38 : 104);
    const outcomes = { design: 0, sentence: 0 };
    for (let i = 0; i < 300; i++) {
      const bytes = new TextEncoder().encode(mutate(text, rnd));
      try {
        const { doc } = await importDesign(bytes, format, sink, { name: `Board.${format}` });
        expect(doc.pages.length).toBeGreaterThan(0);
        outcomes.design++;
      } catch (error) {
        expect(error).toBeInstanceOf(Error);
        expect((error as Error).message.length).toBeGreaterThan(0);
        outcomes.sentence++;
      }
    }
    expect(outcomes.design + outcomes.sentence).toBe(300);
  }, 240_000);
});
