// Search: the design search from inside a snippet, over the call's copy of the design.

import { ExpectedError } from "../../shell/errors";
import { HelperError } from "../execute/errors";
import { record, type RunState } from "../execute/state";
import { searchDesign, type SearchAnswer } from "../search";
import { optionsOf } from "./shared";

export function search(state: RunState, query: unknown, options: unknown = undefined): SearchAnswer {
  const opts = optionsOf("Search", options);
  if (typeof query !== "string") throw new HelperError('Search takes the query as text, such as Search("pricing card", {kinds: ["layer"]})');
  let answer: SearchAnswer;
  try {
    answer = searchDesign({ doc: state.doc, selection: state.selection?.ids }, { ...opts, query });
  } catch (error) {
    if (error instanceof ExpectedError) throw new HelperError(`Search: ${error.message}`);
    throw error;
  }
  record(state, `Searched for “${query.length > 40 ? `${query.slice(0, 39)}…` : query}”`, "");
  return answer;
}
