// Reads a .fig file off the main thread: the page list as soon as the scan has it, then the scene.

import { figToScene } from ".";
import { sceneToData } from "./scene-transfer";

self.onmessage = (event: MessageEvent<{ buffer: ArrayBuffer; options?: { populate?: "all" | "none"; name?: string } }>) => {
  const { buffer, options } = event.data;
  try {
    const scene = figToScene(new Uint8Array(buffer), {
      name: options?.name, populate: options?.populate,
      onPages: (pages) => self.postMessage({ type: "page-manifest", pages }),
    });
    self.postMessage({ graph: sceneToData(scene) });
  } catch (error) {
    self.postMessage({ error: error instanceof Error ? error.message : String(error) });
  }
};
