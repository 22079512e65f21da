// The offline runtime packs as the web UI serves them, each fetched once from its own origin: the
// vendor pack (React, Sucrase, Tailwind) and the shader pack (the shader element with its library).
import { RUNTIME_VERSION } from "./constants";

export const VENDOR_PACK_PATH = `/runtime/vendor-${RUNTIME_VERSION}.js`;
export const SHADERS_PACK_PATH = `/runtime/shaders-${RUNTIME_VERSION}.js`;

const MISSING = "The offline runtime is missing from this build.";

/** A pack could not be had; `message` tells the developer what to do. */
export class VendorBundleError extends Error {
  constructor(detail: string) {
    super(`${MISSING} Build the vendor pack (npm run build in web) and reload. (${detail})`);
    this.name = "VendorBundleError";
  }
}

async function fetchPack(path: string): Promise<string> {
  let response: Response;
  try {
    response = await fetch(path);
  } catch (failure) {
    throw new VendorBundleError(failure instanceof Error ? failure.message : String(failure));
  }
  // A web server that falls back to the app's index page answers an unknown path with HTML.
  const type = response.headers.get("content-type") ?? "";
  if (!response.ok) throw new VendorBundleError(`${path} answered ${response.status}`);
  if (type.includes("text/html")) throw new VendorBundleError(`${path} answered with a web page`);
  return response.text();
}

const pending = new Map<string, Promise<string>>();

/** A pack's text; a failed attempt is forgotten so the next call tries again. */
function loadPack(path: string): Promise<string> {
  let load = pending.get(path);
  if (!load) {
    load = fetchPack(path);
    pending.set(path, load);
    load.catch(() => pending.delete(path));
  }
  return load;
}

/** The text of the offline runtime pack. */
export const loadVendorBundle = (): Promise<string> => loadPack(VENDOR_PACK_PATH);

/** The text of the offline shader pack, which a single-file page with shader layers carries. */
export const loadShaderBundle = (): Promise<string> => loadPack(SHADERS_PACK_PATH);

/** Both packs, as the page writer's "single-file" mode takes them. */
export async function loadOfflineRuntime(): Promise<{ vendor: string; shaders: string }> {
  const [vendor, shaders] = await Promise.all([loadVendorBundle(), loadShaderBundle()]);
  return { vendor, shaders };
}
