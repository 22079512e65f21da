// Frames dragged off the canvas and out of the window leave as PNG files that another
// application can take in.

import { dragFilesOut, framesInOrder, renderForSharing } from "../../render/share";
import { toasts } from "../../shell/kit/toasts";
import type { DesignSession } from "../design";

export const DRAG_OUT_FAILED = "Could not drag the frame out";

/**
 * Renders the frames with these item ids and hands their files to the system's drag and drop.
 * True when a drag started; false when there was nothing to drag, no button was down or it failed
 * (a failure is shown once).
 */
export async function dragFramesOut(session: Pick<DesignSession, "store">, ids: readonly string[]): Promise<boolean> {
  const doc = session.store.document();
  const frames = framesInOrder(doc, ids);
  if (frames.length === 0) return false;
  try {
    return await dragFilesOut(await renderForSharing(doc, frames));
  } catch (error) {
    toasts.error(DRAG_OUT_FAILED, error);
    return false;
  }
}
