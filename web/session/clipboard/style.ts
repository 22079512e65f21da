// Copy Style and Paste Style: one remembered source layer per window, shared by its design
// tabs; pasting hands the source and the targets to the design API's CopyStyle as one entry.

import { toasts } from "../../shell/kit/toasts";
import { notAvailable, service } from "../../shell/services";
import type { DesignDocument } from "../../document/model";
import type { TabContext } from "../design/context";
import type { DesignSession } from "../design/session";
import { layerElementOf, layerLabel } from "../editing/queries";

export const PASTE_STYLE_LABEL = "Paste style";
export const SELECT_ONE_TO_COPY_STYLE = "Select one layer to copy its style";
export const COPY_A_STYLE_FIRST = "Copy a style first";
export const SOURCE_NOT_HERE = "The layer with the copied style is not in this design";
export const SELECT_TARGETS = "Select the layers to paste the style on";
export const copiedStyleOf = (label: string) => `Copied the style of ${label}`;
export const couldNotPasteStyle = (message: string) => `Could not paste the style: ${message}`;

let source: { session: DesignSession; id: string } | null = null;

/** Forgets the copied style (a window's tabs all closed, or a test starting afresh). */
export function forgetCopiedStyle(): void {
  source = null;
}

/** A layer with a style of its own: one with a layer element, or an instance. */
function styleable(doc: DesignDocument, id: string): boolean {
  return layerElementOf(doc, id) !== undefined || doc.nodes.get(id)?.kind === "instance";
}

export function copyStyle(ctx: TabContext): boolean {
  const doc = ctx.session.store.document();
  const { selection } = ctx.ui.getState();
  if (selection.length !== 1 || !styleable(doc, selection[0])) {
    toasts.warning(SELECT_ONE_TO_COPY_STYLE);
    return false;
  }
  source = { session: ctx.session, id: selection[0] };
  toasts.info(copiedStyleOf(layerLabel(doc, selection[0]) || "the layer"));
  return true;
}

/** Gives the copied style to the selected layers; `label` names the command when the design API cannot yet. */
export async function pasteStyle(ctx: TabContext, label: string): Promise<boolean> {
  const doc = ctx.session.store.document();
  if (!source) {
    toasts.warning(COPY_A_STYLE_FIRST);
    return false;
  }
  if (source.session !== ctx.session || !styleable(doc, source.id)) {
    toasts.warning(SOURCE_NOT_HERE);
    return false;
  }
  const from = source.id;
  const targets = ctx.ui.getState().selection.filter((id) => id !== from && styleable(doc, id));
  if (targets.length === 0) {
    toasts.warning(SELECT_TARGETS);
    return false;
  }
  const run = service("runDesignSnippet");
  if (!run) {
    notAvailable(label);
    return false;
  }
  // The ids go in as JSON only, so no id can change what the snippet does.
  const snippet = `return await CopyStyle(${JSON.stringify(from)}, ${JSON.stringify(targets)})`;
  try {
    return (await run(ctx, PASTE_STYLE_LABEL, snippet)).changed;
  } catch (error) {
    const message = error instanceof Error ? error.message : String(error);
    toasts.error(couldNotPasteStyle(message.split("\n")[0]));
    return false;
  }
}
