// Duplicate: the design of a tab opened again as a new design named "{name} copy".

import { toasts } from "../kit/toasts";
import { notAvailable, service } from "../services";
import type { Tab } from "../tabs";

export const DUPLICATE_FAILED = "Could not duplicate the design";

export function copyName(name: string): string {
  return `${name} copy`;
}

/** Opens a copy of a design tab's design in a new tab; other tabs have nothing to copy. */
export async function duplicateDesign(tab: Tab): Promise<void> {
  if (tab.kind !== "design") return;
  const name = service("tabName");
  const print = service("printDesignCopy");
  const open = service("openDesignPage");
  if (!name || !print || !open) return notAvailable("Duplicating designs");
  try {
    const title = copyName(name(tab));
    await open({ html: await print(tab.id, title), name: title });
  } catch (error) {
    toasts.error(DUPLICATE_FAILED, error);
  }
}
