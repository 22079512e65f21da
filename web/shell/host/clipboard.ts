import { hostPresent } from "../env";
import { HOST_COMMANDS } from "../host-commands";
import { invoke } from "./core";

/** `label` names the copy for the caller's logs; only the text reaches the clipboard. */
export function writeText(text: string, label?: string): Promise<void> {
  return invoke("plugin:clipboard-manager|write_text", { label: label ?? null, text });
}

/** Puts HTML on the clipboard, with `altText` for applications that paste plain text. */
export function writeHtml(html: string, altText?: string): Promise<void> {
  return invoke("plugin:clipboard-manager|write_html", { html, altText: altText ?? null });
}

export function readText(): Promise<string> {
  return invoke<string>("plugin:clipboard-manager|read_text");
}

/** What one reading of the system clipboard gives the page: its HTML, text, image and image files. */
export interface ClipboardReading {
  html: string | null;
  text: string | null;
  /** The clipboard's picture as a base64 PNG; the host only looks for it when no file was copied. */
  imagePng: string | null;
  imageFiles: File[];
}

export const PASTED_IMAGE_NAME = "Pasted image.png";

const NOTHING: ClipboardReading = { html: null, text: null, imagePng: null, imageFiles: [] };

const textOrNull = (value: unknown): string | null => (typeof value === "string" && value !== "" ? value : null);

function base64Bytes(data: string): Uint8Array {
  const binary = atob(data);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

function fileOf(entry: unknown): File | null {
  if (typeof entry !== "object" || entry === null) return null;
  const { name, mimeType, data } = entry as Record<string, unknown>;
  if (typeof name !== "string" || typeof mimeType !== "string" || typeof data !== "string") return null;
  try {
    return new File([base64Bytes(data) as BlobPart], name, { type: mimeType });
  } catch {
    // Data that is not base64 is a file the page cannot read: left out like any other unreadable one.
    return null;
  }
}

/** Reads the system clipboard through the host; outside the host there is nothing to read. */
export async function readClipboard(present: boolean = hostPresent): Promise<ClipboardReading> {
  if (!present) return NOTHING;
  const answer = await invoke<unknown>(HOST_COMMANDS.readClipboard);
  if (typeof answer !== "object" || answer === null) return NOTHING;
  const record = answer as Record<string, unknown>;
  const files = Array.isArray(record.files) ? record.files.map(fileOf).filter((f): f is File => f !== null) : [];
  return { html: textOrNull(record.html), text: textOrNull(record.text), imagePng: textOrNull(record.imagePng), imageFiles: files };
}

/** The images of a reading: its image files, else its picture as one PNG file. */
export function imagesOf(reading: ClipboardReading): File[] {
  if (reading.imageFiles.length > 0) return reading.imageFiles;
  if (!reading.imagePng) return [];
  const file = fileOf({ name: PASTED_IMAGE_NAME, mimeType: "image/png", data: reading.imagePng });
  return file ? [file] : [];
}
