export { lintDocument, lintThemeText } from "./lint";
