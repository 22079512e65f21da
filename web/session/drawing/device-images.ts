// Photos and scans from a nearby device arrive as the host event "device-image" and are inserted
// like dropped image files while the design can be edited. The Linux host never sends the event.

import { EVENTS } from "../../shell/events";
import { hostPresent } from "../../shell/env";
import { createLogger } from "../../shell/log";
import { listenHere } from "../../shell/windows";
import type { TabContext } from "../design/context";
import { canEdit } from "../editing/apply";
import { addImageFiles } from "./images";

const log = createLogger("device-images");

export interface DeviceImage {
  mimeType: string;
  data: string;
}

type Listen = (name: string, handler: (event: { payload: DeviceImage }) => void) => Promise<() => void>;

/** The image file a device image becomes: "Device image.png" for PNG, "Device photo.jpg" otherwise. */
export function deviceImageFile(image: DeviceImage): File | null {
  let bytes: Uint8Array;
  try {
    const text = atob(image.data);
    bytes = Uint8Array.from(text, (c) => c.charCodeAt(0));
  } catch {
    return null;
  }
  const png = image.mimeType === "image/png";
  return new File([bytes as BlobPart], png ? "Device image.png" : "Device photo.jpg", { type: png ? "image/png" : "image/jpeg" });
}

export function installDeviceImages(ctx: TabContext, listen: Listen | null = hostPresent ? (listenHere as unknown as Listen) : null): () => void {
  if (!listen) return () => {};
  let removed = false;
  let unlisten: (() => void) | null = null;
  listen(EVENTS.deviceImage, ({ payload }) => {
    if (removed || !canEdit(ctx)) return;
    const file = deviceImageFile(payload);
    if (file) void addImageFiles(ctx, [file]);
  }).then(
    (stop) => (removed ? stop() : (unlisten = stop)),
    (error: unknown) => log.warn("Could not follow device images:", error),
  );
  return () => {
    removed = true;
    unlisten?.();
  };
}
