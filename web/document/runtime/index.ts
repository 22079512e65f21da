export { CDN, frameAttributes, frameProps, PINS, RUNTIME_VERSION, SHADER_TAG, WEB_APP_ORIGIN } from "./constants";
export { LOADER_JS, LOADER_SHA256, loaderFor } from "./loader";
export { SHADERS_JS } from "./shaders";
export { loadOfflineRuntime, loadShaderBundle, loadVendorBundle, SHADERS_PACK_PATH, VENDOR_PACK_PATH, VendorBundleError } from "./vendor";
