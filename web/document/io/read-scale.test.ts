// Reading a design page takes time in proportion to its size: a design of many screens costs
// no more per layer than a small one.
import { setFlagsFromString } from "node:v8";
import { runInNewContext } from "node:vm";
import { describe, expect, it } from "vitest";
import { emptyDocument } from "../model";
import { pageText } from "../page/write";
import { readDesignText } from "./read";

/** One screen of 1 + 3 × `rows` + 4 layers, with a comment above it and one inside. */
function screen(n: number, rows: number): string {
  const items = Array.from({ length: rows }, (_, i) => `        <li className="flex gap-2 py-1"><Badge label="B${i}" />Row ${i} of screen ${n}</li>`);
  return `// Screen ${n}, as the team reviewed it.
export function Screen${n}() {
  return (
    <section className="flex flex-col gap-4 p-6">
      {/* The list of screen ${n} */}
      <h2 className="text-xl font-semibold">Screen ${n}</h2>
      <ul className="divide-y">
${items.join("\n")}
      </ul>
    </section>
  )
}`;
}

function design(screens: number): string {
  const parts = [`export function Badge({ label }: { label: string }) {\n  return <span className="rounded px-1 text-xs">{label}</span>\n}`];
  const items: string[] = [];
  for (let n = 0; n < screens; n++) {
    parts.push(screen(n, 30));
    items.push(`{ render: Screen${n}, x: ${n * 1300}, y: 0 }`);
  }
  parts.push(`export const canvas = { pages: [{ name: 'Web', items: [${items.join(", ")}] }] }`);
  return pageText(emptyDocument(), parts.join("\n\n") + "\n", { fontLine: "", runtime: "" });
}

// Garbage left by one read is collected before the next, so that no read pays for another's.
setFlagsFromString("--expose-gc");
const collectGarbage = runInNewContext("gc") as () => void;

/**
 * The processor time of one read, in ms, with the layer count: processor time rather than the
 * clock, so that other work on a busy machine does not count.
 */
function timedRead(text: string): { ms: number; layers: number } {
  collectGarbage();
  const start = process.cpuUsage();
  const read = readDesignText(text);
  const used = process.cpuUsage(start);
  const ms = (used.user + used.system) / 1000;
  if (!read.ok) throw new Error(read.message);
  return { ms, layers: read.doc.nodes.size };
}

describe("reading large designs", () => {
  it("costs about the same per layer from 2,000 to 30,000 layers", () => {
    const sizes = [20, 80, 320].map((screens) => ({ screens, text: design(screens), best: Infinity, layers: 0 }));
    // Warm the compiled code first, then read the sizes in turn, so that a busy moment of the
    // machine or a collection of garbage costs each size alike; each keeps its fastest read.
    for (let i = 0; i < 3; i++) timedRead(sizes[0].text);
    for (let round = 0; round < 5; round++) {
      for (const size of sizes) {
        const { ms, layers } = timedRead(size.text);
        size.best = Math.min(size.best, ms);
        size.layers = layers;
      }
    }
    const perLayer = sizes.map((s) => ({ layers: s.layers, us: (s.best * 1000) / s.layers }));
    for (const [i, s] of sizes.entries()) expect(perLayer[i].layers).toBeGreaterThan(s.screens * 90);
    const smallest = perLayer[0].us;
    for (const size of perLayer) expect(size.us, JSON.stringify(perLayer)).toBeLessThanOrEqual(smallest * 1.5);
  }, 120_000);
});
