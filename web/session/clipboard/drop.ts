// Drops on the canvas: a component from the Components panel becomes an instance at the
// point; image files, HTML and text are pasted at the point; files none of which is an
// image are left to the window, which opens them as designs.

import { toasts } from "../../shell/kit/toasts";
import { notAvailable } from "../../shell/services";
import { imageType } from "../canvas/assets";
import type { Point } from "../canvas/viewport";
import type { TabContext } from "../design/context";
import { editingHandlers } from "../editing/handlers";
import { paste } from "./paste";
import { COMPONENT_MIME } from "../drawing/instance";

/** The drag type of a component dragged from the Components panel; its data is the component's name. */
export { COMPONENT_MIME as COMPONENT_DRAG_TYPE };
export const DROP_NOTHING_PLACED = "Drop TSX, HTML, SVG, text or an image on the canvas";
export const couldNotInsert = (name: string) => `Could not insert ${name}`;

type Transfer = Pick<DataTransfer, "types" | "items" | "files" | "getData">;

/** Whether the canvas lets a drag drop: components; files only when one is an image; HTML and text. */
export function acceptsDrag(transfer: Pick<DataTransfer, "types" | "items"> | null): boolean {
  if (!transfer) return false;
  const types = [...transfer.types];
  if (types.includes(COMPONENT_MIME)) return true;
  if (types.includes("Files")) return [...transfer.items].some((item) => item.kind === "file" && item.type.startsWith("image/"));
  return types.includes("text/html") || types.includes("text/plain");
}

/** Takes a drop at a host point; false when it is left to others (files without an image among them). */
export async function drop(ctx: TabContext, transfer: Transfer, point: Point): Promise<boolean> {
  const types = [...transfer.types];
  if (types.includes(COMPONENT_MIME)) {
    const name = transfer.getData(COMPONENT_MIME);
    const place = editingHandlers(ctx.ui).insertComponentAt;
    if (!place) notAvailable("Inserting components");
    else {
      try {
        place(name, point);
      } catch (error) {
        toasts.error(couldNotInsert(name), error);
      }
    }
    return true;
  }
  const files = [...transfer.files];
  if (files.length > 0 && !files.some((file) => imageType(file) !== null)) return false;
  const placed = await paste(ctx, { text: transfer.getData("text/plain"), html: transfer.getData("text/html"), files }, point);
  if (!placed) toasts.info(DROP_NOTHING_PLACED);
  return true;
}
