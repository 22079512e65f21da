// The one way an editing action of a design tab changes its design: a labelled batch
// of operations handed to the session's history as one entry made by the user.

import type { ClassEngine, WriteProps } from "../../document/class-engine";
import type { DesignDocument, Operation } from "../../document/model";
import { createLogger } from "../../shell/log";
import { toasts } from "../../shell/kit/toasts";
import type { TabContext } from "../design/context";
import { classPatch } from "../styles/patches";
import { elementOf, layerElementOf } from "./queries";

const log = createLogger("EditorTools");

export const LEAVE_PREVIEW_FIRST = "Leave the version preview first.";

/** The part of a tab context the edit step needs. */
export type EditContext = Pick<TabContext, "session" | "ui">;

export const failureNotice = (label: string) => `Could not ${label.toLowerCase()}`;

function reportFailure(label: string, error: unknown): void {
  log.warn(`${label} failed:`, error);
  toasts.error(failureNotice(label), error);
}

const readOnly = (context: EditContext) => context.ui.getState().readOnly !== null;

/** Records the operations as one user entry; false when nothing was recorded. */
export function applyEdit(context: EditContext, label: string, ops: readonly Operation[], mergeKey?: string): boolean {
  if (ops.length === 0 || readOnly(context)) return false;
  try {
    context.session.history.apply({ label, origin: "user", ops: [...ops] }, mergeKey === undefined ? undefined : { key: mergeKey });
    return true;
  } catch (error) {
    reportFailure(label, error);
    return false;
  }
}

/** Builds the operations and applies them; a build that throws is reported like a failed edit. */
export function tryEdit(context: EditContext, label: string, build: () => readonly Operation[], mergeKey?: string): boolean {
  let ops: readonly Operation[];
  try {
    ops = build();
  } catch (error) {
    reportFailure(label, error);
    return false;
  }
  return applyEdit(context, label, ops, mergeKey);
}

/** Whether the canvas may be edited now: design mode and not a version preview. */
export function canEdit(context: EditContext): boolean {
  const { mode, readOnly: preview } = context.ui.getState();
  return mode === "design" && preview === null;
}

export function requireEditable(context: EditContext): void {
  if (readOnly(context)) throw new Error(LEAVE_PREVIEW_FIRST);
}

export function documentOf(context: EditContext): DesignDocument {
  return context.session.store.document();
}

/** The class engine of the canvas styles, once the surface has built it. */
export function classEngineOf(context: Pick<TabContext, "surface">): ClassEngine | null {
  return context.surface.styles.engineNow();
}

/** One patch setting a layer element's classes to the engine's rewrite with these properties; none when they stay. */
export function stylePatch(engine: ClassEngine, doc: DesignDocument, id: string, props: WriteProps): Operation | null {
  const element = elementOf(doc, id) ?? layerElementOf(doc, id);
  if (!element) return null;
  return classPatch(element, engine.write(element.className.classes, props))[0] ?? null;
}
