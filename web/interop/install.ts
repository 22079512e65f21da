// Offers the design-file exports to the rest of the page: SVG of vector layers straight from the
// design, a frame captured from its rendering and written as SVG, and layers pasted from Figma.

import { provideShellServices } from "../shell/services";
import { designSVG } from "./design-svg";

let installed = false;

export function installInterop(): void {
  if (installed) return;
  installed = true;
  provideShellServices({
    designSVG: (doc, ids) => designSVG(doc, ids),
    figmaClipboardToDocument: async (html, sink, options) => {
      const { figmaClipboardToDocument } = await import("./fig/clipboard");
      return figmaClipboardToDocument(html, sink, options);
    },
    frameSVG: async (doc, itemId) => {
      const [{ listFrames }, { captureFrame }, { exportScreens }] = await Promise.all([
        import("../render/export/frames"), import("./frame-capture"), import("./frame-export"),
      ]);
      const frame = listFrames(doc).find((f) => f.item.id === itemId);
      if (!frame) return null;
      const [file] = await exportScreens([await captureFrame(doc, frame)], "svg", "", { doc });
      return file ? new TextDecoder().decode(file.bytes) : null;
    },
  });
}
