import { describe, expect, it } from "vitest";
import { AssetTable, PLACEHOLDER_HOST, sniffImage } from "./assets";

describe("the asset table", () => {
  it("gives each key one placeholder with its type's extension and stores six at a time", async () => {
    const table = new AssetTable();
    const types = ["image/png", "image/jpeg", "font/woff2", "application/x-thing", "image/svg+xml", "font/otf", "image/gif", "image/webp"];
    types.forEach((t, i) => table.add(`k${i}`, new Uint8Array([i]), t));
    expect(table.add("k0", new Uint8Array([9]), "image/png")).toBe(`https://${PLACEHOLDER_HOST}/1.png`);
    expect([...table.entries.values()].map((a) => a.url.split("/").at(-1))).toEqual(["1.png", "2.jpg", "3.woff2", "4.bin", "5.svg", "6.otf", "7.gif", "8.webp"]);
    let running = 0;
    let most = 0;
    const release: Array<() => void> = [];
    const stored = table.upload(async (_b, _m, key) => {
      running++;
      most = Math.max(most, running);
      await new Promise<void>((r) => release.push(r));
      running--;
      return `https://store.test/${key}`;
    });
    // Let the workers reach their first upload, then let every upload finish in turn.
    while (release.length < 6) await Promise.resolve();
    expect(running).toBe(6);
    for (let done = 0; done < types.length; done++) {
      while (release.length === 0) await Promise.resolve();
      release.shift()!();
    }
    const urls = await stored;
    expect(most).toBe(6);
    expect(urls.get(`https://${PLACEHOLDER_HOST}/4.bin`)).toBe("https://store.test/k3");
  });

  it.each<[string, number[], string]>([
    ["PNG", [0x89, 0x50, 0x4e, 0x47], "image/png"],
    ["JPEG", [0xff, 0xd8, 0xff], "image/jpeg"],
    ["GIF", [0x47, 0x49, 0x46, 0x38], "image/gif"],
    ["WebP", [0x52, 0x49, 0x46, 0x46, 0, 0, 0, 0, 0x57, 0x45, 0x42, 0x50], "image/webp"],
    ["AVIF", [0, 0, 0, 0x1c, 0x66, 0x74, 0x79, 0x70], "image/avif"],
    ["SVG after blanks", [...new TextEncoder().encode("\n  <svg>")], "image/svg+xml"],
    ["anything else", [1, 2, 3], "image/png"],
  ])("sniffs %s", (_name, bytes, mime) => {
    expect(sniffImage(new Uint8Array(bytes))).toBe(mime);
  });
});
