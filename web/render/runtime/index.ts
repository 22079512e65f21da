export { CDN, frameAttributes, frameProps, PINS, RUNTIME_VERSION, SHADER_TAG } from "./constants";
export { LOADER_JS, LOADER_SHA256 } from "./loader";
