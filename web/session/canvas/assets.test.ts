// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { assetAddress, createAssetImages, displayedImageSize, imageType } from "./assets";

describe("asset helpers", () => {
  it.each<[string, string, string | null]>([
    ["image/png", "a.png", "image/png"],
    ["IMAGE/JPEG; charset=binary", "a", "image/jpeg"],
    ["image/svg+xml", "x.svg", "image/svg+xml"],
    ["image/tiff", "a.png", null],
    ["text/html", "a.png", null],
    ["", "Photo.JPG", "image/jpeg"],
    ["", "anim.gif", "image/gif"],
    ["", "a.avif", "image/avif"],
    ["", "shot.heic", null],
    ["", "no-extension", null],
  ])("type %j with name %j is %j", (type, name, want) => expect(imageType({ type, name })).toBe(want));

  it("names an asset by the SHA-256 of its bytes and the extension of its type", async () => {
    const bytes = new TextEncoder().encode("abc");
    const hash = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    expect(await assetAddress(bytes, "image/jpeg", "https://assets.test")).toBe(`https://assets.test/a/${hash}.jpg`);
    expect(await assetAddress(bytes, "application/x-other", "https://assets.test")).toBe(`https://assets.test/a/${hash}.bin`);
  });

  it.each<[{ width: number; height: number } | null, { width: number; height: number }]>([
    [{ width: 1600, height: 900 }, { width: 800, height: 450 }],
    [{ width: 300, height: 4000 }, { width: 60, height: 800 }],
    [{ width: 640, height: 480 }, { width: 640, height: 480 }],
    [{ width: 8000, height: 1 }, { width: 800, height: 1 }],
    [{ width: 0, height: 0 }, { width: 240, height: 160 }],
    [null, { width: 240, height: 160 }],
  ])("an image of %j is shown at %j", (natural, want) => expect(displayedImageSize(natural)).toEqual(want));
});

describe("local asset images", () => {
  const address = "https://assets.test/a/abc.png";
  let n = 0;
  const revoked: string[] = [];
  beforeEach(() => {
    n = 0;
    revoked.length = 0;
    URL.createObjectURL = vi.fn(() => `blob:local/${++n}`);
    URL.revokeObjectURL = vi.fn((u: string) => void revoked.push(u));
  });
  afterEach(() => vi.restoreAllMocks());

  function world(html: string) {
    const el = document.createElement("div");
    el.innerHTML = html;
    return el;
  }

  it("shows the local copy until the uploaded address answers, then the address again", async () => {
    let answers = false;
    const assets = createAssetImages({ base: "https://assets.test", probe: async () => answers });
    const w = world(`<img src="${address}"><img src="https://elsewhere.test/x.png">`);
    assets.attach(w);
    assets.add(address, new Blob(["x"]));
    const [a, b] = [...w.querySelectorAll("img")];
    expect(a.getAttribute("src")).toBe("blob:local/1");
    expect(b.getAttribute("src")).toBe("https://elsewhere.test/x.png");
    // An image the renderer adds later also gets the local copy.
    w.insertAdjacentHTML("beforeend", `<img src="${address}">`);
    assets.apply();
    expect(w.querySelectorAll("img")[2].getAttribute("src")).toBe("blob:local/1");
    await assets.uploaded(address);
    expect(a.getAttribute("src")).toBe("blob:local/1");
    answers = true;
    await assets.uploaded(address);
    expect([...w.querySelectorAll("img")].map((i) => i.getAttribute("src"))).toEqual([address, "https://elsewhere.test/x.png", address]);
    expect(revoked).toEqual(["blob:local/1"]);
    assets.apply();
    expect(a.getAttribute("src")).toBe(address);
  });

  it("follows the renderer when it writes another address over a local copy", () => {
    const assets = createAssetImages({ base: "https://assets.test", probe: async () => false });
    const w = world(`<img src="${address}">`);
    assets.attach(w);
    assets.add(address, new Blob(["x"]));
    const img = w.querySelector("img")!;
    img.setAttribute("src", "https://elsewhere.test/y.png");
    assets.apply();
    expect(img.getAttribute("src")).toBe("https://elsewhere.test/y.png");
    expect(img.hasAttribute("data-pv-asset")).toBe(false);
  });

  it("retries an asset image that failed to load once per address", async () => {
    const probe = vi.fn(async () => true);
    const assets = createAssetImages({ base: "https://assets.test", probe });
    const w = world(`<img src="${address}"><img src="https://elsewhere.test/x.png">`);
    assets.attach(w);
    const [a, b] = [...w.querySelectorAll("img")];
    const set = vi.spyOn(a, "setAttribute");
    a.dispatchEvent(new Event("error"));
    b.dispatchEvent(new Event("error"));
    await vi.waitFor(() => expect(set).toHaveBeenCalledWith("src", address));
    a.dispatchEvent(new Event("error"));
    expect(probe).toHaveBeenCalledTimes(1);
  });
});
