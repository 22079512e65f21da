export { CDN, frameAttributes, frameProps, PINS, RUNTIME_VERSION, SHADER_TAG } from "./constants";
export { LOADER_JS, LOADER_SHA256 } from "./loader";
export { loadVendorBundle, VENDOR_PACK_PATH, VendorBundleError } from "./vendor";
