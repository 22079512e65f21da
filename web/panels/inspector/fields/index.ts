// The inspector's field kit, shared by every section.
export { DimensionField, NumberField, fieldText, presetsLabel, type DimensionFieldProps, type FieldProps, type Preset } from "./dimension-field";
export { DEFAULT_RESET, PresetField, SelectField, TextField, ToggleGroup, selectMenuItems, type SelectOption, type ToggleOption } from "./select-field";
export { MenuButton } from "../../../shell/kit/menu-button";
export { TokenChip, TOKEN_TEXTS, type TokenSource } from "./token-chip";
export { BUILT_IN_SCALES, rankedTokens, tokenChoices, tokenSizePx } from "./token-list";
export { clampTo, committedValue, scrubMergeKey, stepped, stepFactor, type NumberRange } from "./field-math";
export { POINTER_LOCK_FAILED, startScrub } from "./scrub";
export { FieldRow, MIXED } from "../../kit/sections";
