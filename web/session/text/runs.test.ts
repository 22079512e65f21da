import { describe, expect, it } from "vitest";
import { checkLinkAddress, isUnsafeAddress } from "./link";
import {
  commonLink, linkRangeAt, markOnRange, mergeRuns, plainText, replaceRange, runsInRange, runTree, setLink, splitRuns, toggleMark, type Run,
} from "./runs";

const r = (text: string, marks: Run["marks"] = {}): Run => ({ text, marks });
// "Hello " plain, "bold" bold, " and " plain, "link" linked and italic.
const sample: Run[] = [r("Hello "), r("bold", { bold: true }), r(" and "), r("link", { href: "/a", italic: true })];

describe("runs operations", () => {
  it.each<[string, () => Run[], Run[]]>([
    ["merge joins equal marks and drops empty runs", () => mergeRuns([r("a", { bold: true }), r(""), r("b", { bold: true, italic: false }), r("c")]), [r("ab", { bold: true }), r("c")]],
    ["split inside a run", () => splitRuns(sample, 8)[1], [r("ld", { bold: true }), r(" and "), r("link", { href: "/a", italic: true })]],
    ["runs inside a range across runs", () => runsInRange(sample, 4, 12), [r("o "), r("bold", { bold: true }), r(" a")]],
    ["replace a range with runs", () => replaceRange(sample, 6, 10, [r("X", { underline: true })]), [r("Hello "), r("X", { underline: true }), r(" and "), r("link", { href: "/a", italic: true })]],
    ["toggle sets a mark on all when part of the range lacks it", () => toggleMark(sample, 4, 8, "bold"), [r("Hell"), r("o bold", { bold: true }), r(" and "), r("link", { href: "/a", italic: true })]],
    ["toggle removes a mark set on the whole range", () => toggleMark(sample, 6, 10, "bold"), [r("Hello bold and "), r("link", { href: "/a", italic: true })]],
    ["toggle on an empty range changes nothing", () => toggleMark(sample, 7, 7, "italic"), mergeRuns(sample)],
    ["set a link keeps the other marks", () => setLink(sample, 6, 10, "https://x.dev"), [r("Hello "), r("bold", { bold: true, href: "https://x.dev" }), r(" and "), r("link", { href: "/a", italic: true })]],
    ["remove a link", () => setLink(sample, 15, 19, null), [r("Hello "), r("bold", { bold: true }), r(" and "), r("link", { italic: true })]],
  ])("%s", (_name, got, want) => {
    expect(mergeRuns(got())).toEqual(mergeRuns(want));
  });

  it("tells marks, links and link ranges", () => {
    expect(markOnRange(sample, 6, 10, "bold")).toBe(true);
    expect(markOnRange(sample, 5, 10, "bold")).toBe(false);
    expect(markOnRange(sample, 6, 6, "bold")).toBe(false);
    expect(commonLink(sample, 15, 19)).toBe("/a");
    expect(commonLink(sample, 14, 19)).toBeNull();
    const twoLinks = [r("ab", { href: "/a" }), r("cd", { href: "/a", bold: true }), r("ef", { href: "/b" }), r(" g")];
    expect(linkRangeAt(twoLinks, 3)).toEqual({ start: 0, end: 4 });
    // At the boundary of two links the caret belongs to the one it ends.
    expect(linkRangeAt(twoLinks, 4)).toEqual({ start: 0, end: 4 });
    expect(linkRangeAt(twoLinks, 6)).toEqual({ start: 4, end: 6 });
    expect(linkRangeAt(twoLinks, 7)).toBeNull();
    expect(plainText(sample)).toBe("Hello bold and link");
  });

  it("groups the run tree by link, then bold, italic and underline", () => {
    const tree = runTree([r("a", { href: "/x", bold: true }), r("b", { href: "/x", bold: true, italic: true }), r("c", { underline: true }), r("d")]);
    expect(tree).toEqual([
      { kind: "a", href: "/x", children: [{ kind: "strong", children: [{ kind: "text", text: "a" }, { kind: "em", children: [{ kind: "text", text: "b" }] }] }] },
      { kind: "u", children: [{ kind: "text", text: "c" }] },
      { kind: "text", text: "d" },
    ]);
  });
});

describe("link address check", () => {
  it.each<[string, string | null]>([
    ["example.com", "https://example.com"],
    ["  docs.example.com/a?b=1  ", "https://docs.example.com/a?b=1"],
    ["ada@example.com", "mailto:ada@example.com"],
    ["/pricing", "/pricing"],
    ["#top", "#top"],
    ["?tab=2", "?tab=2"],
    ["https://example.com", "https://example.com"],
    ["HTTP://EXAMPLE.COM", "HTTP://EXAMPLE.COM"],
    ["mailto:ada@example.com", "mailto:ada@example.com"],
    ["tel:+4930123", "tel:+4930123"],
    ["localhost:3000/a", "https://localhost:3000/a"],
    ["example.com:8080", "https://example.com:8080"],
    ["javascript:alert(1)", null],
    ["JavaScript:alert(1)", null],
    [" java\tscript:x", null],
    ["java\u0000script:alert(1).com", null],
    ["ftp://example.com", null],
    ["data:text/html,x", null],
    ["two words.com", null],
    ["", null],
    ["hello", null],
  ])("%j → %j", (typed, want) => {
    expect(checkLinkAddress(typed)).toBe(want);
  });

  it.each<[string, boolean]>([
    ["javascript:x", true],
    [" JaVa\nScRiPt:x", true],
    ["vb\u0001script:x", true],
    ["data:image/png;base64,AA", true],
    ["https://example.com/javascript:", false],
    ["/data:x", false],
  ])("pasted address %j unsafe: %s", (href, unsafe) => {
    expect(isUnsafeAddress(href)).toBe(unsafe);
  });
});
