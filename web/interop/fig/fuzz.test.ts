import { describe, expect, it } from "vitest";
import { addNode, createScene, SceneGraph } from "../../render/scene";
import { figToScene } from ".";
import { parseFigmaClipboard } from "./clipboard";
import { exportFigFile } from "./write";

/** A small fixed-seed generator, so every run mutates the same way. */
function seeded(seed: number): () => number {
  let s = seed >>> 0;
  return () => ((s = (s * 1664525 + 1013904223) >>> 0) / 4294967296);
}

function mutate(bytes: Uint8Array, random: () => number): Uint8Array {
  const out = bytes.slice();
  const kind = Math.floor(random() * 4);
  if (kind === 0) for (let i = 0; i < 1 + random() * 8; i++) out[Math.floor(random() * out.length)] ^= 1 << Math.floor(random() * 8);
  else if (kind === 1) return out.subarray(0, Math.floor(random() * out.length));
  else if (kind === 2) {
    // A length field: four bytes set to a large or small number.
    const at = Math.floor(random() * Math.max(1, out.length - 4));
    new DataView(out.buffer).setUint32(at, random() < 0.5 ? 0xffffffff : Math.floor(random() * 64), true);
  } else for (let i = 0; i < 1 + random() * 32; i++) out[Math.floor(random() * out.length)] = Math.floor(random() * 256);
  return out;
}

/** 300 a run; FIG_FUZZ_RUNS=20000 for the long run. */
const RUNS = Number(process.env.FIG_FUZZ_RUNS ?? 300);

const SENTENCE = /^(Invalid fig-kiwi container|Corrupted \.fig file: .+|Failed to decompress fig-kiwi data chunk|No nodes found in \.fig file|No canvas data found in \.fig file\. Entries: .*|Fuzz\.fig is larger than Plovik opens\.)$/;

async function sample(): Promise<Uint8Array> {
  const scene = createScene();
  const frame = addNode(scene, "FRAME", scene.getPages()[0].id, { name: "Card", fills: [{ type: "SOLID", color: { r: 1, g: 0, b: 0, a: 1 }, opacity: 1, visible: true }] });
  addNode(scene, "TEXT", frame.id, { name: "Label", text: "Hello" });
  addNode(scene, "VECTOR", frame.id, { vectorNetwork: { vertices: [{ x: 0, y: 0 }, { x: 5, y: 5 }], segments: [{ start: 0, end: 1, tangentStart: { x: 0, y: 0 }, tangentEnd: { x: 0, y: 0 } }], regions: [] } });
  return exportFigFile(scene);
}

describe("damaged files made by our writer", () => {
  it("give a scene or a sentence under mutations with fixed seeds", async () => {
    const original = await sample();
    const random = seeded(38);
    const odd: string[] = [];
    for (let i = 0; i < RUNS; i++) {
      const bytes = mutate(original, random);
      try {
        expect(figToScene(bytes, { name: "Fuzz.fig" })).toBeInstanceOf(SceneGraph);
      } catch (error) {
        const message = error instanceof Error ? error.message : String(error);
        if (!SENTENCE.test(message)) odd.push(`${i}: ${message}`);
      }
    }
    expect(odd).toEqual([]);
  });

  it("as clipboard HTML give layers or nothing", async () => {
    const original = await sample();
    const random = seeded(102);
    for (let i = 0; i < RUNS; i++) {
      const bytes = mutate(original, random);
      let binary = "";
      for (const b of bytes) binary += String.fromCharCode(b);
      const html = `<!--(figmeta)e30=(/figmeta)--><!--(figma)${btoa(binary)}(/figma)-->`;
      const parsed = parseFigmaClipboard(html);
      expect(parsed === null || Array.isArray(parsed.nodes)).toBe(true);
    }
  });
});
