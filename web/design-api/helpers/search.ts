// Search: the design search from inside a snippet, over the call's copy of the design. A query
// with a size reads the layers' measured boxes, so it answers a promise where the host can measure.

import { ExpectedError } from "../../shell/errors";
import { HelperError } from "../execute/errors";
import { record, warn, type RunState } from "../execute/state";
import { searchDesign, searchReadsSizes, sizedLayers, type Box, type SearchAnswer, type SearchRequest } from "../search";
import type { HostLists } from "../search/host-documents";
import { boundsUnavailable, CHECK_BOUNDS_MS, measureLayers, type BoundsHost } from "./bounds";
import { optionsOf } from "./shared";

export function search(state: RunState, host: BoundsHost & { searchLists?(): HostLists }, query: unknown, options: unknown = undefined): SearchAnswer | Promise<SearchAnswer> {
  const opts = optionsOf("Search", options);
  if (typeof query !== "string") throw new HelperError('Search takes the query as text, such as Search("pricing card", {kinds: ["layer"]})');
  const req: SearchRequest = { ...opts, query };
  const answer = (bounds?: ReadonlyMap<string, Box>): SearchAnswer => {
    let out: SearchAnswer;
    try {
      out = searchDesign({ doc: state.doc, selection: state.selection?.ids, ...host.searchLists?.(), ...(bounds ? { bounds } : {}) }, req);
    } catch (error) {
      if (error instanceof ExpectedError) throw new HelperError(`Search: ${error.message}`);
      throw error;
    }
    record(state, `Searched for “${query.length > 40 ? `${query.slice(0, 39)}…` : query}”`, "");
    return out;
  };
  // Without a renderer the search keeps screens by their set sizes and says that layers have none.
  if (!searchReadsSizes(req) || boundsUnavailable(state, host) !== null) return answer();
  return (async () => {
    let bounds: Map<string, Box> | undefined;
    try {
      const measured = await measureLayers(state, host, state.doc, sizedLayers(state.doc), CHECK_BOUNDS_MS, `the sizes for Search took more than ${CHECK_BOUNDS_MS / 1000} s`);
      bounds = new Map([...measured].map(([id, m]) => [id, m.page]));
    } catch (error) {
      warn(state, `Search: the sizes could not be measured, so only set sizes were read: ${error instanceof Error ? error.message : String(error)}`);
    }
    return answer(bounds);
  })();
}
