import { afterEach, describe, expect, it, vi } from "vitest";
import fixtures from "./container.fixtures.json";
import { decodeRenderContainer, renderWithWebKit } from "./container";

vi.mock("../shell/bridge", async (original) => {
  const real = await original<typeof import("../shell/bridge")>();
  return { ...real, invokeHost: vi.fn() };
});
const bridge = await import("../shell/bridge");
const invokeHost = vi.mocked(bridge.invokeHost);

function fromHex(hex: string): ArrayBuffer {
  const bytes = new Uint8Array(hex.length / 2);
  for (let i = 0; i < bytes.length; i++) bytes[i] = parseInt(hex.slice(i * 2, i * 2 + 2), 16);
  return bytes.buffer;
}
const toHex = (bytes: Uint8Array) => Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");

// The host's writer is tested against the same cases (src/snapshot/mod_test.cpp).
describe("decodeRenderContainer", () => {
  for (const c of fixtures.cases) {
    it(c.name, () => {
      const buffer = fromHex(c.hex);
      if ("error" in c && c.error) {
        expect(() => decodeRenderContainer(buffer)).toThrow(c.error);
        return;
      }
      const frames = decodeRenderContainer(buffer);
      expect(frames.map((f) => ({ route: f.route, mimeType: f.mimeType, dataHex: toHex(f.bytes) }))).toEqual(
        (c.files ?? []).map((f) => ({ route: f.route, mimeType: f.mimeType, dataHex: f.dataHex })),
      );
    });
  }

  it("hands out copies detached from the reply", () => {
    const c = fixtures.cases[0]!;
    const buffer = fromHex(c.hex);
    const frames = decodeRenderContainer(buffer);
    new Uint8Array(buffer).fill(0);
    expect(toHex(frames[0]!.bytes)).toBe(c.files![0]!.dataHex);
    expect(frames[0]!.bytes.buffer).not.toBe(buffer);
  });
});

describe("renderWithWebKit", () => {
  afterEach(() => invokeHost.mockReset());

  it("sends the request and decodes the reply", async () => {
    invokeHost.mockResolvedValue(fromHex(fixtures.cases[0]!.hex));
    const frames = await renderWithWebKit("<html></html>", ["#/Startseite/Grüße"], "png", 2);
    expect(invokeHost).toHaveBeenCalledWith("render_frames", {
      request: { html: "<html></html>", frames: ["#/Startseite/Grüße"], scale: 2, format: "png" },
    });
    expect(frames.map((f) => f.route)).toEqual(fixtures.cases[0]!.files!.map((f) => f.route));
  });

  it("turns the host's refusal into a command error", async () => {
    invokeHost.mockRejectedValue("The scale must be 1, 2 or 3, not 4.");
    const failure = await renderWithWebKit("<p></p>", [], "jpg", 4).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(bridge.HostCommandError);
    expect((failure as Error).message).toBe("render_frames: The scale must be 1, 2 or 3, not 4.");
  });
});
