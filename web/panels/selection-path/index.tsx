// The companions drawn over a design tab's canvas: the selection path, the minimap and
// the hidden status line, in that order.

import { Minimap } from "../../session/canvas/view/minimap/minimap";
import type { TabContext } from "../../session/design/context";
import { EditAnnouncer } from "./edit-announcer";
import { SelectionPath } from "./selection-path";

export { SelectionPath, EditAnnouncer, Minimap };

export function CanvasCompanions({ ctx }: { ctx: TabContext }) {
  return (
    <>
      <SelectionPath ctx={ctx} />
      <Minimap ctx={ctx} />
      <EditAnnouncer ctx={ctx} />
    </>
  );
}
