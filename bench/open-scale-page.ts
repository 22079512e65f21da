// What bench/open-scale runs in headless Chromium: a design page read and shown on the canvas
// surface, as a design tab does, up to its first painted frame.
import { readDesignText } from "../web/document/io/read";
import { createStore } from "../web/document/store";
import { createCanvasSurface } from "../web/session/canvas/surface";
import { createUiStore } from "../web/session/canvas/ui-store";

async function open(text: string, host: HTMLElement, layers: number): Promise<void> {
  const read = readDesignText(text);
  if (!read.ok) throw new Error(read.message);
  if (read.doc.nodes.size < layers) throw new Error(`The design has ${read.doc.nodes.size} layers, not ${layers}`);
  const surface = createCanvasSurface({ store: createStore(read.doc) }, createUiStore());
  surface.mount(host);
  await surface.ready();
  // A message posted during a frame arrives after that frame's paint.
  await new Promise<void>((done) =>
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => done();
      channel.port2.postMessage(0);
    }),
  );
}

(window as unknown as Record<string, unknown>).plovikOpen = { open };
