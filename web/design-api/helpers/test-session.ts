// A run of execute calls one after another, as the editor makes them, for the helpers' tests.

import { expect } from "vitest";
import { emptyDocument, type DesignDocument } from "../../document/model";
import { applyOps } from "../../document/ops";
import { isSnippetError } from "../execute/errors";
import { createExecuteRuntime, type ExecuteHost, type RunResult } from "../execute/runtime";

export const blankDesign = (): DesignDocument => ({ ...emptyDocument(), pages: [{ id: "web", name: "Web", kind: "canvas", items: [] }] });

const NO_PICTURES: ExecuteHost = { kind: "app", capabilities: { layout: false, screenshot: false, export: [], browser: false, simulator: false } };

/** Calls on one design through the runtime; the host has no renderer unless one is given. */
export function helperSession(doc = blankDesign(), host: ExecuteHost = NO_PICTURES) {
  const runtime = createExecuteRuntime(host);
  let globals: Record<string, unknown> = {};
  return {
    get doc() {
      return doc;
    },
    async run(source: string): Promise<RunResult> {
      const result = await runtime.run({ source, doc, pageId: "web", globals });
      doc = applyOps(doc, result.ops).doc;
      globals = Object.fromEntries(Object.entries(result.globals));
      return result;
    },
    /** The message of a call that must fail; nothing of it is applied. */
    async failure(source: string): Promise<string> {
      const before = doc;
      try {
        await runtime.run({ source, doc, pageId: "web", globals });
      } catch (error) {
        expect(isSnippetError(error)).toBe(true);
        expect(doc).toBe(before);
        return (error as Error).message;
      }
      throw new Error(`the call did not fail: ${source}`);
    },
  };
}
