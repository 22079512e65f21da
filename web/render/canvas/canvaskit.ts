// CanvasKit (Skia in WebAssembly, with its paragraph engine) loaded once, on first use. Its
// WebAssembly file is one of the page's own assets, located beside the module by the build.

import type { CanvasKit } from "canvaskit-wasm";

let location: string | null = null;
let loading: Promise<CanvasKit> | null = null;

/** Where the WebAssembly file is read from instead of the page's asset (a file path under Node). */
export function setCanvasKitLocation(path: string | null): void {
  location = path;
}

async function defaultLocation(): Promise<string> {
  const asset = await import("canvaskit-wasm/bin/full/canvaskit.wasm?url");
  return asset.default;
}

/** The CanvasKit module; a failed load is forgotten so the next call tries again. */
export function loadCanvasKit(): Promise<CanvasKit> {
  if (!loading) {
    loading = (async () => {
      const { default: init } = await import("canvaskit-wasm/full");
      const wasm = location ?? (await defaultLocation());
      return init({ locateFile: () => wasm });
    })();
    loading.catch(() => {
      loading = null;
    });
  }
  return loading;
}
