// "Share": hands the design file, or a picture of the chosen frame, to the desktop for sharing.

import { invokeHost } from "../shell/bridge";
import { HOST_COMMANDS } from "../shell/host-commands";
import { runJob } from "../shell/jobs";
import { saveQuietly } from "../session/design/save";
import type { DesignSession } from "../session/design/session";
import { renderForSharing } from "./share";

export const SHARE_TEXTS = {
  title: "Share",
  steps: ["Prepare", "Share"],
  noFrames: "This design has no frames to share.",
  saveFirst: "Save the design to share it.",
  hintFile: "Sends the design file.",
  hintPicture: "Sends a PNG of the selected frame.",
} as const;

/** A rectangle of the page, in CSS pixels from the window content's top-left. */
export interface ShareAnchor {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The file a design on disk is shared as (saved first when it has changes), else a PNG of its primary frame. */
async function filesToShare(session: DesignSession, signal: AbortSignal): Promise<string[]> {
  const path = session.base.path;
  if (path) {
    if (session.status.getState().dirty && (await saveQuietly(session)) !== "saved") throw new Error(SHARE_TEXTS.saveFirst);
    return [path];
  }
  const doc = session.store.document();
  const items = doc.pages.flatMap((p) => p.items);
  const primary = session.selected.getState().id;
  const frame = items.find((i) => i.id === primary) ?? items[0];
  if (!frame) throw new Error(SHARE_TEXTS.noFrames);
  const rendering = renderForSharing(doc, [frame]);
  return new Promise<string[]>((resolve, reject) => {
    if (signal.aborted) return reject(signal.reason);
    signal.addEventListener("abort", () => reject(signal.reason), { once: true });
    rendering.then(resolve, reject);
  });
}

export function shareDesign(session: DesignSession, anchor?: ShareAnchor): Promise<null | void> {
  return runJob({
    title: SHARE_TEXTS.title,
    steps: [...SHARE_TEXTS.steps],
    showAfter: 400,
    run: async (job) => {
      job.step(0);
      const paths = await filesToShare(session, job.signal);
      job.step(1);
      await invokeHost(HOST_COMMANDS.shareFiles, anchor ? { paths, anchor } : { paths });
    },
  });
}
