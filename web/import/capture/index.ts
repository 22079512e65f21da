export { capturePage, type CaptureOptions } from "./capture";
export { capturedFontFaces, isGenericFamily } from "./fonts";
export { readSnapshotHTML, base64Bytes } from "./snapshot";
export { markerText } from "./markers";
export type * from "./types";
