import type { ReactElement } from "react";
import { Tooltip } from "./primitives";

/**
 * A short label shown while the pointer rests on `children` (one element, which becomes the trigger).
 * Drawn by the page rather than as the browser's title tooltip, so it goes when its element goes
 * (a closed tab's close button), where a title tooltip waits for the pointer to move.
 */
export function WithTooltip({ label, side, children }: { label: string; side?: "top" | "right" | "bottom" | "left"; children: ReactElement<Record<string, unknown>> }) {
  return (
    <Tooltip.Root>
      <Tooltip.Trigger delay={600} render={children} />
      <Tooltip.Portal>
        <Tooltip.Positioner side={side} sideOffset={6} className="z-50">
          <Tooltip.Popup className="rounded-md border border-neutral-700 bg-neutral-900 px-2 py-1 text-xs text-neutral-100 shadow-lg">{label}</Tooltip.Popup>
        </Tooltip.Positioner>
      </Tooltip.Portal>
    </Tooltip.Root>
  );
}
