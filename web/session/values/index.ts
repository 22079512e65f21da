export { evaluate, relative, round2, UNITS } from "./expressions";
export { parseDimension, displayDimension, type DimensionValue } from "./dimensions";
export { colourParts, colourToCss, colourToHex, hexDisplay, parseColourInput, withAlpha, type ColourValue } from "./colours";
export { isTokenRef, tokenPixels, tokenValue, type ThemeTokens, type TokenRef } from "./tokens";
export {
  anyDiffer, BREAKPOINTS, differingKeys, isStateVariant, mergeProps, STATES, supportsStates, valueAtVariant, VARIANTS,
  type Breakpoint, type PropSet, type StateName, type Variant, type VariantValues,
} from "./variants";
