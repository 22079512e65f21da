import { describe, expect, it } from "vitest";
import { refuseLinks, resolveFolder } from "./folders";
import { RenderHealth, SLOW_RENDER_MS } from "./health";

const bases = { home: "/home/me", downloads: "/home/me/Downloads" };
const outside = { home: "/home/me", downloads: "/data/dl" };

describe("the folder an agent's export goes into", () => {
  it.each([
    [undefined, bases, "/home/me/Downloads"],
    ["Shots", bases, "/home/me/Downloads/Shots"],
    ["Shots/2026/./may/", bases, "/home/me/Downloads/Shots/2026/may"],
    ["/home/me/Pictures/plovik", bases, "/home/me/Pictures/plovik"],
    ["~/Pictures", bases, "/home/me/Pictures"],
    ["/home/me", bases, "/home/me"],
    ["/data/dl/x", outside, "/data/dl/x"],
  ])("%s resolves to its folder", (path, b, folder) => {
    expect(resolveFolder(path, b).folder).toBe(folder);
  });

  it.each([
    ["/etc", bases, "it is outside your home folder and your Downloads folder"],
    ["/home/meta/x", bases, "it is outside your home folder"],
    ["../Documents", bases, "it goes up with “..”"],
    ["/home/me/Downloads/../../other", bases, "it goes up with “..”"],
    ["~/.ssh", bases, "“.ssh” is a hidden folder"],
    ["/home/me/.config/autostart", bases, "“.config” is a hidden folder"],
    [".cache/x", bases, "“.cache” is a hidden folder"],
    ["/home/me/Downloads/a\0b", bases, "it holds a NUL character"],
  ])("%s is refused: %s", (path, b, why) => {
    expect(() => resolveFolder(path, b)).toThrow(`Export: the folder "${path}" cannot be used: ${why}`);
    expect(() => resolveFolder(path, b)).toThrow('Pass a folder inside Downloads or your home folder, such as Export(screen, "png", "Exports") for Downloads/Exports.');
  });

  it("refuses a link on the way below the base and stops looking where the folders are still to be made", async () => {
    const links = new Map<string, boolean>([["/home/me/Downloads/a", false], ["/home/me/Downloads/a/out", true]]);
    const asked: string[] = [];
    const isLink = async (p: string) => {
      asked.push(p);
      return links.get(p) ?? null;
    };
    await expect(refuseLinks("/home/me/Downloads/a/out/x", "/home/me/Downloads", isLink)).rejects.toThrow("“/home/me/Downloads/a/out” is a link");
    asked.length = 0;
    await refuseLinks("/home/me/Downloads/a/new/deeper", "/home/me/Downloads", isLink);
    expect(asked).toEqual(["/home/me/Downloads/a", "/home/me/Downloads/a/new"]);
  });
});

describe("the render health", () => {
  it("keeps the last five outcomes and says slow, failing or ok by the last", () => {
    let now = 1_000_000;
    const health = new RenderHealth(() => now);
    expect(health.summary()).toEqual({ status: "ok", lastMs: null, recentMs: [], failures: 0, secondsAgo: null });
    health.record({ kind: "screenshot", ms: 1200.4, ok: true });
    health.record({ kind: "screenshot", ms: 40_000, ok: false, reason: "it took more than 40 s and stopped" });
    now += 5_000;
    expect(health.summary()).toEqual({ status: "failing", lastMs: 40_000, recentMs: [1200, 40_000], failures: 1, secondsAgo: 5, reason: "it took more than 40 s and stopped" });
    health.record({ kind: "export", ms: SLOW_RENDER_MS, ok: true });
    expect(health.summary().status).toBe("slow");
    for (let i = 0; i < 4; i++) health.record({ kind: "screenshot", ms: SLOW_RENDER_MS - 1, ok: true });
    expect(health.summary()).toMatchObject({ status: "ok", failures: 0, recentMs: [15_000, 14_999, 14_999, 14_999, 14_999] });
    expect(health.recent()).toHaveLength(5);
  });
});
