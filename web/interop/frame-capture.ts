// A design frame captured for the design-file writers: mounted alone in the page, read into the
// capture tree by the capture engine, and its images fetched one after another under fixed limits.

import type { DesignDocument } from "../document/model";
import { capturePage } from "../import/capture/capture";
import type { Capture, CaptureNode, Background } from "../import/capture/types";
import { stageFrame, type StageableFrame } from "../render/browser/frame";
import type { CaptureResource } from "./capture-scene";

export const CAPTURE_EXPORT_FORMATS = ["fig", "pen", "svg"] as const;
export type CaptureExportFormat = (typeof CAPTURE_EXPORT_FORMATS)[number];
export const CAPTURE_EXPORT_MIME: Record<CaptureExportFormat, string> = { fig: "application/octet-stream", pen: "application/json", svg: "image/svg+xml" };

export const CAPTURE_ROOT_ATTRIBUTE = "data-plovik-capture-root";
export const CAPTURE_ROOT_SELECTOR = `[${CAPTURE_ROOT_ATTRIBUTE}]`;

/** At most this many images of one capture are fetched. */
export const MAX_CAPTURE_IMAGES = 400;
/** An image larger than this is left out. */
export const MAX_CAPTURE_IMAGE_BYTES = 12 * 1024 * 1024;
/** Once the kept images pass this, no more are fetched. */
export const MAX_CAPTURE_TOTAL_BYTES = 80 * 1024 * 1024;

export const CAPTURE_TEXTS = { notInWindow: "The screen to capture is not in a window." } as const;

/** One frame as the writers get it: where it sits on its page, its capture tree and its images by address. */
export interface ScreenCapture {
  page: string;
  name: string;
  route: string;
  x: number;
  y: number;
  capture: Capture;
  images: Map<string, CaptureResource>;
}

/** A frame of the design as `captureFrame` takes it. */
export interface CapturableFrame extends StageableFrame {
  page: string;
  route: string;
}

/** The capture tree of an element, read from its own window through a mark put on it for the time. */
export function captureElement(element: Element): Capture {
  const win = element.ownerDocument?.defaultView;
  if (!win || !element.isConnected) throw new Error(CAPTURE_TEXTS.notInWindow);
  element.setAttribute(CAPTURE_ROOT_ATTRIBUTE, "");
  try {
    return capturePage({ selector: CAPTURE_ROOT_SELECTOR }, win);
  } finally {
    element.removeAttribute(CAPTURE_ROOT_ATTRIBUTE);
  }
}

/** The bytes and content type of an image address; null when it cannot be fetched or does not answer OK. */
export async function fetchImage(address: string): Promise<CaptureResource | null> {
  try {
    const response = await fetch(address);
    if (!response.ok) return null;
    const bytes = new Uint8Array(await response.arrayBuffer());
    const mimeType = (response.headers.get("content-type") ?? "").split(";")[0].trim();
    return { bytes, mimeType };
  } catch {
    return null;
  }
}

function imageAddresses(root: CaptureNode): string[] {
  const found = new Set<string>();
  const addBackgrounds = (backgrounds: readonly Background[] | undefined) => {
    for (const bg of backgrounds ?? []) if (bg.kind === "image") found.add(bg.url);
  };
  const visit = (node: CaptureNode) => {
    if (node.image) found.add(node.image.url);
    addBackgrounds(node.style.backgrounds);
    for (const box of node.text?.inlineBoxes ?? []) addBackgrounds(box.style.backgrounds);
    node.children.forEach(visit);
  };
  visit(root);
  return [...found].filter((address) => address !== "" && !address.startsWith("data:"));
}

/** The capture's images by address, fetched one at a time; any that fail or are too large are left out. */
export async function captureImages(capture: Capture, fetcher: (address: string) => Promise<CaptureResource | null> = fetchImage): Promise<Map<string, CaptureResource>> {
  const images = new Map<string, CaptureResource>();
  let kept = 0;
  for (const address of imageAddresses(capture.root).slice(0, MAX_CAPTURE_IMAGES)) {
    if (kept > MAX_CAPTURE_TOTAL_BYTES) break;
    let image: CaptureResource | null;
    try {
      image = await fetcher(address);
    } catch {
      image = null;
    }
    if (!image || image.bytes.length > MAX_CAPTURE_IMAGE_BYTES) continue;
    images.set(address, image);
    kept += image.bytes.length;
  }
  return images;
}

/** Mounts the frame alone, captures it with its images, and takes the mount down whatever happens. */
export async function captureFrame(doc: DesignDocument, frame: CapturableFrame, fetcher?: (address: string) => Promise<CaptureResource | null>): Promise<ScreenCapture> {
  const staged = await stageFrame(doc, frame);
  try {
    const capture = captureElement(staged.frame);
    const images = await captureImages(capture, fetcher);
    return { page: frame.page, name: frame.name, route: frame.route, x: frame.item.x, y: frame.item.y, capture, images };
  } finally {
    staged.dispose();
  }
}
