import { HostCommandError, invokeHost } from "../shell/bridge";
import { HOST_COMMANDS } from "../shell/host-commands";

/** One rendered frame as the host sends it back. */
export interface RenderedFrame {
  route: string;
  mimeType: string;
  bytes: Uint8Array;
}

export type RenderFormat = "png" | "jpg" | "webp" | "pdf";

export const RENDER_CUT_SHORT = "The rendered frames were cut short.";
export const RENDER_UNKNOWN = "The desktop app sent an unknown render.";

/** A reply of `render_frames` that is not a whole "PLR1" container. */
export class RenderContainerError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "RenderContainerError";
  }
}

const utf8 = new TextDecoder("utf-8");

/** Reads the "PLR1" container: the magic, a count, then route, MIME type and data per frame. */
export function decodeRenderContainer(buffer: ArrayBuffer): RenderedFrame[] {
  const view = new DataView(buffer);
  let at = 0;
  const take = (length: number): Uint8Array => {
    if (length > buffer.byteLength - at) throw new RenderContainerError(RENDER_CUT_SHORT);
    const bytes = new Uint8Array(buffer, at, length);
    at += length;
    return bytes;
  };
  const length = (): number => {
    if (buffer.byteLength - at < 4) throw new RenderContainerError(RENDER_CUT_SHORT);
    const value = view.getUint32(at, true);
    at += 4;
    return value;
  };
  if (utf8.decode(take(4)) !== "PLR1") throw new RenderContainerError(RENDER_UNKNOWN);
  const count = length();
  const frames: RenderedFrame[] = [];
  for (let i = 0; i < count; i++) {
    const route = utf8.decode(take(length()));
    const mimeType = utf8.decode(take(length()));
    // A copy, so the frame does not keep the whole reply alive.
    const bytes = take(length()).slice();
    frames.push({ route, mimeType, bytes });
  }
  return frames;
}

/** Renders frames of a single-file design page in the desktop app. */
export async function renderWithWebKit(html: string, routes: string[], format: RenderFormat, scale: number): Promise<RenderedFrame[]> {
  let reply: ArrayBuffer;
  try {
    reply = await invokeHost<ArrayBuffer>(HOST_COMMANDS.renderFrames, { request: { html, frames: routes, scale, format } });
  } catch (failure) {
    throw failure instanceof HostCommandError ? failure : new HostCommandError(HOST_COMMANDS.renderFrames, failure);
  }
  return decodeRenderContainer(reply);
}
