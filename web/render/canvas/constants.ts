// The scene renderer's fixed measures.

export const COMPONENT_SET_BORDER_WIDTH = 1.5;
export const COMPONENT_SET_DASH = 6;
export const COMPONENT_SET_DASH_GAP = 4;
export const COMPONENT_COLOUR = { r: 0, g: 0.478, b: 1, a: 1 };
export const FONT_FALLBACK_CACHE_SIZE = 256;
