// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { readRunsFromElement, renderRuns, selectionOffsets, selectOffsets } from "./dom";
import { readRichText } from "./rich-text";
import { mergeRuns, type Run } from "./runs";

const r = (text: string, marks: Run["marks"] = {}): Run => ({ text, marks });

describe("rich text from clipboard HTML", () => {
  it.each<[string, string, Run[][] | null]>([
    ["two paragraphs with a bold word", "<p>One <b>bold</b> word</p><p>Second</p>", [[r("One "), r("bold", { bold: true }), r(" word")], [r("Second")]]],
    ["a weight below 600 clears the bold of its tag", '<b style="font-weight:normal"><span style="font-weight:700">x</span> y</b>', [[r("x", { bold: true }), r(" y")]]],
    ["styles set italic and underline", '<span style="font-style:italic;text-decoration:underline">z</span>', [[r("z", { italic: true, underline: true })]]],
    ["br ends a paragraph; white space collapses and trims", "<div>  a \n  <i> b</i>  <br>c</div>", [[r("a "), r("b", { italic: true })], [r("c")]]],
    ["links keep their address", '<a href="https://x.dev">x</a>', [[r("x", { href: "https://x.dev" })]]],
    ["a script address is dropped, its text kept", '<a href=" java\tscript:alert(1)">x</a><a href="DATA:text/html,1">y</a>', [[r("xy")]]],
    ["head, style and script are skipped", "<html><head><meta charset=utf-8><style>p{}</style></head><body><script>1</script><p>ok</p></body></html>", [[r("ok")]]],
    ["an image fails the whole reading", '<p>a<img src="x.png"></p>', null],
    ["a table fails the whole reading", "<table><tr><td>a</td></tr></table>", null],
    ["empty paragraphs are dropped", "<p> </p><p>a</p><p></p>", [[r("a")]]],
  ])("%s", (_name, html, want) => {
    expect(readRichText(html)).toEqual(want);
  });
});

describe("runs of an element being edited", () => {
  it("reads tags, classes and inline styles as marks and flattens line breaks", () => {
    const p = document.createElement("p");
    p.innerHTML = 'a\n  b\u00a0<strong>c</strong><span class="italic">d</span><span style="font-weight:600">e</span><a href="/x"><u>f</u></a><div>g</div>';
    expect(mergeRuns(readRunsFromElement(p))).toEqual([
      r("a b "), r("c", { bold: true }), r("d", { italic: true }), r("e", { bold: true }), r("f", { href: "/x", underline: true }), r("g"),
    ]);
  });

  it("renders runs back and keeps the selection by offsets", () => {
    const p = document.createElement("p");
    document.body.appendChild(p);
    const runs = [r("one "), r("two", { bold: true, href: "/t" }), r(" three")];
    renderRuns(p, runs);
    expect(p.innerHTML).toBe('one <a href="/t"><strong>two</strong></a> three');
    selectOffsets(p, 2, 9);
    expect(selectionOffsets(p)).toEqual({ start: 2, end: 9 });
    expect(document.getSelection()?.toString()).toBe("e two t");
    p.remove();
  });
});
