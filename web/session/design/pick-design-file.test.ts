import { beforeEach, describe, expect, it, vi } from "vitest";

const picked = vi.hoisted(() => ({ path: null as string | null }));
const readTextFile = vi.hoisted(() => vi.fn(async (path: string) => `<html data-read="${path}"></html>`));
const importFiles = vi.hoisted(() => vi.fn(async () => undefined));

vi.mock("../../shell/env", async (original) => ({ ...(await original<typeof import("../../shell/env")>()), isDesktop: true }));
vi.mock("../../shell/host/dialog", async (original) => ({ ...(await original<typeof import("../../shell/host/dialog")>()), open: async () => picked.path }));
vi.mock("../../shell/host/fs", async (original) => ({ ...(await original<typeof import("../../shell/host/fs")>()), readTextFile }));
vi.mock("../../shell/intake", async (original) => ({ ...(await original<typeof import("../../shell/intake")>()), importFiles }));

const { designServices } = await import("./services");

describe("choosing a file in the open dialog", () => {
  beforeEach(() => {
    readTextFile.mockClear();
    importFiles.mockClear();
  });

  it.each([
    ["/d/Logo.svg"],
    ["/d/Board.FIG"],
    ["/d/Wires.pen"],
    ["/d/Photo.jpeg"],
  ])("hands %s to the import instead of reading it as a page", async (path) => {
    picked.path = path;
    await expect(designServices().pickDesignFile()).resolves.toBeNull();
    expect(importFiles).toHaveBeenCalledWith([{ path }]);
    expect(readTextFile).not.toHaveBeenCalled();
  });

  it.each([["/d/Landing.html"], ["/d/Old.HTM"], ["/d/no-extension"]])("reads %s as a design page", async (path) => {
    picked.path = path;
    const got = await designServices().pickDesignFile();
    expect(got?.file).toBe(path);
    expect(got?.html).toBe(`<html data-read="${path}"></html>`);
    expect(importFiles).not.toHaveBeenCalled();
  });

  it("does nothing when the dialog is cancelled", async () => {
    picked.path = null;
    await expect(designServices().pickDesignFile()).resolves.toBeNull();
    expect(importFiles).not.toHaveBeenCalled();
    expect(readTextFile).not.toHaveBeenCalled();
  });
});
