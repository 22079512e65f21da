// The texts that describe the execute and search tools and their arguments to agents, shared with
// the tool server (which embeds the same file).

import texts from "../tool-texts.json";

export const EXECUTE_TOOL_DESCRIPTION: string = texts.EXECUTE_TOOL_DESCRIPTION;
export const EXECUTE_INPUT_DESCRIPTION: string = texts.EXECUTE_INPUT_DESCRIPTION;
export const EXECUTE_EDITS_DESCRIPTION: string = texts.EXECUTE_EDITS_DESCRIPTION;
export const EXECUTE_EDIT_ID_DESCRIPTION: string = texts.EXECUTE_EDIT_ID_DESCRIPTION;
export const EXECUTE_DRY_RUN_DESCRIPTION: string = texts.EXECUTE_DRY_RUN_DESCRIPTION;
export const EXECUTE_TSX_DESCRIPTION: string = texts.EXECUTE_TSX_DESCRIPTION;
export const SEARCH_TOOL_DESCRIPTION: string = texts.SEARCH_TOOL_DESCRIPTION;
export const SEARCH_QUERY_DESCRIPTION: string = texts.SEARCH_QUERY_DESCRIPTION;
export const SEARCH_KINDS_DESCRIPTION: string = texts.SEARCH_KINDS_DESCRIPTION;
export const SEARCH_SCOPE_DESCRIPTION: string = texts.SEARCH_SCOPE_DESCRIPTION;
export const SEARCH_COMPACT_DESCRIPTION: string = texts.SEARCH_COMPACT_DESCRIPTION;
export const TOOL_INSTRUCTIONS: Readonly<{ chat: string; local: string; hosted: string }> = texts.TOOL_INSTRUCTIONS;
