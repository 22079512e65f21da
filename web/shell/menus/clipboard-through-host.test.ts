import { describe, expect, it, vi } from "vitest";

const host = vi.hoisted(() => ({
  readClipboard: vi.fn(),
  readText: vi.fn(),
  writeText: vi.fn(),
  imagesOf: vi.fn(() => [] as File[]),
}));
vi.mock("../host/clipboard", () => host);

import { clipboardThroughHost } from "./shell-actions";

describe("the host clipboard a paste reads", () => {
  it("is the whole reading when the reader answers, its text alone when only the plain text can be read, else the reader's failure", async () => {
    host.readClipboard.mockResolvedValueOnce({ text: "a", html: "<b>a</b>", files: [], imagePng: null });
    await expect(clipboardThroughHost.read!()).resolves.toEqual({ text: "a", html: "<b>a</b>", files: [] });
    expect(host.readText).not.toHaveBeenCalled();

    host.readClipboard.mockRejectedValueOnce(new Error("Command read_clipboard not found"));
    host.readText.mockResolvedValueOnce("hello");
    await expect(clipboardThroughHost.read!()).resolves.toEqual({ text: "hello", html: null, files: [] });

    host.readClipboard.mockRejectedValueOnce(new Error("The clipboard cannot be opened: there is no display."));
    host.readText.mockRejectedValueOnce(new Error("no text"));
    await expect(clipboardThroughHost.read!()).rejects.toThrow("there is no display");
  });
});
