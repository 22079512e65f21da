// The .pen half of bench/interop: a 50,000-node scene on 5 pages written as .pen, then the time
// to read it into a scene against JSON.parse alone on the same text, in the same run.

import { addNode, createScene, getPages, type SceneGraph } from "../web/render/scene";
import { pathToNetwork } from "../web/interop/pen/path";
import { readPenFile, settleTextSizes } from "../web/interop/pen/read";
import { serializePenFile } from "../web/interop/pen/write";

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function timed(runs: number, fn: () => void): number[] {
  fn();
  return Array.from({ length: runs }, () => {
    const start = performance.now();
    fn();
    return performance.now() - start;
  });
}

const solid = (r: number, g: number, b: number) => [{ type: "SOLID" as const, color: { r, g, b, a: 1 }, opacity: 1, visible: true }];

/** Five pages of 20 frames, each frame a row of cards: a rectangle, a text and an icon path per card. */
export function benchScene(total = 50_000): SceneGraph {
  const scene = createScene();
  const pages = [getPages(scene)[0], ...Array.from({ length: 4 }, (_, i) => scene.addPage(`Page ${i + 2}`))];
  const icon = pathToNetwork("M0 0L24 0L24 24L0 24Z M6 6C10 2 14 2 18 6");
  let count = 0;
  for (let p = 0; p < pages.length && count < total; p++) {
    for (let f = 0; f < 20 && count < total; f++) {
      const frame = addNode(scene, "FRAME", pages[p].id, { name: `Screen ${f}`, x: f * 1600, width: 1440, height: 4000, fills: solid(1, 1, 1), clipsContent: true });
      count++;
      for (let c = 0; count < (total * (p * 20 + f + 1)) / 100 && count < total; c++) {
        const card = addNode(scene, "FRAME", frame.id, { name: `Card ${c}`, x: (c % 4) * 340, y: Math.floor(c / 4) * 120, width: 320, height: 100, layoutMode: "HORIZONTAL", itemSpacing: 8, paddingTop: 12, paddingLeft: 12, paddingRight: 12, paddingBottom: 12, cornerRadius: 8, fills: solid(0.96, 0.96, 0.98) });
        addNode(scene, "RECTANGLE", card.id, { name: "Thumb", width: 76, height: 76, cornerRadius: 4, fills: solid(c / 300, 0.4, 0.8) });
        addNode(scene, "TEXT", card.id, { name: "Title", width: 180, height: 20, text: `Item ${c} on screen ${f}`, fontSize: 16, lineHeight: 20, textAutoResize: "HEIGHT", layoutGrow: 1 });
        addNode(scene, "VECTOR", card.id, { name: "Icon", width: 24, height: 24, vectorNetwork: structuredClone(icon), strokes: [{ color: { r: 0, g: 0, b: 0, a: 1 }, weight: 1.5, opacity: 1, visible: true, align: "CENTER" }] });
        count += 4;
      }
    }
  }
  return scene;
}

export async function main(): Promise<Record<string, number>> {
  const scene = benchScene();
  const nodes = scene.nodes.size - 1 - getPages(scene).length;
  const text = serializePenFile(scene);
  const parseMs = median(timed(5, () => void JSON.parse(text)));
  let read = 0;
  const readMs = median(timed(5, () => {
    const s = readPenFile(text);
    settleTextSizes(s);
    read = s.nodes.size;
  }));
  // The floor under any reader: as many default scene nodes made under one page, with nothing read.
  const bareMs = median(timed(5, () => {
    const s = createScene();
    const page = getPages(s)[0].id;
    for (let i = 0; i < nodes; i++) s.createNode("FRAME", page);
  }));
  console.log(`.pen of ${nodes} nodes on 5 pages: ${(text.length / 1048576).toFixed(1)} MiB`);
  console.log(`JSON.parse alone: ${parseMs.toFixed(1)} ms median`);
  console.log(`read into a scene: ${readMs.toFixed(1)} ms median (${read} scene nodes; ${(readMs / parseMs).toFixed(2)}× JSON.parse)`);
  console.log(`${nodes} default scene nodes alone: ${bareMs.toFixed(1)} ms median (${(bareMs / parseMs).toFixed(2)}× JSON.parse)`);
  return {
    pen_nodes: nodes, pen_mib: +(text.length / 1048576).toFixed(2), pen_json_parse_ms: +parseMs.toFixed(2), pen_read_ms: +readMs.toFixed(2), pen_read_over_json_parse: +(readMs / parseMs).toFixed(2),
    pen_bare_nodes_ms: +bareMs.toFixed(2), pen_bare_nodes_over_json_parse: +(bareMs / parseMs).toFixed(2),
  };
}
