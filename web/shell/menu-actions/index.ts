export { appMenuActions, registerAppMenuActions } from "./table";
export { openPlace, PLACE_ACTIONS, PLACE_TEXTS, showTemplates, TEMPLATES_FRAMES, TEMPLATES_SECTION } from "./places";
export { copyName, duplicateDesign, DUPLICATE_FAILED } from "./duplicate";
