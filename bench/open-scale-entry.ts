// What bench/open-scale runs in node: the design generator and the open path's reader.
export { scaleDesign } from "../web/test-support/scale-design";
export { readDesignText } from "../web/document/io/read";
