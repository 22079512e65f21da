// What an export can make: its formats, scales, paper sizes, layer formats and page variants, and
// the names of the files it writes.

import type { Item } from "../../document/model";
import type { WriteMode } from "../../document/page";
import { frameFileName as routeFileName } from "../share";
import { PAPER_SIZES, type PaperSize } from "../../document/paper";

export type ImageFormat = "png" | "jpg" | "webp" | "pdf";
export type SettingFormat = ImageFormat | "svg";
export type Scale = 1 | 2 | 3;
export type LayerFormat = "fig" | "pen" | "svg";
export type HtmlVariant = "default" | "single-file" | "inline-assets" | "sibling-assets";
export type PageChoice = "screen" | "A4" | "A5" | "Letter";

export const FORMATS: readonly { value: ImageFormat; label: string; mimeType: string }[] = [
  { value: "png", label: "PNG", mimeType: "image/png" },
  { value: "jpg", label: "JPG", mimeType: "image/jpeg" },
  { value: "webp", label: "WebP", mimeType: "image/webp" },
  { value: "pdf", label: "PDF", mimeType: "application/pdf" },
];

export const SETTING_FORMATS: readonly { value: SettingFormat; label: string }[] = [...FORMATS, { value: "svg", label: "SVG" }];

export const SCALES: readonly { value: Scale; label: string }[] = [
  { value: 1, label: "1x" },
  { value: 2, label: "2x" },
  { value: 3, label: "3x" },
];

export const PAGE_CHOICES: readonly { value: PageChoice; label: string }[] = [
  { value: "screen", label: "Screen size" },
  { value: "A4", label: "A4" },
  { value: "A5", label: "A5" },
  { value: "Letter", label: "US Letter" },
];

export const LAYER_FORMATS: readonly { value: LayerFormat; label: string; description: string }[] = [
  { value: "fig", label: "Figma (.fig)", description: "One file with every chosen frame." },
  { value: "pen", label: "Pencil (.pen)", description: "One file with every chosen frame." },
  { value: "svg", label: "SVG", description: "One SVG file for each chosen frame." },
];

export const HTML_VARIANTS: readonly { value: HtmlVariant; label: string; description: string; mode: WriteMode }[] = [
  { value: "default", label: "Default", description: "Loads React and Tailwind from a CDN.", mode: "cdn" },
  { value: "single-file", label: "Single file", description: "Runtime and assets inside the file. Opens offline.", mode: "single-file" },
  { value: "inline-assets", label: "Inline assets", description: "Images and fonts inside the file.", mode: "inline-assets" },
  { value: "sibling-assets", label: "Sibling folder", description: "Images and fonts in a folder next to the file.", mode: "sibling-assets" },
];

export interface ExportSetting {
  format: SettingFormat;
  scale: Scale;
  suffix?: string;
}

export const DEFAULT_SETTING: ExportSetting = { format: "png", scale: 2 };

export { PAPER_SIZES, type PaperSize } from "../../document/paper";

const squeezed = (text: string) => text.replace(/\s+/g, "").toLowerCase();

/** The paper of a name or label, ignoring case and white space. */
export function paperSize(text: string): PaperSize | undefined {
  const wanted = squeezed(text);
  return PAPER_SIZES.find((p) => squeezed(p.name) === wanted || squeezed(p.label) === wanted);
}

export function mimeTypeOf(format: ImageFormat): string {
  return FORMATS.find((f) => f.value === format)!.mimeType;
}

export const formatLabel = (format: SettingFormat) => SETTING_FORMATS.find((f) => f.value === format)?.label ?? format.toUpperCase();

/** "@2x" for a scale other than 1; SVG ignores the scale and has none. */
export function defaultSuffix(setting: Pick<ExportSetting, "format" | "scale">): string {
  return setting.format !== "svg" && setting.scale !== 1 ? `@${setting.scale}x` : "";
}

export const suffixOf = (setting: ExportSetting) => setting.suffix ?? defaultSuffix(setting);

/** Two settings that would write the same file names. */
export function settingsClash(settings: readonly ExportSetting[]): boolean {
  const seen = new Set<string>();
  for (const s of settings) {
    const key = `${s.format}\u0000${suffixOf(s)}`;
    if (seen.has(key)) return true;
    seen.add(key);
  }
  return false;
}

/** The setting "Add export setting" appends: the last one's format at the next scale (after 3 comes 1). */
export function nextSetting(settings: readonly ExportSetting[]): ExportSetting {
  const last = settings[settings.length - 1] ?? DEFAULT_SETTING;
  return { format: last.format, scale: ((last.scale % 3) + 1) as Scale };
}

/** One frame of a design: its canvas item, its page's name, its component's name and its route. */
export interface ExportFrame {
  item: Item;
  page: string;
  name: string;
  route: string;
}

/** "Home-Hero-2@2x.png": page and component names cleaned, repeats numbered, "frame" when both are empty. */
export function frameFileName(frame: Pick<ExportFrame, "route" | "page">, scale: number, extension: string): string {
  const parts = frame.route.split("/");
  // A page without a name of its own goes by the name the frame list gives it.
  if (parts.length > 1 && /^(~\d+)?$/.test(parts[1])) parts[1] = encodeURIComponent(frame.page) + parts[1];
  return routeFileName(parts.join("/"), scale, extension);
}

/** The file name of a frame in a setting: the setting's suffix before the extension. */
export function exportFileName(frame: Pick<ExportFrame, "route" | "page">, setting: ExportSetting): string {
  const plain = frameFileName(frame, 1, setting.format);
  const dot = plain.lastIndexOf(".");
  return `${plain.slice(0, dot)}${suffixOf(setting)}${plain.slice(dot)}`;
}

/** The formats of the settings, upper-cased, without repeats, joined by ", ". */
export function formatsTitle(formats: readonly string[]): string {
  return [...new Set(formats.map((f) => f.toUpperCase()))].join(", ");
}

/** "Export Hero as PNG" for one frame, "Export 3 frames as PNG, PDF" for several. */
export function jobTitle(frames: readonly Pick<ExportFrame, "name">[], formats: readonly string[]): string {
  const what = frames.length === 1 ? frames[0].name : `${frames.length} frames`;
  return `Export ${what} as ${formatsTitle(formats)}`;
}
