export { CDN, frameAttributes, frameProps, PINS, RUNTIME_VERSION, SHADER_TAG } from "./constants";
export { LOADER_JS, LOADER_SHA256 } from "./loader";
export { SHADERS_JS } from "./shaders";
export { loadOfflineRuntime, loadShaderBundle, loadVendorBundle, SHADERS_PACK_PATH, VENDOR_PACK_PATH, VendorBundleError } from "./vendor";
