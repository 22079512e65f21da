// Snippets that editor panels run on a design tab (accepting a proposal, for example): one labelled
// user edit, with the capability-free host.

import type { DesignTab } from "../session/tabs/store";
import { createExecuteRuntime } from "./execute/runtime";
import { SnippetError } from "./execute/errors";

const runtime = createExecuteRuntime({ kind: "app", capabilities: { layout: false, screenshot: false, export: [], browser: false, simulator: false } });

export { helperCallText } from "./call-text";

/** Runs a snippet on the tab's current page and applies it as one entry under `label`, unless the tab is read-only. */
export async function runInEditor(tab: Pick<DesignTab, "session" | "ctx">, label: string, snippet: string): Promise<{ value: unknown; warnings: string[]; changed: boolean }> {
  const doc = tab.session.store.document();
  const wanted = tab.ctx.ui.getState().pageId;
  const page = doc.pages.find((p) => p.id === wanted) ?? doc.pages[0];
  if (!page) throw new SnippetError("The design has no page");
  const result = await runtime.run({ source: snippet, doc, pageId: page.id, globals: {} });
  const readOnly = tab.ctx.ui.getState().readOnly !== null;
  const changed = result.ops.length > 0 && !readOnly;
  if (changed) tab.session.history.apply({ label, origin: "user", ops: result.ops });
  return { value: result.value, warnings: result.warnings, changed };
}
