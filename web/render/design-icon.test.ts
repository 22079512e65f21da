import { describe, expect, it, vi } from "vitest";
import { designDocument } from "../document/recovery/e2e/host-kit";
import { drawDesignIcon, pngSize, type DesignIconDeps } from "./design-icon";

vi.mock("../document/runtime", () => ({ loadOfflineRuntime: async () => ({ vendor: "/* runtime */", shaders: "" }) }));

/** The 24 bytes of a PNG's signature and header for a picture of that size. */
function pngHeader(width: number, height: number): Uint8Array {
  const bytes = new Uint8Array(24);
  bytes.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
  const view = new DataView(bytes.buffer);
  view.setUint32(16, width);
  view.setUint32(20, height);
  return bytes;
}

const design = (width: number, height: number) =>
  designDocument(`export function Card() {
  return <div className="p-4">Card</div>
}

export const canvas = {
  pages: [{ name: 'Web', items: [{ render: Card, x: 0, y: 0, width: ${width}, height: ${height} }] }],
}
`, "Card");

/** Fake deps: frames of the given CSS size, the renders and crops asked, and what was drawn. */
function fakes(width: number, height: number) {
  const renders: { route: string; scale: number }[] = [];
  const crops: { width: number; height: number }[] = [];
  const drawn: number[][] = [];
  const deps: DesignIconDeps = {
    async renderFrame(_html, route, scale) {
      renders.push({ route, scale });
      return pngHeader(width * scale, height * scale);
    },
    async crop(_bytes, w, h) {
      crops.push({ width: w, height: h });
      return {} as CanvasImageSource;
    },
    createCanvas: () => ({
      getContext: () => ({ fillStyle: "", fillRect: () => undefined, drawImage: (_image: unknown, ...box: number[]) => void drawn.push(box) }) as never,
      convertToBlob: async (options) => new Blob([new Uint8Array([1, 2, 3])], { type: options?.type }),
    }),
  };
  return { deps, renders, crops, drawn };
}

describe("the picture of a saved design", () => {
  it("reads a PNG's size from its header, and nothing from other bytes", () => {
    expect(pngSize(pngHeader(720, 400))).toEqual({ width: 720, height: 400 });
    expect(pngSize(pngHeader(0, 400))).toBeNull();
    expect(pngSize(new Uint8Array(24))).toBeNull();
    expect(pngSize(pngHeader(1, 1).subarray(0, 20))).toBeNull();
  });

  it.each<[string, number, number, { scale: number }[], { width: number; height: number }, number[]]>([
    // Under one thumbnail pixel per CSS pixel: one render at scale 1, drawn 538 × 336 in the middle.
    ["a desktop frame", 1440, 900, [{ scale: 1 }], { width: 1440, height: 900 }, [91, 32, 538, 336]],
    // Tall frames are cut at the larger of 1000 px and three quarters of the width.
    ["a tall frame", 400, 3000, [{ scale: 1 }], { width: 400, height: 1000 }, [293, 32, 134, 336]],
    // Small frames are enlarged up to 4 times, so a sharper picture is rendered, at the export view's largest scale.
    ["a small frame", 100, 50, [{ scale: 1 }, { scale: 3 }], { width: 300, height: 150 }, [160, 100, 400, 200]],
  ])("%s is rendered once per scale it needs and cut where the thumbnail cuts it", async (_name, w, h, scales, crop, box) => {
    const { deps, renders, crops, drawn } = fakes(w, h);
    const url = await drawDesignIcon(design(w, h), deps);
    expect(url).toBe("data:image/png;base64,AQID");
    expect(renders).toEqual(scales.map((s) => ({ route: "#/Web/Card", ...s })));
    expect(crops).toEqual([crop]);
    expect(drawn).toEqual([box]);
  });

  it("a frame the export view cannot render fails the picture instead of drawing an empty one", async () => {
    const { deps } = fakes(100, 100);
    deps.renderFrame = async () => null;
    await expect(drawDesignIcon(design(100, 100), deps)).rejects.toThrow("The frame did not render.");
  });
});
