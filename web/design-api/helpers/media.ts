// SearchPhotos, GenerateImage and TraceImage: photos from the public photo service, and the
// helpers whose work this build does not have yet, which check their arguments first and then say so.

import { HelperError } from "../execute/errors";
import { resolveLayer, describeNode, type RunState } from "../execute/state";
import { downloadJson } from "./outside";
import { photoServiceAddress } from "./services";
import { optionsOf } from "./shared";
import { traceSettings, TURN_POLICIES } from "./trace";

const PHOTO_TIMEOUT_MS = 15_000;
const ORIENTATIONS: Record<string, string> = { landscape: "wide", portrait: "tall", square: "square" };

export interface Photo {
  url: string;
  license: string;
  credit: string;
  title: string;
  width?: number;
  height?: number;
  thumbnail?: string;
  page?: string;
  source?: string;
}

export async function searchPhotos(state: RunState, query: unknown, options: unknown = undefined): Promise<Photo[]> {
  const opts = optionsOf("SearchPhotos", options);
  if (typeof query !== "string" || !query.trim()) throw new HelperError('SearchPhotos takes words that describe the photo, such as SearchPhotos("mountain lake at dawn")');
  const count = opts.count ?? 6;
  if (typeof count !== "number" || !Number.isInteger(count) || count < 1 || count > 20) throw new HelperError("SearchPhotos: count is a whole number from 1 to 20, such as {count: 6}");
  const orientation = opts.orientation;
  if (orientation !== undefined && (typeof orientation !== "string" || !(orientation in ORIENTATIONS))) throw new HelperError('SearchPhotos: orientation is "landscape", "portrait" or "square"');
  const params = new URLSearchParams({ q: query.trim(), license_type: "commercial", page_size: String(count), mature: "false" });
  if (typeof orientation === "string") params.set("aspect_ratio", ORIENTATIONS[orientation]);
  const answer = await downloadJson(state, "SearchPhotos", `${photoServiceAddress.replace(/\/$/, "")}/images/?${params}`, PHOTO_TIMEOUT_MS);
  const results = answer && typeof answer === "object" && Array.isArray((answer as { results?: unknown }).results) ? ((answer as { results: unknown[] }).results as Array<Record<string, unknown>>) : null;
  if (!results) throw new HelperError("SearchPhotos: the photo service answered something that is not a list of photos");
  const text = (v: unknown) => (typeof v === "string" ? v : undefined);
  const photos: Photo[] = [];
  for (const r of results) {
    const url = text(r.url);
    if (!url || !/^https?:/i.test(url)) continue;
    const license = `${(text(r.license) ?? "").toUpperCase()}${text(r.license_version) ? ` ${text(r.license_version)}` : ""}`.trim();
    const title = text(r.title) ?? "Untitled";
    const creator = text(r.creator);
    const photo: Photo = { url, license, credit: `${title}${creator ? ` by ${creator}` : ""}${license ? `, ${license}` : ""}`, title };
    if (typeof r.width === "number") photo.width = r.width;
    if (typeof r.height === "number") photo.height = r.height;
    if (text(r.thumbnail)) photo.thumbnail = text(r.thumbnail);
    if (text(r.foreign_landing_url)) photo.page = text(r.foreign_landing_url);
    if (text(r.source)) photo.source = text(r.source);
    photos.push(photo);
    if (photos.length >= count) break;
  }
  return photos;
}

/** What generation and tracing say in this build: the companion's image tools are not here. */
export const needsCodex = (helper: string) => `${helper} needs Codex on a Mac. Open the Plovik app on a Mac with Codex, or pair a Mac in Settings > Remote and keep it awake.`;

export function generateImage(prompt: unknown, options: unknown = undefined): Promise<never> {
  const opts = optionsOf("GenerateImage", options);
  if (typeof prompt !== "string" || !prompt.trim()) throw new HelperError('GenerateImage takes a prompt, such as GenerateImage("a calm mountain lake at dawn", {kind: "photo"})');
  if (opts.kind !== undefined && opts.kind !== "photo" && opts.kind !== "logo") throw new HelperError('GenerateImage: kind is "photo" or "logo"');
  for (const key of ["width", "height"] as const) {
    const v = opts[key];
    if (v !== undefined && (typeof v !== "number" || !Number.isFinite(v) || v <= 0)) throw new HelperError(`GenerateImage: ${key} is a number of pixels above 0, such as {${key}: 1024}`);
  }
  return Promise.reject(new HelperError(needsCodex("GenerateImage")));
}

export function traceImage(state: RunState, image: unknown, options: unknown = undefined): Promise<never> {
  const opts = optionsOf("TraceImage", options);
  try {
    traceSettings({ threshold: opts.threshold, detail: opts.detail, smoothness: opts.smoothness, colour: opts.colour, invert: opts.invert });
  } catch (error) {
    throw new HelperError(`TraceImage: ${(error as Error).message}`);
  }
  for (const key of ["replace", "longcurve"] as const) {
    if (opts[key] !== undefined && typeof opts[key] !== "boolean") throw new HelperError(`TraceImage: ${key} is true or false`);
  }
  if (opts.turnpolicy !== undefined && !(TURN_POLICIES as readonly unknown[]).includes(opts.turnpolicy)) throw new HelperError(`TraceImage: turnpolicy is one of ${TURN_POLICIES.join(", ")}`);
  for (const key of ["opttolerance", "upscale"] as const) {
    const v = opts[key];
    if (v !== undefined && (typeof v !== "number" || !Number.isFinite(v) || v <= 0)) throw new HelperError(`TraceImage: ${key} is a number above 0`);
  }
  for (const key of ["name", "className"] as const) {
    if (opts[key] !== undefined && typeof opts[key] !== "string") throw new HelperError(`TraceImage: ${key} is text`);
  }
  const address = typeof image === "string" && /^(?:https?:|data:)/i.test(image.trim());
  if (address) {
    if (!/^(?:https?:\/\/|data:image\/(?:png|jpeg|webp|gif)[;,])/i.test(image.trim())) throw new HelperError("TraceImage takes an image layer, or an http(s) or data URL of a PNG, JPEG, WebP or GIF image");
    if (opts.parent === undefined) throw new HelperError('TraceImage: an image address needs a parent for the traced layer, such as TraceImage(url, {parent: "hero"})');
    resolveLayer(state, "TraceImage", opts.parent);
  } else {
    const layer = resolveLayer(state, "TraceImage", image);
    if (layer.kind !== "element" || layer.tag !== "img") throw new HelperError(`TraceImage: ${describeNode(state.doc, layer)} is not an image. Pass an <img> layer, or an image address with {parent}.`);
    const root = state.doc.components.get(layer.component)?.rootId === layer.id;
    if (root && opts.replace !== true) throw new HelperError("TraceImage: the image is the root of its screen, so the traced layer can only replace it: pass {replace: true}");
  }
  return Promise.reject(new HelperError(needsCodex("TraceImage")));
}
