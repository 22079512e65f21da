export { lintDocument, lintThemeText } from "./lint";
export { osaDistance, suggest } from "./suggest";
