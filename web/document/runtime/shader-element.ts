// The `plovik-shader` custom element: it reads its kind and parameters from its
// attributes and mounts one WebGL shader of the shader library on itself. A window
// defines it once; failures are written into `data-shader-error`, never thrown.

import type { ShaderMount as Mount, ShaderMountUniforms } from "@paper-design/shaders";
import { shaderKind, shaderSpeed, shaderValues, SHADER_OBSERVED_ATTRIBUTES, type ShaderKind } from "../shaders/specs";
import { SHADER_TAG } from "./shader-tag";

/** What the element needs of the shader library. */
export type ShaderLibrary = typeof import("@paper-design/shaders");
export type LoadShaderLibrary = () => Promise<ShaderLibrary>;

export interface ShaderPauseControl {
  setPaused(paused: boolean): void;
}

export const SHADER_ERROR_ATTRIBUTE = "data-shader-error";
export const SHADER_BASE_STYLE_ATTRIBUTE = "data-plovik-shader";
export const SHADER_BASE_CSS = `:where(${SHADER_TAG}){display:block}`;

export const imageFailed = (src: string) => `The shader image did not load: ${src}`;
export const noFragment = (name: string) => `The shader library has no ${name}.`;

interface ShaderElement extends HTMLElement {
  /** Raised by every update and by leaving the page; a render of an older version stops. */
  version: number;
  mounted: { kind: string; mount: Mount } | null;
  applySpeed(): void;
}

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

const isLocal = (src: string) => src.startsWith("data:") || src.startsWith("blob:");

/** Loads an image fully; the library only takes images that have loaded. */
function loadImage(src: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    // The library checks images against its own realm's image type, so they are made there.
    const image = new Image();
    if (!isLocal(src)) image.crossOrigin = "anonymous";
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error(imageFailed(src)));
    image.src = src;
  });
}

function decoded(image: HTMLImageElement | undefined): Promise<HTMLImageElement | undefined> {
  if (!image) return Promise.resolve(undefined);
  return image.decode().then(() => image, () => image);
}

/** The kind's uniforms for the element's current attributes, textures not included. */
export function shaderUniforms(lib: ShaderLibrary, spec: ShaderKind, read: (name: string) => string | null): ShaderMountUniforms {
  const enums = lib as unknown as Record<string, Record<string, number>>;
  const uniforms: ShaderMountUniforms = {
    u_fit: lib.ShaderFitOptions[spec.fit], u_scale: 1, u_rotation: 0, u_offsetX: 0, u_offsetY: 0,
    u_originX: 0.5, u_originY: 0.5, u_worldWidth: 0, u_worldHeight: 0,
  };
  const values = shaderValues(spec, read);
  for (const p of spec.params) {
    if (p.type === "image") continue;
    const name = spec.uniforms?.[p.name] ?? `u_${p.name}`;
    const v = values[p.name];
    if (p.type === "colour") uniforms[name] = lib.getShaderColorFromString(v as string);
    else if (p.type === "colours") {
      const list = (v as string[]).map((c) => lib.getShaderColorFromString(c));
      uniforms[name] = list;
      uniforms[`${name}Count`] = list.length;
    } else if (p.type === "choice") uniforms[name] = enums[p.enum]?.[v as string] ?? 0;
    else uniforms[name] = v as number | boolean;
  }
  return uniforms;
}

async function textures(lib: ShaderLibrary, spec: ShaderKind, read: (name: string) => string | null): Promise<ShaderMountUniforms> {
  const out: ShaderMountUniforms = {};
  if (spec.kind === "grain-gradient") {
    const noise = await decoded(lib.getShaderNoiseTexture());
    if (noise) out.u_noiseTexture = noise;
  }
  if (!spec.params.some((p) => p.type === "image")) return out;
  const src = read("src") ?? "";
  if (spec.kind === "liquid-metal") {
    out.u_isImage = src !== "";
    if (src !== "") {
      await loadImage(src);
      const { pngBlob } = await lib.toProcessedLiquidMetal(src);
      out.u_image = await loadImage(URL.createObjectURL(pngBlob));
      return out;
    }
  }
  out.u_image = await loadImage(src === "" ? lib.emptyPixel : src);
  return out;
}

/**
 * Defines the element in a window once and returns its pause control; a window that has the
 * element with a control already keeps it.
 */
export function defineShaderElement(win: Window, loadLibrary: LoadShaderLibrary): ShaderPauseControl {
  const existing = win.customElements.get(SHADER_TAG) as unknown as { control?: ShaderPauseControl } | undefined;
  if (existing?.control) return existing.control;

  const live = new Set<ShaderElement>();
  let paused = false;
  let library: Promise<ShaderLibrary> | null = null;
  const load = () => {
    if (!library) {
      library = loadLibrary();
      library.catch(() => (library = null));
    }
    return library;
  };
  const control: ShaderPauseControl = {
    setPaused(next) {
      paused = next;
      for (const el of live) el.applySpeed();
    },
  };

  const doc = win.document;
  const style = doc.createElement("style");
  style.setAttribute(SHADER_BASE_STYLE_ATTRIBUTE, "");
  style.textContent = SHADER_BASE_CSS;
  // A script the app's export view runs before the page is parsed finds no head yet.
  if (doc.head) doc.head.prepend(style);
  else doc.addEventListener("DOMContentLoaded", () => doc.head?.prepend(style), { once: true });

  const Base = (win as unknown as { HTMLElement: typeof HTMLElement }).HTMLElement;
  class PlovikShader extends Base implements ShaderElement {
    static control = control;
    static get observedAttributes() {
      return SHADER_OBSERVED_ATTRIBUTES;
    }
    version = 0;
    mounted: { kind: string; mount: Mount } | null = null;

    connectedCallback() {
      live.add(this);
      this.update();
    }
    disconnectedCallback() {
      live.delete(this);
      this.version++;
      this.mounted?.mount.dispose();
      this.mounted = null;
    }
    attributeChangedCallback() {
      if (this.isConnected) this.update();
    }

    // Members never share a name with an attribute: a renderer may set a same-named member instead.
    speedNow(spec: ShaderKind): number {
      return paused ? 0 : shaderSpeed(spec, this.getAttribute("speed"));
    }
    applySpeed() {
      const spec = shaderKind(this.mounted?.kind);
      if (spec && this.mounted) this.mounted.mount.setSpeed(this.speedNow(spec));
    }

    update() {
      const version = ++this.version;
      load()
        .then((lib) => this.render(lib, version))
        .catch((error) => {
          if (version === this.version) this.setAttribute(SHADER_ERROR_ATTRIBUTE, errorText(error));
        });
    }

    async render(lib: ShaderLibrary, version: number) {
      const spec = shaderKind(this.getAttribute("shader"));
      if (!spec) return;
      const read = (name: string) => this.getAttribute(name);
      const uniforms = shaderUniforms(lib, spec, read);
      const extra = await textures(lib, spec, read);
      if (version !== this.version || !this.isConnected) return;
      this.removeAttribute(SHADER_ERROR_ATTRIBUTE);
      Object.assign(uniforms, extra);
      const speed = this.speedNow(spec);
      if (this.mounted?.kind === spec.kind) {
        this.mounted.mount.setUniforms(uniforms);
        this.mounted.mount.setSpeed(speed);
        return;
      }
      const fragment = (lib as unknown as Record<string, unknown>)[spec.fragment];
      if (typeof fragment !== "string") throw new Error(noFragment(spec.fragment));
      this.mounted?.mount.dispose();
      this.mounted = null;
      const frame = Number(this.getAttribute("frame"));
      const mount = new lib.ShaderMount(this, fragment, uniforms, undefined, speed, Number.isFinite(frame) ? frame : 0, undefined, undefined, spec.mipmaps);
      this.mounted = { kind: spec.kind, mount };
    }
  }
  win.customElements.define(SHADER_TAG, PlovikShader);
  return control;
}
