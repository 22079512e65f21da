// What the line-break tests load into a page: the capture's break measuring and the literal one.
export { collapse, measureBreaks } from "../text";
export { everyCharacter } from "./every-character";
