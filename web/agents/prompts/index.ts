// What the agent is told and how the editor describes the design to it.

export { PROMPTS, DESIGN_PREAMBLE, fillPlaceholders, cheatSheet, escapeForSnippet, type PromptName, type PromptText } from "./texts";
export { brief, update, designState, withBrief, screenInView, type PromptDesign, type ViewPoint } from "./design";
export {
  contextBlock, parseContext, mentionText, mentionMatches, selectionContext, SELECTION_CONTEXT_LEAD, CONTEXT_OPEN, CONTEXT_CLOSE,
  type ContextLayer, type ParsedMessage,
} from "./context";
export { stepText, type LayerNamer, type StepToolCall } from "./steps";
export { designFromWebPage, designFromScreenshot, REBUILD_RULE } from "./requests";
export { layerLabel, givenName, findLayer } from "./layers";
