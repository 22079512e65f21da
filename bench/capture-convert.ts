// What bench/capture runs in Node: a capture turned into a design, the same way the import does it.

import { webCaptureToDocument } from "../web/import";
import type { Capture } from "../web/import/capture/types";

export async function convert(capture: Capture): Promise<{ ms: number; nodes: number }> {
  const start = performance.now();
  const { doc } = await webCaptureToDocument({ capture }, async (_bytes, mime) => `data:${mime};base64,`);
  return { ms: performance.now() - start, nodes: doc.nodes.size };
}
