// What a design page needs to know about its runtime: the version, the pinned libraries and
// where they load from, and how a canvas item's element is placed.
import type { Item } from "../../document/model";

export const RUNTIME_VERSION = "1.0.0";

export const PINS = {
  react: "19.3.0",
  sucrase: "3.35.1",
  tailwindBrowser: "4.3.3",
  paperShaders: "0.0.80",
} as const;

const MODULE_CDN = "https://esm.sh";
const PACKAGE_CDN = "https://cdn.jsdelivr.net";

export const CDN = {
  react: `${MODULE_CDN}/react@${PINS.react}`,
  reactDomClient: `${MODULE_CDN}/react-dom@${PINS.react}/client?deps=react@${PINS.react}`,
  sucrase: `${MODULE_CDN}/sucrase@${PINS.sucrase}?bundle`,
  tailwindBrowser: `${PACKAGE_CDN}/npm/@tailwindcss/browser@${PINS.tailwindBrowser}/dist/index.global.js`,
  paperShaders: `${MODULE_CDN}/@paper-design/shaders@${PINS.paperShaders}`,
} as const;

export { SHADER_TAG } from "./shader-tag";

/** The web app whose open route a design page served over the web links to (a build setting). */
export const WEB_APP_ORIGIN: string = new URL((import.meta.env?.VITE_PLOVIK_WEB_APP_URL as string | undefined) ?? "https://app.plovik.com").origin;

type FramePlace = Pick<Item, "component" | "x" | "y" | "width" | "height" | "modes">;

function styleEntries(item: FramePlace): [string, string][] {
  const out: [string, string][] = [
    ["position", "absolute"],
    ["left", `${item.x}px`],
    ["top", `${item.y}px`],
  ];
  if (item.width !== undefined) out.push(["width", `${item.width}px`], ["container-type", "inline-size"]);
  else out.push(["width", "max-content"]);
  if (item.height !== undefined) out.push(["height", `${item.height}px`]);
  return out;
}

/** The attributes of a canvas item's element, its style as one attribute. */
export function frameAttributes(item: FramePlace): Record<string, string> {
  const attrs: Record<string, string> = { "data-plovik-frame": item.component };
  for (const [mode, value] of Object.entries(item.modes ?? {})) attrs[`data-${mode}`] = value;
  attrs.style = styleEntries(item).map(([k, v]) => `${k}: ${v}`).join("; ");
  return attrs;
}

/** The same as element properties, with camel-cased style keys. */
export function frameProps(item: FramePlace): Record<string, unknown> {
  const props: Record<string, unknown> = { "data-plovik-frame": item.component };
  for (const [mode, value] of Object.entries(item.modes ?? {})) props[`data-${mode}`] = value;
  props.style = Object.fromEntries(styleEntries(item).map(([k, v]) => [k.replace(/-([a-z])/g, (_, c: string) => c.toUpperCase()), v]));
  return props;
}
