import { afterEach, describe, expect, it, vi } from "vitest";
import type { DesignDocument, Item } from "../../document/model";
import { toastStore } from "../../shell/kit/toasts";
import { createSession, skeletonDocument } from "../design";
import { DRAG_OUT_FAILED, dragFramesOut } from "./drag-out";

const invokeHost = vi.hoisted(() => vi.fn());
vi.mock("../../shell/bridge", async (original) => ({ ...(await original<object>()), invokeHost }));
vi.mock("../../document/runtime", async (original) => ({ ...(await original<object>()), loadOfflineRuntime: async () => ({ vendor: "/* the offline runtime */", shaders: "/* the shader pack */" }) }));

const item = (id: string, component: string): Item => ({ id, component, props: {}, x: 0, y: 0, width: 100, height: 100 });

function session() {
  const base = skeletonDocument();
  const doc: DesignDocument = { ...base, pages: [{ ...base.pages[0], name: "Home", items: [item("a", "Hero"), item("b", "Card"), item("c", "Hero")] }] };
  return createSession({ doc });
}

afterEach(() => {
  invokeHost.mockReset();
  toastStore.setState({ toasts: [] });
});

describe("dragging frames out", () => {
  it("renders the frames in design order as PNG at scale 2 with their file names, then starts the drag", async () => {
    invokeHost.mockImplementation(async (command: string) => (command === "render_frames_to_files" ? ["/t/Home-Hero-2@2x.png", "/t/Home-Card@2x.png"] : true));
    const s = session();
    const before = s.store.document();
    expect(await dragFramesOut(s, ["c", "b"])).toBe(true);
    const [render, drag] = invokeHost.mock.calls;
    expect(render[0]).toBe("render_frames_to_files");
    expect(render[1].request).toMatchObject({ frames: ["#/Home/Card", "#/Home/Hero~2"], scale: 2, format: "png" });
    expect(render[1].names).toEqual(["Home-Card@2x.png", "Home-Hero-2@2x.png"]);
    // The page is printed whole, with the offline runtime in it.
    expect(render[1].request.html).toContain("/* the offline runtime */");
    expect(drag).toEqual(["drag_files_out", { paths: ["/t/Home-Hero-2@2x.png", "/t/Home-Card@2x.png"] }]);
    expect(s.store.document()).toBe(before);
  });

  it("does nothing for ids that name no frame", async () => {
    expect(await dragFramesOut(session(), ["gone"])).toBe(false);
    expect(invokeHost).not.toHaveBeenCalled();
  });

  it.each([
    ["the render", "render_frames_to_files", "Frame #/Home/Card did not render."],
    ["the drag", "drag_files_out", "Could not start the drag."],
  ])("shows one error toast when %s fails", async (_name, failing, text) => {
    invokeHost.mockImplementation(async (command: string) => {
      if (command === failing) throw new Error(text);
      return command === "render_frames_to_files" ? ["/t/x.png"] : true;
    });
    expect(await dragFramesOut(session(), ["b"])).toBe(false);
    expect(toastStore.getState().toasts).toEqual([expect.objectContaining({ title: DRAG_OUT_FAILED, type: "error", detail: text })]);
  });
});
