// InsertIcon: one Lucide icon from the bundled set, inserted into a layer as its SVG.

import type { IconSet, Icon } from "../../session/quick-insert/icons";
import type { Ref } from "../execute/boundary";
import { HelperError } from "../execute/errors";
import type { RunState } from "../execute/state";
import { iconIndex, iconLayer, unknownIcon } from "./icons";
import { insert } from "./make";
import { optionsOf } from "./shared";

export async function insertIcon(state: RunState, parent: unknown, name: unknown, options: unknown = undefined): Promise<Ref> {
  const opts = optionsOf("InsertIcon", options);
  if (typeof name !== "string" || !name.trim()) throw new HelperError('InsertIcon takes a Lucide icon name, such as InsertIcon(parent, "arrow-right")');
  for (const key of ["className", "name"] as const) {
    if (opts[key] !== undefined && typeof opts[key] !== "string") throw new HelperError(`InsertIcon: ${key} is text, such as {${key}: "${key === "name" ? "Next" : "size-5 text-accent"}"}`);
  }
  let found: { set: IconSet; names: Map<string, Icon> };
  try {
    found = await iconIndex();
  } catch (error) {
    throw new HelperError(`InsertIcon: the icon set did not load (${error instanceof Error ? error.message : String(error)})`);
  }
  const icon = found.names.get(name.trim());
  if (!icon) throw unknownIcon("InsertIcon", name.trim(), found.set);
  const tsx = iconLayer(found.set, icon, { className: opts.className as string | undefined, dataName: opts.name as string | undefined });
  return insert(state, parent, tsx, opts.index === undefined ? undefined : { index: opts.index });
}
