// A colour shown over a checkerboard, so that a translucent colour reads as translucent.

export const CHECKERBOARD = "repeating-conic-gradient(#808080 0% 25%, #c0c0c0 0% 50%) 50% / 8px 8px";

/** The background of a swatch for a CSS colour or image layer; the checkerboard alone for none. */
export function swatchBackground(css: string | undefined, isImage = false): string {
  if (!css) return CHECKERBOARD;
  return `${isImage ? css : `linear-gradient(${css}, ${css})`}, ${CHECKERBOARD}`;
}
