// Runs inside the bench's Chromium page: captures the shown frame, turns the capture into a
// render scene and exports it through the scene renderer as a PNG; also writes its SVG.
import { captureToScene } from "../web/interop/capture-scene";
import { captureElement } from "../web/interop/frame-capture";
import { setCanvasKitLocation } from "../web/render/canvas/canvaskit";
import { exportNodesAsRaster } from "../web/render/canvas/export";
import { fonts } from "../web/render/fonts/manager";
import { SceneRenderer } from "../web/render/canvas/renderer";
import { renderNodesToSVG } from "../web/render/svg/writer";

let renderer: SceneRenderer | null = null;

/** The frame the viewer shows (the others are put out of view). */
export const SHOWN_FRAME = "[data-plovik-world] > :not(.plovik-out)";

/** CanvasKit from `wasm`; the machine's fonts read from `systemFonts` as the desktop host gives them. */
export async function start(wasm: string, systemFonts: string): Promise<void> {
  setCanvasKitLocation(wasm);
  fonts.setHostFontLoader(async (family, style) => {
    const response = await fetch(`${systemFonts}?${new URLSearchParams({ family, style })}`);
    if (!response.ok) throw new Error(`HTTP ${response.status}`);
    const bytes = new Uint8Array(await response.arrayBuffer());
    return bytes.length > 0 ? bytes : null;
  });
  renderer = await SceneRenderer.create();
}

function base64(bytes: Uint8Array): string {
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

/**
 * The shown frame captured, converted (generic font names standing for the families the browser
 * draws them with) and exported at `scale`; the times of each step.
 */
export async function renderShown(scale: number, genericFamilies: Record<string, string>): Promise<{ captureMs: number; sceneMs: number; renderMs: number; png: string; svg: string }> {
  if (!renderer) throw new Error("start() first");
  const root = document.querySelector(SHOWN_FRAME);
  if (!root) throw new Error("no frame on the stage");
  const t0 = performance.now();
  const capture = captureElement(root);
  const t1 = performance.now();
  const { graph, frame } = await captureToScene(capture, {}, { genericFamilies });
  graph.documentColorSpace = "srgb";
  const t2 = performance.now();
  const page = graph.getPages()[0];
  const png = await exportNodesAsRaster({ scene: graph, pageId: page.id, nodeIds: [frame.id], width: frame.width * scale, height: frame.height * scale, format: "PNG" }, renderer);
  const t3 = performance.now();
  if (!png) throw new Error("the renderer drew nothing");
  const svg = renderNodesToSVG(graph, page.id, [frame.id], { colorSpace: "srgb" }) ?? "";
  return { captureMs: t1 - t0, sceneMs: t2 - t1, renderMs: t3 - t2, png: base64(png), svg };
}

(window as unknown as { plovikSceneBench: unknown }).plovikSceneBench = { start, renderShown };
