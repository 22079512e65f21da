// Under browser automation in the host, lets a driving test reach the scene renderer the way the
// app loads it (CanvasKit and its WebAssembly file from the page's own assets) and draw a page
// thumbnail of a small text scene. An automation session can already run any script in the
// page, so this grants nothing new.

import { hostPresent } from "../../shell/env";

export function installSceneRendererProbe(): void {
  if (!hostPresent || typeof navigator === "undefined" || !navigator.webdriver) return;
  Object.defineProperty(window, "__plovikSceneRendererProbe", {
    value: Object.freeze({
      /** A PNG (base64) of a 320 × 200 thumbnail of a frame holding `text`, with where CanvasKit's file came from and the page's origin. */
      textThumbnail: async (text: string) => {
        const [{ addNode, createScene, getPages }, { headlessRenderThumbnail }, { canvasKitSource }] = await Promise.all([import("../scene"), import("./export"), import("./canvaskit")]);
        const scene = createScene();
        scene.documentColorSpace = "srgb";
        const page = getPages(scene)[0];
        const frame = addNode(scene, "FRAME", page.id, { width: 640, height: 400, fills: [{ type: "SOLID", color: { r: 1, g: 1, b: 1, a: 1 }, opacity: 1, visible: true }] });
        addNode(scene, "TEXT", frame.id, { x: 40, y: 40, width: 560, height: 320, fontSize: 56, fontWeight: 700, text, fills: [{ type: "SOLID", color: { r: 0.07, g: 0.09, b: 0.15, a: 1 }, opacity: 1, visible: true }] });
        const png = await headlessRenderThumbnail(scene, page.id, 320, 200);
        if (!png) return null;
        let bytes = "";
        for (let i = 0; i < png.length; i += 0x8000) bytes += String.fromCharCode(...png.subarray(i, i + 0x8000));
        const source = canvasKitSource();
        return { png: btoa(bytes), wasm: source === null ? null : new URL(source, window.location.href).href, origin: window.location.origin };
      },
    }),
  });
}
