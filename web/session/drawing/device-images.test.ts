import { beforeEach, describe, expect, it, vi } from "vitest";
import { emptyDocument } from "../../document/model";
import { setLogSink } from "../../shell/log";
import { editorTab } from "../editor/tab.test-support";

const added: File[][] = [];
vi.mock("./images", () => ({ addImageFiles: async (_ctx: unknown, files: File[]) => void added.push(files) }));
const { deviceImageFile, installDeviceImages } = await import("./device-images");

type Handler = (event: { payload: { mimeType: string; data: string } }) => void;

describe("device images", () => {
  beforeEach(() => {
    added.length = 0;
  });

  it.each([
    ["image/png", "Device image.png", "image/png"],
    ["image/jpeg", "Device photo.jpg", "image/jpeg"],
  ])("names a %s image %s", async (mimeType, name, type) => {
    const file = deviceImageFile({ mimeType, data: btoa("\x89PNG") })!;
    expect([file.name, file.type, new Uint8Array(await file.arrayBuffer())[0]]).toEqual([name, type, 0x89]);
  });

  it("inserts what arrives while the design can be edited, and drops it in a version preview", async () => {
    let handler: Handler = () => {};
    const ctx = editorTab(emptyDocument());
    const stop = installDeviceImages(ctx, async (name, h) => {
      expect(name).toBe("device-image");
      handler = h as Handler;
      return () => {};
    });
    await Promise.resolve();
    handler({ payload: { mimeType: "image/jpeg", data: btoa("jpeg") } });
    ctx.ui.setState({ readOnly: { id: "v1" } as never });
    handler({ payload: { mimeType: "image/png", data: btoa("png") } });
    handler({ payload: { mimeType: "image/png", data: "%%%" } });
    expect(added.map((files) => files.map((f) => f.name))).toEqual([["Device photo.jpg"]]);
    stop();
  });

  it("logs when it cannot follow the event", async () => {
    const lines: string[] = [];
    setLogSink((entry) => lines.push(entry.message));
    installDeviceImages(editorTab(emptyDocument()), () => Promise.reject(new Error("no bus")));
    await vi.waitFor(() => expect(lines).toContain("Could not follow device images:"));
    setLogSink(null);
  });
});
