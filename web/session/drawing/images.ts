// Images on the canvas: the image tool's source (an address or a file), and image files
// checked, shown at once from a local copy, uploaded in the background and inserted at
// their fitted size.

import { createStore } from "zustand/vanilla";
import { toasts } from "../../shell/kit/toasts";
import { assetAddress, displayedImageSize, imageType, MAX_IMAGE_BYTES } from "../canvas/assets";
import type { Point } from "../canvas/viewport";
import type { TabContext } from "../design/context";
import { canEdit } from "../editing/apply";
import { containerAt, insert, type Inserted } from "./insert";
import { LAYER_NAMES, buildTemplate } from "./templates";

export const IMAGE_ADDRESS_ERROR = "Use an https address for the image";
export const IMAGE_TYPE_ERROR = "Use a PNG, JPEG, WebP, GIF, AVIF or SVG image";
export const IMAGE_SIZE_ERROR = "Use an image smaller than 32 MB";
export const UPLOAD_ERROR = "Could not upload the image to Plovik. A save keeps it inside the design file.";
/** Each further image of one drop or paste sits this much further right and down, in host pixels. */
export const IMAGE_STEP = 16;

export type ImageSourceAnswer = { kind: "address"; src: string } | { kind: "file" } | null;

/** The open question of the "Add an image" dialog: who gets the answer. */
export const imageSourceQuestion = createStore<{ answer: ((answer: ImageSourceAnswer) => void) | null }>(() => ({ answer: null }));

/** Puts the question to the dialog; a new question cancels the open one. The answer comes within the dialog's own event. */
function ask(onAnswer: (answer: ImageSourceAnswer) => void): void {
  imageSourceQuestion.getState().answer?.(null);
  const answer = (value: ImageSourceAnswer) => {
    if (imageSourceQuestion.getState().answer === answer) imageSourceQuestion.setState({ answer: null });
    onAnswer(value);
  };
  imageSourceQuestion.setState({ answer });
}

export const askImageSource = (): Promise<ImageSourceAnswer> => new Promise((resolve) => ask(resolve));

/** Whether the image tool takes an address: https or an inline image, in any case. */
export const acceptedImageAddress = (src: string) => /^(https:|data:image\/)/i.test(src);

/** Why an image file is refused, or null when it is taken. */
export function imageFileProblem(file: { type: string; name: string; size: number }): string | null {
  if (!imageType(file)) return IMAGE_TYPE_ERROR;
  if (file.size > MAX_IMAGE_BYTES) return IMAGE_SIZE_ERROR;
  return null;
}

/** The natural size of an image at a local address; 0 by 0 when it does not load. */
function naturalSize(url: string, win: Window): Promise<{ width: number; height: number }> {
  return new Promise((resolve) => {
    const img = win.document.createElement("img");
    img.onload = () => resolve({ width: img.naturalWidth, height: img.naturalHeight });
    img.onerror = () => resolve({ width: 0, height: 0 });
    img.src = url;
  });
}

export interface PreparedImage {
  src: string;
  width: number;
  height: number;
}

/**
 * Takes an image file as an asset: refused with its notice when it is not one the canvas shows; otherwise shown
 * from a local copy at once and handed to the session's upload, and fitted to at most 800 on its longer side.
 */
export async function prepareImageFile(ctx: TabContext, file: File, win: Window = window): Promise<PreparedImage | null> {
  const problem = imageFileProblem(file);
  const type = imageType(file);
  if (problem || !type) {
    toasts.error(problem ?? IMAGE_TYPE_ERROR);
    return null;
  }
  const bytes = new Uint8Array(await file.arrayBuffer());
  const src = await assetAddress(bytes, type);
  // Typed by what was found, so a file whose type came from its name (an SVG above all) still shows.
  const blob = new Blob([bytes], { type });
  ctx.surface.assets.add(src, blob);
  const local = URL.createObjectURL(blob);
  const natural = await naturalSize(local, win).finally(() => URL.revokeObjectURL(local));
  void ctx.session.assets.add(src, bytes, type).then((ok) => {
    if (ok) void ctx.surface.assets.uploaded(src);
    else toasts.error(UPLOAD_ERROR);
  });
  return { src, ...displayedImageSize(natural) };
}

/** Where images go without a point: the centre of the first selected layer, else of the canvas. */
function defaultPoint(ctx: TabContext): Point {
  const first = ctx.ui.getState().selection[0];
  const box = first !== undefined ? ctx.surface.hostBoxOf(first) : null;
  const area = box ?? ctx.surface.visibleArea();
  return { x: area.x + area.width / 2, y: area.y + area.height / 2 };
}

/** Inserts each accepted file as an "Image" centred on the point, 16 host pixels further per image. */
export async function addImageFiles(ctx: TabContext, files: readonly File[], point: Point | null = null): Promise<Inserted[]> {
  if (!canEdit(ctx)) return [];
  const at = point ?? defaultPoint(ctx);
  const container = containerAt(ctx, at);
  const made: Inserted[] = [];
  let step = 0;
  for (const file of files) {
    const image = await prepareImageFile(ctx, file);
    if (!image) continue;
    const { scale } = ctx.ui.getState().viewport;
    const offset = step * IMAGE_STEP;
    const width = image.width * scale;
    const height = image.height * scale;
    const inserted = insert(ctx, {
      name: LAYER_NAMES.image,
      box: { x: at.x + offset - width / 2, y: at.y + offset - height / 2, width, height },
      size: { width: image.width, height: image.height },
      container,
      build: (props, place, engine) => buildTemplate("image", place, (classes) => engine.write(classes, props), { src: image.src }),
    });
    if (!inserted) continue;
    made.push(inserted);
    step++;
  }
  return made;
}

/** Opens the file picker for one image; null when nothing was chosen. */
export function pickImageFile(win: Window = window): Promise<File | null> {
  return new Promise((resolve) => {
    const input = win.document.createElement("input");
    input.type = "file";
    input.accept = "image/*";
    input.addEventListener("change", () => resolve(input.files?.[0] ?? null), { once: true });
    input.addEventListener("cancel", () => resolve(null), { once: true });
    input.click();
  });
}

/** The image tool's source: asked in the dialog, then an address checked or a file taken in; the tool follows. */
export function chooseImageSource(ctx: TabContext, pick: () => Promise<File | null> = () => pickImageFile()): Promise<void> {
  return new Promise((done) => ask((answer) => void takeImageSource(ctx, answer, pick).finally(done)));
}

async function takeImageSource(ctx: TabContext, answer: ImageSourceAnswer, pick: () => Promise<File | null>): Promise<void> {
  if (!answer) return;
  let src: string;
  if (answer.kind === "address") {
    if (!acceptedImageAddress(answer.src)) {
      toasts.error(IMAGE_ADDRESS_ERROR);
      return;
    }
    src = answer.src;
  } else {
    // Opened before anything is awaited: a file picker needs the click that asked for it.
    const file = await pick();
    const image = file ? await prepareImageFile(ctx, file) : null;
    if (!image) return;
    src = image.src;
  }
  if (ctx.ui.getState().readOnly) return;
  ctx.ui.setState({ tool: "image", imageSrc: src, hover: null });
}
