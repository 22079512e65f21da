// The numbers of the editor's frame: the properties aside's width and its limits, the
// CSS variables that place the panels around the canvas, and reading a typed zoom level.

export const PROPERTIES_MIN_WIDTH = 200;
export const PROPERTIES_MAX_WIDTH = 420;
export const PROPERTIES_INITIAL_WIDTH = 240;
/** What an arrow key on the resize handle moves, and with Shift. */
export const HANDLE_STEP = 8;
export const HANDLE_BIG_STEP = 32;

/** Any stored or dragged width as the aside takes it: a whole pixel within the limits, 240 for what is no finite number. */
export function clampPropertiesWidth(value: unknown): number {
  if (typeof value !== "number" || !Number.isFinite(value)) return PROPERTIES_INITIAL_WIDTH;
  return Math.round(Math.min(PROPERTIES_MAX_WIDTH, Math.max(PROPERTIES_MIN_WIDTH, value)));
}

/** The width a drag gives: dragging left (a negative travel) widens the aside. */
export function draggedWidth(startWidth: number, startX: number, x: number): number {
  return clampPropertiesWidth(startWidth - (x - startX));
}

/** The width after an arrow key on the handle, or null for a key the handle leaves alone. */
export function keyedWidth(width: number, key: string, shift: boolean): number | null {
  const step = shift ? HANDLE_BIG_STEP : HANDLE_STEP;
  if (key === "ArrowLeft") return clampPropertiesWidth(width + step);
  if (key === "ArrowRight") return clampPropertiesWidth(width - step);
  return null;
}

/** The layout variables of the editor's root for the open sides and the properties width. */
export function layoutVariables(leftOpen: boolean, rightOpen: boolean, propertiesWidth: number): Record<string, string> {
  return {
    "--edge": "0.75rem",
    "--gap": "0.5rem",
    "--below-bar": "calc(var(--edge) + 3rem)",
    "--canvas-top": "var(--edge)",
    "--rail-w": "2.75rem",
    "--rail-left": leftOpen ? "calc(var(--sidebar-w) + var(--gap))" : "var(--gap)",
    "--left-slot": "calc(var(--rail-left) + var(--rail-w) + var(--edge))",
    "--beside-rail": "calc(var(--rail-left) + var(--rail-w) + var(--gap))",
    "--props-w": `${propertiesWidth}px`,
    "--right-slot": rightOpen ? "calc(var(--gap) + var(--props-w) + var(--edge))" : "var(--edge)",
  };
}

/**
 * The scale a typed zoom level asks for: "2x" is a factor, "150%" and "150" are percentages.
 * Null for anything that is not a number above 0.
 */
export function parseZoomLevel(text: string): number | null {
  const typed = text.trim().toLowerCase();
  let scale: number;
  if (typed.endsWith("x")) scale = readNumber(typed.slice(0, -1));
  else scale = readNumber(typed.endsWith("%") ? typed.slice(0, -1) : typed) / 100;
  return Number.isFinite(scale) && scale > 0 ? scale : null;
}

function readNumber(text: string): number {
  const t = text.trim();
  // Number() reads "" as 0 and takes hex and binary forms; a zoom level is a plain decimal.
  return /^[-+]?(\d+\.?\d*|\.\d+)(e[-+]?\d+)?$/.test(t) ? Number(t) : Number.NaN;
}

/** The zoom as the control shows it: the whole percentage. */
export const zoomPercent = (scale: number): number => Math.round(scale * 100);
