// The edits of a canvas frame from the inspector: each replaces the whole item record, and a frame rename
// renames its component.

import type { DesignDocument, Item, Literal, Operation } from "../../document/model";
import { PAPER_SIZES } from "../../document/paper";
import { INSPECTOR_TEXTS } from "./texts";

export type FrameChange =
  | { x: number | undefined }
  | { y: number | undefined }
  | { width: number | undefined }
  | { height: number | undefined }
  | { paper: string }
  | { mode: { attribute: string; value: string | undefined } }
  | { prop: { name: string; value: Literal | undefined } };

/** The item with the change made; keys with no value are left out. */
export function changedItem(item: Item, change: FrameChange): Item {
  const next: Item = { ...item };
  if ("x" in change) next.x = Math.round(change.x ?? 0);
  else if ("y" in change) next.y = Math.round(change.y ?? 0);
  else if ("width" in change || "height" in change) {
    const key = "width" in change ? "width" : "height";
    const raw = "width" in change ? change.width : (change as { height: number | undefined }).height;
    const size = raw === undefined ? 0 : Math.round(raw);
    // No size, or none worth drawing, makes the frame hug its content.
    if (size > 0) next[key] = size;
    else delete next[key];
  } else if ("paper" in change) {
    const paper = PAPER_SIZES.find((p) => p.name === change.paper);
    if (paper) (next.width = paper.width), (next.height = paper.height);
  } else if ("mode" in change) {
    const modes = { ...item.modes };
    if (change.mode.value === undefined || change.mode.value === "") delete modes[change.mode.attribute];
    else modes[change.mode.attribute] = change.mode.value;
    if (Object.keys(modes).length > 0) next.modes = modes;
    else delete next.modes;
  } else {
    const props = { ...item.props };
    if (change.prop.value === undefined) delete props[change.prop.name];
    else props[change.prop.name] = change.prop.value;
    next.props = props;
  }
  for (const key of Object.keys(next) as Array<keyof Item>) if (next[key] === undefined) delete next[key];
  return next;
}

export function frameChangeLabel(change: FrameChange): string {
  if ("x" in change || "y" in change) return "Move frame";
  if ("mode" in change) return "Change frame mode";
  if ("prop" in change) return "Change frame prop";
  return "Resize frame";
}

export function frameOps(pageId: string, index: number, item: Item, change: FrameChange): Operation[] {
  return [{ op: "item", pageId, index, set: changedItem(item, change) }];
}

/** The paper size the item has exactly, if any. */
export const paperOf = (item: Item) => PAPER_SIZES.find((p) => p.width === item.width && p.height === item.height)?.name;

const COMPONENT_NAME = /^[A-Z][A-Za-z0-9_$]*$/;

/** Renaming a frame renames its component; a name that is not PascalCase fails the run with its sentence. */
export function renameFrameOps(doc: DesignDocument, from: string, name: string): Operation[] {
  const to = name.trim();
  if (to === from) return [];
  if (!COMPONENT_NAME.test(to)) throw new Error(INSPECTOR_TEXTS.pascalCase);
  if (!doc.components.has(from)) return [];
  return [{ op: "rename", from, to }];
}
