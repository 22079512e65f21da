import { afterEach, describe, expect, it, vi } from "vitest";
import { addNode, createScene } from "../../render/scene";
import { figToScene } from ".";
import { readFigScene, type WorkerFactory } from "./read-scene";
import { sceneToData } from "./scene-transfer";
import { exportFigFile } from "./write";

/** A worker that runs the reader in this thread but passes every message through structured cloning, as a real one does. */
function fakeWorker(reply: (bytes: Uint8Array, post: (m: unknown) => void) => void): WorkerFactory {
  return () => {
    const worker = {
      onmessage: null as ((e: MessageEvent) => void) | null,
      onerror: null as ((e: unknown) => void) | null,
      terminated: false,
      postMessage(message: { buffer: ArrayBuffer }) {
        const post = (m: unknown) => queueMicrotask(() => !worker.terminated && worker.onmessage?.({ data: structuredClone(m) } as MessageEvent));
        reply(new Uint8Array(message.buffer), post);
      },
      terminate() {
        worker.terminated = true;
      },
    };
    return worker;
  };
}

const reader = fakeWorker((bytes, post) => {
  try {
    const scene = figToScene(bytes, { onPages: (pages) => post({ type: "page-manifest", pages }) });
    post({ graph: sceneToData(scene) });
  } catch (error) {
    post({ error: (error as Error).message });
  }
});

async function file(): Promise<Uint8Array> {
  const scene = createScene();
  const frame = addNode(scene, "FRAME", scene.getPages()[0].id, { name: "Card", x: 5, y: 6 });
  addNode(scene, "TEXT", frame.id, { name: "Label", text: "Hi" });
  scene.addPage("Second");
  return exportFigFile(scene);
}

afterEach(() => vi.restoreAllMocks());

describe("reading a .fig file in a worker", () => {
  it("gives the page list first, then the same scene as the calling thread", async () => {
    const bytes = await file();
    const pages: unknown[] = [];
    const scene = await readFigScene(bytes, { onPages: (p) => pages.push(p.map((e) => e.name)) }, reader);
    expect(pages).toEqual([["Page 1", "Second"]]);
    const here = figToScene(bytes);
    const shape = (s: typeof scene) => s.getPages().map((p) => [p.name, s.flattenTree(p.id).map(({ node }) => [node.id, node.name, node.x, node.y, node.text])]);
    expect(shape(scene)).toEqual(shape(here));
    expect(scene.figSchemaDeflated).toEqual(here.figSchemaDeflated);
  });

  it.each<[string, WorkerFactory]>([
    ["the worker reports an error", fakeWorker((_, post) => post({ error: "" }))],
    ["no worker can be made", () => { throw new Error("no workers here"); }],
  ])("falls back to the calling thread when %s, whose sentence holds", async (_, factory) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await expect(readFigScene(new Uint8Array([1, 2, 3]), { name: "Board.fig" }, factory)).rejects.toThrow("No canvas data found in .fig file. Entries: ");
    expect(warn.mock.calls.some((c) => c[0] === "Worker parsing failed, falling back to main thread:")).toBe(true);
    const scene = await readFigScene(await file(), {}, factory);
    expect(scene.getPages().map((p) => p.name)).toEqual(["Page 1", "Second"]);
  });
});
