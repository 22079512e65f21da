// What the renderer's Node tests share: CanvasKit read from its package, the shipped faces served
// to the font manager as the page's own files, a counter of every CanvasKit object made and
// deleted, and PNG pixels read back.

import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import type { CanvasKit, Image } from "canvaskit-wasm";
import { vi } from "vitest";
import { SHIPPED_FACES } from "../fonts/assets.mjs";
import { fonts } from "../fonts/manager";
import { loadCanvasKit, setCanvasKitLocation } from "./canvaskit";

const require = createRequire(import.meta.url);

/** CanvasKit from node_modules, with the page's font files answered from the packages they are built from. */
export async function nodeCanvasKit(): Promise<CanvasKit> {
  setCanvasKitLocation(require.resolve("canvaskit-wasm/bin/full/canvaskit.wasm"));
  const faces = SHIPPED_FACES as Record<string, string>;
  vi.stubGlobal("fetch", async (url: string) => {
    const source = faces[String(url)];
    if (!source) return new Response("", { status: 404 });
    return new Response(readFileSync(require.resolve(source)));
  });
  fonts.setOnlineFontProviders([]);
  return loadCanvasKit();
}

export interface Tracked {
  kit: CanvasKit;
  /** Objects made and not deleted yet. */
  live(): number;
  made(): number;
  /** The kinds of the objects alive, for a failure message. */
  liveKinds(): string[];
}

const hasDelete = (v: unknown): v is { delete(): void; isDeleted(): boolean } =>
  typeof v === "object" && v !== null && typeof (v as { delete?: unknown }).delete === "function" && typeof (v as { isDeleted?: unknown }).isDeleted === "function";

function kindOf(o: object): string {
  return (Object.getPrototypeOf(o)?.constructor?.name as string | undefined) ?? "?";
}

/**
 * CanvasKit seen through a counter: every object its factories, constructors and the methods of
 * those objects answer is kept, so a test can ask how many are still alive.
 */
export function trackCanvasKit(ck: CanvasKit): Tracked {
  const objects = new Set<{ delete(): void; isDeleted(): boolean }>();
  const patched = new WeakSet<object>();
  const record = (value: unknown) => {
    if (!hasDelete(value)) return value;
    // A canvas belongs to its surface or recorder and goes with it.
    if (kindOf(value) !== "Canvas") objects.add(value);
    const proto = Object.getPrototypeOf(value);
    if (proto && !patched.has(proto)) {
      patched.add(proto);
      for (const name of Object.getOwnPropertyNames(proto)) {
        if (name === "constructor" || name === "delete" || name === "isDeleted" || name === "deleteLater") continue;
        const d = Object.getOwnPropertyDescriptor(proto, name);
        if (!d || typeof d.value !== "function") continue;
        const original = d.value as (...a: unknown[]) => unknown;
        // Embind picks among overloads through tables kept on the method itself: they stay on the wrapper.
        proto[name] = Object.assign(function (this: unknown, ...args: unknown[]) {
          return record(original.apply(this, args));
        }, original);
      }
    }
    return value;
  };
  const wrapFunction = (fn: (...a: unknown[]) => unknown, self: unknown): unknown =>
    new Proxy(fn, {
      apply: (target, _this, args) => record(Reflect.apply(target, self, args)),
      construct: (target, args) => record(Reflect.construct(target, args)) as object,
      get: (target, key) => {
        const v = Reflect.get(target, key);
        return typeof v === "function" && key !== "prototype" ? wrapFunction(v as (...a: unknown[]) => unknown, target) : v;
      },
    });
  const namespace = (obj: object): object =>
    new Proxy(obj, {
      get: (target, key) => {
        const v = Reflect.get(target, key);
        return typeof v === "function" ? wrapFunction(v as (...a: unknown[]) => unknown, target) : v;
      },
    });
  const kit = new Proxy(ck, {
    get: (target, key) => {
      const v = Reflect.get(target, key);
      if (typeof v === "function") return wrapFunction(v as (...a: unknown[]) => unknown, target);
      if (typeof v === "object" && v !== null && !ArrayBuffer.isView(v) && Object.values(v).some((x) => typeof x === "function")) return namespace(v);
      return v;
    },
  }) as CanvasKit;
  return {
    kit,
    live: () => [...objects].filter((o) => !o.isDeleted()).length,
    made: () => objects.size,
    liveKinds: () => [...objects].filter((o) => !o.isDeleted()).map(kindOf).sort(),
  };
}

/** The RGBA pixels of encoded image bytes. */
export function decodePixels(ck: CanvasKit, bytes: Uint8Array): { width: number; height: number; pixels: Uint8Array } {
  const image = ck.MakeImageFromEncoded(bytes) as Image;
  if (!image) throw new Error("the bytes do not decode");
  try {
    const width = image.width();
    const height = image.height();
    const pixels = image.readPixels(0, 0, { width, height, colorType: ck.ColorType.RGBA_8888, alphaType: ck.AlphaType.Unpremul, colorSpace: ck.ColorSpace.SRGB }) as Uint8Array;
    return { width, height, pixels };
  } finally {
    image.delete();
  }
}

export const pixelAt = (img: { width: number; pixels: Uint8Array }, x: number, y: number) => [...img.pixels.subarray((y * img.width + x) * 4, (y * img.width + x) * 4 + 4)];
