// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { emptyStyle, type Capture, type CaptureNode } from "../import/capture/types";
import { captureElement, captureImages, fetchImage, MAX_CAPTURE_IMAGE_BYTES, MAX_CAPTURE_TOTAL_BYTES } from "./frame-capture";

const MiB = 1024 * 1024;

function box(children: CaptureNode[] = [], extra: Partial<CaptureNode> = {}): CaptureNode {
  return { kind: "box", tag: "div", name: "box", rect: { x: 0, y: 0, width: 10, height: 10 }, style: emptyStyle(), children, ...extra };
}
const image = (url: string) => box([], { kind: "image", image: { url, objectFit: "fill", naturalWidth: 1, naturalHeight: 1 } });
const background = (url: string) => box([], { style: { ...emptyStyle(), backgrounds: [{ kind: "image", url, size: "auto", position: "0% 0%", repeat: "repeat" }] } });
const inlineBackground = (url: string) =>
  box([], {
    kind: "text",
    text: {
      runs: [], align: "left", whiteSpace: "normal", lineHeight: 10, lineCount: 1, rect: { x: 0, y: 0, width: 1, height: 1 }, ellipsis: false, direction: "ltr",
      inlineBoxes: [{ rect: { x: 0, y: 0, width: 1, height: 1 }, name: "mark", style: { ...emptyStyle(), backgrounds: [{ kind: "image", url, size: "auto", position: "0% 0%", repeat: "no-repeat" }] } }],
    },
  });

function captureOf(children: CaptureNode[]): Capture {
  return { url: "", title: "", width: 10, height: 10, backgroundColor: "white", root: box(children), fontFaces: [], loadedFonts: [], nodeCount: children.length };
}

/** A fetcher answering `size(address)` bytes (null: failure), recording what it was asked. */
function fetcher(size: (address: string) => number | null | "throw") {
  const asked: string[] = [];
  const fetch = async (address: string) => {
    asked.push(address);
    const n = size(address);
    if (n === "throw") throw new Error("offline");
    return n === null ? null : { bytes: new Uint8Array(n), mimeType: "image/png" };
  };
  return { asked, fetch };
}

describe("the images of a capture", () => {
  it.each<[string, CaptureNode[], (a: string) => number | null | "throw", number, string[]]>([
    ["element images, backgrounds and inline boxes, each address once, data URLs skipped",
      [image("a.png"), background("b.png"), inlineBackground("c.png"), image("a.png"), image("data:image/png;base64,AA==")], () => 4, 3, ["a.png", "b.png", "c.png"]],
    ["images that fail or throw are left out", [image("a.png"), image("b.png"), image("c.png")], (a) => (a === "a.png" ? null : a === "b.png" ? "throw" : 1), 3, ["c.png"]],
    ["an image over 12 MiB is skipped, one of exactly 12 MiB kept",
      [image("big.png"), image("edge.png")], (a) => (a === "big.png" ? MAX_CAPTURE_IMAGE_BYTES + 1 : MAX_CAPTURE_IMAGE_BYTES), 2, ["edge.png"]],
    ["fetching stops once more than 80 MiB are kept",
      Array.from({ length: 9 }, (_, i) => image(`${i}.png`)), () => 10 * MiB + 1, 8, Array.from({ length: 8 }, (_, i) => `${i}.png`)],
    ["exactly 80 MiB kept does not stop fetching",
      [...Array.from({ length: 8 }, (_, i) => image(`${i}.png`)), image("last.png")], () => 10 * MiB, 9, [...Array.from({ length: 8 }, (_, i) => `${i}.png`), "last.png"]],
  ])("%s", async (_, nodes, size, fetches, kept) => {
    const f = fetcher(size);
    const images = await captureImages(captureOf(nodes), f.fetch);
    expect(f.asked.length).toBe(fetches);
    expect([...images.keys()]).toEqual(kept);
    if (kept.length === 9) expect([...images.values()].reduce((n, i) => n + i.bytes.length, 0)).toBe(MAX_CAPTURE_TOTAL_BYTES + 10 * MiB);
  });

  it("fetches at most the first 400 addresses, one after another", async () => {
    let running = 0;
    let most = 0;
    const asked: string[] = [];
    const slow = async (address: string) => {
      asked.push(address);
      most = Math.max(most, ++running);
      await new Promise((r) => setTimeout(r, 0));
      running--;
      return { bytes: new Uint8Array(1), mimeType: "image/png" };
    };
    const images = await captureImages(captureOf(Array.from({ length: 450 }, (_, i) => image(`${i}.png`))), slow);
    expect([asked.length, asked[399], images.size, most]).toEqual([400, "399.png", 400, 1]);
  });
});

describe("fetching an image", () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each<[string, () => Promise<Response>, { mimeType: string; size: number } | null]>([
    ["an OK answer with its type before any parameter", async () => new Response(new Uint8Array(3), { headers: { "content-type": "image/svg+xml; charset=utf-8" } }), { mimeType: "image/svg+xml", size: 3 }],
    ["a not-OK answer", async () => new Response("gone", { status: 404 }), null],
    ["a failed request", async () => Promise.reject(new TypeError("network")), null],
  ])("%s", async (_, answer, expected) => {
    vi.stubGlobal("fetch", answer);
    const got = await fetchImage("https://example.test/a.svg");
    expect(got && { mimeType: got.mimeType, size: got.bytes.length }).toEqual(expected);
  });
});

describe("capturing an element", () => {
  it("refuses an element outside a window and leaves no mark behind", () => {
    const parsed = new DOMParser().parseFromString("<div></div>", "text/html").body.firstElementChild!;
    expect(() => captureElement(parsed)).toThrow("The screen to capture is not in a window.");
    expect(() => captureElement(document.createElement("div"))).toThrow("The screen to capture is not in a window.");
    const shown = document.body.appendChild(document.createElement("div"));
    let marked = false;
    const spy = vi.spyOn(shown, "setAttribute").mockImplementation(function (this: Element, ...args: [string, string]) {
      marked = args[0] === "data-plovik-capture-root";
      return Element.prototype.setAttribute.apply(this, args);
    });
    try {
      captureElement(shown);
    } catch {
      // Whether or not the capture engine runs on this DOM, the mark must go.
    }
    spy.mockRestore();
    expect(marked).toBe(true);
    expect(shown.hasAttribute("data-plovik-capture-root")).toBe(false);
  });
});
