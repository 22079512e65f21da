// The .fig half of bench/interop: a 50,000-node file on 5 pages from our writer, read back to the
// page manifest and to the scene, against kiwi-schema's compiled decoder on the same message with
// our own (trusted) schema, in the same run.

// The peer is imported by path: this file sits outside the page's package.
import { compileSchema, parseSchema } from "../web/node_modules/kiwi-schema/kiwi-esm.js";
import { addNode, createScene, type SceneGraph } from "../web/render/scene";
import { exportFigFile } from "../web/interop/fig/write";
import { scanFigPages } from "../web/interop/fig/archive";
import { readContainer, unzipCounted, decompressMessage } from "../web/interop/fig/container";
import { KiwiCodec } from "../web/interop/fig/kiwi";
import { InflateBudget } from "../web/interop/fig/limits";
import { figToScene } from "../web/interop/fig";
import schemaText from "../web/interop/fig/schema.kiwi?raw";
import { best } from "./lib/best";

const PAGES = 5;
const NODES = 50_000;

function bigScene(): SceneGraph {
  const scene = createScene();
  const pages = [scene.getPages()[0], ...Array.from({ length: PAGES - 1 }, (_, i) => scene.addPage(`Page ${i + 2}`))];
  pages[0].name = "Page 1";
  let made = 0;
  const perPage = NODES / PAGES;
  for (const page of pages) {
    let count = 0;
    for (let f = 0; count < perPage; f++) {
      const frame = addNode(scene, "FRAME", page.id, { name: `Card ${f}`, x: (f % 40) * 320, y: Math.floor(f / 40) * 240, width: 300, height: 220, layoutMode: "VERTICAL", itemSpacing: 8,
        fills: [{ type: "SOLID", color: { r: 1, g: 1, b: 1, a: 1 }, opacity: 1, visible: true }], cornerRadius: 8 });
      count++;
      for (let c = 0; c < 9 && count < perPage; c++, count++) {
        if (c % 3 === 0) addNode(scene, "TEXT", frame.id, { name: `Label ${c}`, text: `Item ${f}.${c}`, fontSize: 14, x: 8, y: 8 + c * 20, width: 200, height: 18 });
        else addNode(scene, "RECTANGLE", frame.id, { name: `Box ${c}`, x: 8, y: 8 + c * 20, width: 280, height: 16,
          fills: [{ type: "SOLID", color: { r: 0.2, g: 0.4, b: 0.8, a: 1 }, opacity: 1, visible: true }],
          strokes: [{ color: { r: 0, g: 0, b: 0, a: 1 }, weight: 1, opacity: 1, visible: true, align: "INSIDE" }] });
      }
    }
    made += count;
  }
  if (made !== NODES) throw new Error(`made ${made} nodes`);
  return scene;
}


export async function figFigures(): Promise<Record<string, number>> {
  const bytes = await exportFigFile(bigScene());
  const { entries } = unzipCounted(bytes, new InflateBudget(), (n) => n === "canvas.fig");
  const { chunks } = readContainer(entries.get("canvas.fig")!);
  const message = decompressMessage(chunks[1], new InflateBudget());
  const ours = KiwiCodec.fromText(schemaText);
  const compiled = compileSchema(parseSchema(schemaText)) as { decodeMessage(b: Uint8Array): { nodeChanges: unknown[] } };
  if (compiled.decodeMessage(message).nodeChanges.length !== NODES + PAGES + 1) throw new Error("the peer read another message");
  const runs = 5;
  const compiledMs = best(runs, () => void compiled.decodeMessage(message));
  const decodeMs = best(runs, () => void ours.decode(message));
  const scanMs = best(runs, () => void ours.scanPages(message));
  let pages = 0;
  // Opening the file until the page list is known: unzip, inflate, schema, scan.
  const manifestMs = best(runs, () => void (pages = scanFigPages(bytes).length));
  const sceneMs = best(3, () => void figToScene(bytes));
  if (pages !== PAGES) throw new Error(`manifest listed ${pages} pages`);
  console.log(`.fig: ${NODES} nodes on ${PAGES} pages, ${(bytes.length / 1024 / 1024).toFixed(1)} MiB file, ${(message.length / 1024 / 1024).toFixed(1)} MiB message`);
  console.log(`  kiwi-schema compiled decode     ${compiledMs.toFixed(1)} ms`);
  console.log(`  our interpreting decode         ${decodeMs.toFixed(1)} ms  (${(decodeMs / compiledMs).toFixed(2)}×)`);
  console.log(`  our page scan of the message    ${scanMs.toFixed(1)} ms`);
  console.log(`  file to page manifest           ${manifestMs.toFixed(1)} ms`);
  console.log(`  file to scene                   ${sceneMs.toFixed(1)} ms`);
  return {
    fig_nodes: NODES,
    fig_file_mib: +(bytes.length / 1024 / 1024).toFixed(2),
    fig_kiwi_compiled_decode_ms: +compiledMs.toFixed(2),
    fig_decode_ms: +decodeMs.toFixed(2),
    fig_decode_over_compiled: +(decodeMs / compiledMs).toFixed(2),
    fig_scan_ms: +scanMs.toFixed(2),
    fig_manifest_ms: +manifestMs.toFixed(2),
    fig_manifest_over_compiled: +(manifestMs / compiledMs).toFixed(2),
    fig_scene_ms: +sceneMs.toFixed(2),
  };
}

export async function main(): Promise<Record<string, number>> {
  return figFigures();
}
