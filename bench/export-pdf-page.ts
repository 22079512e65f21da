// The page bench/export-pdf renders: the frames of the export fidelity tests, written by the page
// writer as the app saves them (for the host) and as a single file (for Chromium, offline).
import { writeDesign } from "../web/document/page";
import { FRAME_TEXT, fidelityDocument, route } from "../web/render/e2e/fidelity-frames";

export { FRAME_TEXT, route };

export async function designPage(vendor: string, mode: "cdn" | "single-file"): Promise<string> {
  return (await writeDesign(fidelityDocument(), { mode, vendor })).html;
}
