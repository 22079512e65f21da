// The loader script a design page carries, and its integrity digest.
import loaderText from "./loader.js.txt?raw";

export const LOADER_JS: string = loaderText;

/** The base64 SHA-256 digest of LOADER_JS; a test keeps it in step with the script. */
export const LOADER_SHA256 = "pfSeHKSNsP6zn/0IyjFZZaRfjFk4K2A5Qb9nxwRyyYc=";
