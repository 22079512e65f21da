import { describe, expect, it } from "vitest";
import { basename, dirname, extname, join } from "./path";

describe("path helpers", () => {
  it.each([
    [["/home/a", "b.html"], "/home/a/b.html"],
    [["/home/a/", "/b/", "c"], "/home/a/b/c"],
    [["/a/b", "../c"], "/a/c"],
    [["/", ".."], "/"],
    [["a", "..", ".."], ".."],
    [["", ""], "."],
  ])("join %j is %s", (parts, want) => {
    expect(join(...parts)).toBe(want);
  });

  it.each([
    ["/a/b/Card.html", "Card.html", "/a/b", "html"],
    ["/a/b/", "b", "/a", ""],
    ["/x", "x", "/", ""],
    ["name", "name", ".", ""],
    ["/a/.hidden", ".hidden", "/a", ""],
  ])("%s has base %s, folder %s, extension %s", (path, base, dir, ext) => {
    expect(basename(path)).toBe(base);
    expect(dirname(path)).toBe(dir);
    expect(extname(path)).toBe(ext);
  });

  it("drops a given extension from the base name", () => {
    expect(basename("/d/Card.html", ".html")).toBe("Card");
    expect(basename("/d/.html", ".html")).toBe(".html");
  });
});
