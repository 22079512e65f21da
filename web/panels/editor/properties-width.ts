// The properties aside's width, shared by every tab and window through the stored preference.

import { useStore } from "zustand";
import { propertiesWidth } from "../../shell/preferences";
import { clampPropertiesWidth } from "./layout";

/** Clamps, rounds and stores the width of the properties aside. */
export function setPropertiesWidth(px: number): void {
  propertiesWidth.setState(clampPropertiesWidth(px), true);
}

export function currentPropertiesWidth(): number {
  return clampPropertiesWidth(propertiesWidth.getState());
}

export function usePropertiesWidth(): number {
  return clampPropertiesWidth(useStore(propertiesWidth));
}
