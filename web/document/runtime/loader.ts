// The loader script a design page carries, and its integrity digest. The script is made from
// viewer.js.txt and loader.js.txt by write-loader.mjs, minified so that saved designs stay small.
import loaderText from "./loader.min.js.txt?raw";
import { WEB_APP_ORIGIN } from "./constants";

const DEFAULT_WEB_APP = "https://app.plovik.com";

/** The loader with the web app that its "Open in Plovik" link opens pages in. */
export function loaderFor(webApp: string): string {
  if (loaderText.split(DEFAULT_WEB_APP).length !== 2) throw new Error("The loader does not name its web app once.");
  return loaderText.replace(DEFAULT_WEB_APP, webApp);
}

export const LOADER_JS: string = loaderFor(WEB_APP_ORIGIN);

/** The base64 SHA-256 digest of LOADER_JS; a test keeps it in step with the script. */
export const LOADER_SHA256 = "vtyoEI78iKv5pGeCds8jT2KozY4+cpMZgo+mnMk4VbU=";
