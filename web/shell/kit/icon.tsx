import type { LucideIcon, LucideProps } from "lucide-react";

export const ICON_SIZE = 14;
export const ICON_STROKE = 1.5;

/** A Lucide icon with the kit's size and stroke, hidden from assistive technology. */
export function Icon({ icon: Glyph, size = ICON_SIZE, strokeWidth = ICON_STROKE, ...rest }: LucideProps & { icon: LucideIcon }) {
  return <Glyph size={size} strokeWidth={strokeWidth} aria-hidden="true" focusable="false" {...rest} />;
}
