// What the search's browser test drives: the helpers over a design, measuring on a hidden canvas as
// the browser's design API does, and searches by size.

import { emptyDocument, type DesignDocument } from "../../../document/model";
import { createRunState } from "../../execute/state";
import { measureOnCanvas } from "../../pictures/measure";
import { helperFunctions } from "../../helpers";
import type { SearchAnswer } from "../index";

async function run(screen: string, queries: string[]) {
  const doc: DesignDocument = { ...emptyDocument(), pages: [{ id: "web", name: "Web", kind: "canvas", items: [] }] };
  const state = createRunState(doc, "web", {}, fetch);
  const h = helperFunctions(state, { capabilities: { layout: true }, measurer: { measure: measureOnCanvas } }) as Record<string, (...a: unknown[]) => unknown>;
  h.AddScreen("Tall", screen, { width: 800 });
  const answers: Array<Pick<SearchAnswer, "hits" | "hints">> = [];
  for (const query of queries) {
    const a = (await h.Search(query)) as SearchAnswer;
    answers.push({ hits: a.hits, hints: a.hints });
  }
  return { answers, warnings: state.warnings };
}

(window as unknown as Record<string, unknown>).plovikSearchSizes = { run };
