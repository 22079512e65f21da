// Offers the drawing of design thumbnails to the rest of the page, and the reading of other design
// tools' stored files that the drawing of their thumbnails needs.

import { provideShellServices } from "../shell/services";

let installed = false;

export function installRender(): void {
  if (installed) return;
  installed = true;
  provideShellServices({
    drawThumbnail: async (doc) => (await import("./thumbnail")).drawThumbnail(doc),
    importStoredDesign: async (bytes, kind) => {
      const [{ importDesign }, { inlineSink }] = await Promise.all([import("../import"), import("../import/open-files")]);
      return (await importDesign(bytes, kind === ".pen" ? "pen" : "fig", inlineSink)).doc;
    },
  });
}
