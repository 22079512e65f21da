// The offline runtime pack as the web UI serves it, fetched once from its own origin.
import { RUNTIME_VERSION } from "./constants";

export const VENDOR_PACK_PATH = `/runtime/vendor-${RUNTIME_VERSION}.js`;

const MISSING = "The offline runtime is missing from this build.";

/** The pack could not be had; `message` tells the developer what to do. */
export class VendorBundleError extends Error {
  constructor(detail: string) {
    super(`${MISSING} Build the vendor pack (npm run build in web) and reload. (${detail})`);
    this.name = "VendorBundleError";
  }
}

let pending: Promise<string> | undefined;

async function fetchPack(): Promise<string> {
  let response: Response;
  try {
    response = await fetch(VENDOR_PACK_PATH);
  } catch (failure) {
    throw new VendorBundleError(failure instanceof Error ? failure.message : String(failure));
  }
  // A web server that falls back to the app's index page answers an unknown path with HTML.
  const type = response.headers.get("content-type") ?? "";
  if (!response.ok) throw new VendorBundleError(`${VENDOR_PACK_PATH} answered ${response.status}`);
  if (type.includes("text/html")) throw new VendorBundleError(`${VENDOR_PACK_PATH} answered with a web page`);
  return response.text();
}

/** The text of the offline runtime pack; a failed attempt is forgotten so the next call tries again. */
export function loadVendorBundle(): Promise<string> {
  if (!pending) {
    pending = fetchPack();
    pending.catch(() => {
      pending = undefined;
    });
  }
  return pending;
}
