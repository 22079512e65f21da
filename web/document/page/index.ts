export { detectDesign, readDesign } from "./read";
export type { DesignKind, ReadDesignOptions, ReadDesignResult } from "./read";
export { writeDesign } from "./write";
export type { WriteMode, WriteOptions, WriteResult, WrittenFile } from "./write";
export { FONT_FILE_ADDRESS, SHARE_ADDRESS } from "./assets";
export type { FetchAsset } from "./assets";
