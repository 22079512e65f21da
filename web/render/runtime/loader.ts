// The loader script a design page carries, and its integrity digest.
import loaderText from "./loader.js.txt?raw";

export const LOADER_JS: string = loaderText;

/** The base64 SHA-256 digest of LOADER_JS; a test keeps it in step with the script. */
export const LOADER_SHA256 = "grZv3RZD6EV2SE4wJ9YEzEIUbqQDRy0+erY5wDwaubE=";
