// Offers the design-file exports to the rest of the page: SVG of vector layers straight from the
// design, and a frame captured from its rendering and written as SVG.

import { provideShellServices } from "../shell/services";
import { designSVG } from "./design-svg";

let installed = false;

export function installInterop(): void {
  if (installed) return;
  installed = true;
  provideShellServices({
    designSVG: (doc, ids) => designSVG(doc, ids),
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
