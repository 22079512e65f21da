// Rules for what of an SVG file is kept: the elements dropped or unwrapped, the attributes that
// go, links and values that could reach outside the file or run a script, and property names.

export const DROPPED_ELEMENTS = new Set([
  "script", "foreignObject", "iframe", "object", "embed", "link", "meta", "base", "animate", "animateMotion", "animateTransform", "animateColor",
  "set", "discard", "handler", "listener", "audio", "video", "canvas", "metadata",
]);
export const TEXT_ELEMENTS = new Set(["text", "tspan", "textPath", "title", "desc"]);
export const DRAWN = new Set(["path", "circle", "ellipse", "rect", "line", "polygon", "polyline", "image", "text"]);

const EDITOR_PREFIXES = ["sodipodi:", "inkscape:", "sketch:", "serif:", "i:", "x:", "graph:", "figma:"];

// The `font` shorthand is a property but no presentation attribute: as an attribute it is ignored, so it stays in the style.
export const PRESENTATION = new Set([
  "alignment-baseline", "baseline-shift", "clip", "clip-path", "clip-rule", "color", "color-interpolation", "color-interpolation-filters", "color-profile",
  "color-rendering", "cursor", "direction", "display", "dominant-baseline", "fill", "fill-opacity", "fill-rule", "filter", "flood-color", "flood-opacity",
  "font-family", "font-size", "font-size-adjust", "font-stretch", "font-style", "font-variant", "font-weight", "glyph-orientation-horizontal",
  "glyph-orientation-vertical", "image-rendering", "kerning", "letter-spacing", "lighting-color", "marker", "marker-end", "marker-mid", "marker-start", "mask",
  "opacity", "overflow", "paint-order", "pointer-events", "shape-rendering", "stop-color", "stop-opacity", "stroke", "stroke-dasharray", "stroke-dashoffset",
  "stroke-linecap", "stroke-linejoin", "stroke-miterlimit", "stroke-opacity", "stroke-width", "text-anchor", "text-decoration", "text-rendering",
  "unicode-bidi", "vector-effect", "visibility", "word-spacing", "writing-mode",
]);

/** Attributes that go without a note: handlers, namespaces, versions and editors' own. */
export function droppedAttribute(name: string): boolean {
  const n = name.toLowerCase();
  return n.startsWith("on") || n === "xmlns" || n.startsWith("xmlns:") || n === "version" || n === "baseprofile" || n === "enable-background"
    || EDITOR_PREFIXES.some((p) => n.startsWith(p));
}

const IMAGE_DATA = /^data:image\/(png|jpeg|jpg|gif|webp|avif);base64,/i;

/** Blanks and control characters taken out and lower case, as a browser reads an address. */
const squeezed = (value: string) => value.replace(/[\u0000-\u0020\u007f-\u009f]/g, "").toLowerCase();

export function hasScriptAddress(value: string): boolean {
  return /(java|vb|live)script:/.test(squeezed(value));
}

/** A link kept: inside the file, an image data URL, or an http(s) address on an `image`. */
export function linkKept(value: string, tag: string): boolean {
  const v = value.trim();
  if (hasScriptAddress(v)) return false;
  if (/^#[^\s#]+$/.test(v)) return true;
  if (IMAGE_DATA.test(v)) return true;
  return tag === "image" && /^https?:\/\//i.test(v);
}

/** Every `url()` of the value, unquoted. */
export function urlsOf(value: string): string[] {
  return [...value.matchAll(/url\(\s*(['"]?)(.*?)\1\s*\)/gi)].map((m) => m[2]);
}

/** What makes a value go: a script address, `expression(`, `@import`, `behavior:` or a `url()` outside the file. */
export function unsafeValue(value: string): "script" | "outside" | null {
  const s = squeezed(value);
  if (hasScriptAddress(value) || s.includes("expression(") || s.includes("behavior:")) return "script";
  if (s.includes("@import")) return "outside";
  if (/url\(/i.test(value) && !urlsOf(value).every((u) => /^#[^\s#]+$/.test(u.trim()) || IMAGE_DATA.test(u.trim()))) return "outside";
  if (/url\(/i.test(value) && urlsOf(value).length === 0) return "outside";
  return null;
}

/** The design's name of an attribute: `class` → `className`, `xlink:href` → `href`, data and aria names kept, others camelCased. */
export function propertyName(name: string): string {
  if (name === "class") return "className";
  if (name === "xlink:href") return "href";
  if (name.startsWith("data-") || name.startsWith("aria-")) return name;
  const colon = name.indexOf(":");
  if (colon > 0) {
    const local = camelCase(name.slice(colon + 1));
    return name.slice(0, colon) + local.charAt(0).toUpperCase() + local.slice(1);
  }
  return camelCase(name);
}

export const camelCase = (name: string) => name.replace(/-([a-z0-9])/gi, (_, c: string) => c.toUpperCase());

/** A style property's name: camelCased unless it is a custom property. */
export const styleName = (prop: string) => (prop.startsWith("--") ? prop : camelCase(prop.replace(/^-ms-/, "ms-")));
