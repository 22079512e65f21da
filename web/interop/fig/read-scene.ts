// Reading a .fig file: in a module worker where there are workers, else, or when the worker fails,
// on the calling thread.

import type { SceneGraph } from "../../render/scene";
import { figToScene, type FigSceneOptions } from ".";
import { sceneFromData, type SceneData } from "./scene-transfer";

export const WORKER_EVENT = "plovik:fig-population-worker";

interface WorkerLike {
  onmessage: ((event: MessageEvent) => void) | null;
  onerror: ((event: unknown) => void) | null;
  postMessage(message: unknown, transfer?: Transferable[]): void;
  terminate(): void;
}

export type WorkerFactory = () => WorkerLike | null;

const moduleWorker: WorkerFactory = () =>
  typeof Worker === "undefined" ? null : (new Worker(new URL("./worker.ts", import.meta.url), { type: "module" }) as unknown as WorkerLike);

function announce(event: string, detail: Record<string, unknown> = {}): void {
  if (typeof window !== "undefined" && typeof CustomEvent !== "undefined") window.dispatchEvent(new CustomEvent(WORKER_EVENT, { detail: { event, ...detail } }));
}

function inWorker(bytes: Uint8Array, options: FigSceneOptions, worker: WorkerLike): Promise<SceneGraph> {
  return new Promise((resolve, reject) => {
    worker.onmessage = (event) => {
      const data = event.data as { type?: string; pages?: unknown; graph?: SceneData; error?: string };
      if (data.type === "page-manifest") {
        options.onPages?.(data.pages as Parameters<NonNullable<FigSceneOptions["onPages"]>>[0]);
        return;
      }
      worker.terminate();
      announce("terminated", { reason: data.graph ? "done" : "failed" });
      if (data.graph) {
        try {
          resolve(sceneFromData(data.graph));
        } catch (error) {
          reject(error);
        }
      } else reject(new Error(data.error || "Worker failed to parse .fig file"));
    };
    worker.onerror = () => {
      worker.terminate();
      reject(new Error("Worker failed to parse .fig file"));
    };
    const copy = bytes.slice();
    worker.postMessage({ buffer: copy.buffer, options: { populate: options.populate, name: options.name } }, [copy.buffer]);
  });
}

/** The scene of a .fig file; the worker's failure falls back to the calling thread, whose sentence holds. */
export async function readFigScene(bytes: Uint8Array, options: FigSceneOptions = {}, factory: WorkerFactory = moduleWorker): Promise<SceneGraph> {
  let worker: WorkerLike | null = null;
  try {
    worker = factory();
  } catch (error) {
    console.warn("Worker parsing failed, falling back to main thread:", error);
  }
  if (worker) {
    announce("registered");
    try {
      return await inWorker(bytes, options, worker);
    } catch (error) {
      console.warn("Worker parsing failed, falling back to main thread:", error);
      announce("fallback", { reason: error instanceof Error ? error.message : String(error) });
    }
  }
  return figToScene(bytes, options);
}
