// Loaded into the test page: captures the element, renders the capture's scene through the scene
// renderer and answers its PNG.
import { captureToScene } from "../../../interop/capture-scene";
import { captureElement } from "../../../interop/frame-capture";
import { setCanvasKitLocation } from "../canvaskit";
import { exportNodesAsRaster } from "../export";

async function renderElement(selector: string, scale: number): Promise<string> {
  setCanvasKitLocation("/canvaskit.wasm");
  const element = document.querySelector(selector);
  if (!element) throw new Error(`no ${selector}`);
  const { graph, frame } = await captureToScene(captureElement(element), {}, {});
  graph.documentColorSpace = "srgb";
  const png = await exportNodesAsRaster({ scene: graph, pageId: graph.getPages()[0].id, nodeIds: [frame.id], width: frame.width * scale, height: frame.height * scale, format: "PNG" });
  if (!png) throw new Error("the renderer drew nothing");
  let text = "";
  for (let i = 0; i < png.length; i += 0x8000) text += String.fromCharCode(...png.subarray(i, i + 0x8000));
  return btoa(text);
}

(window as unknown as { plovikRenderer: unknown }).plovikRenderer = { renderElement };
