// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { headMarkupOf } from "./frame";

describe("the staging head", () => {
  it("imports web style sheets, copies font faces and lets no address add CSS or close the style", () => {
    const page = `<!doctype html><html><head>
      <link rel="stylesheet" href="https://fonts.googleapis.com/css2?family=Inter&amp;display=swap">
      <link rel="stylesheet" href='https://x.test/a.css"); body { display: none } @import url("https://evil.test/b.css'>
      <link rel="stylesheet" href="javascript:alert(1)">
      <link rel="stylesheet" href="data:text/css,body{color:red}">
      <link rel="icon" href="https://x.test/icon.png">
      <style>body { margin: 0 } @font-face { font-family: "Brand"; src: url(data:font/woff2;base64,AAAA) } .x { color: red }</style>
      <style>@font-face { font-family: "Evil</style><script>alert(1)</script>"; }</style>
    </head><body></body></html>`;
    const markup = headMarkupOf(page);
    const lines = markup.replace(/^<style>|<\/style>$/g, "").split("\n");
    expect(lines[0]).toBe('@import url("https://fonts.googleapis.com/css2?family=Inter&display=swap");');
    expect(lines[1]).toBe('@import url("https://x.test/a.css%22);%20body%20%7B%20display:%20none%20%7D%20@import%20url(%22https://evil.test/b.css");');
    expect(lines[2]).toBe('@font-face { font-family: "Brand"; src: url(data:font/woff2;base64,AAAA) }');
    expect(lines.some((l) => /javascript|data:text|icon|margin|color: red/.test(l))).toBe(false);
    expect(markup.match(/<\/style/gi)).toHaveLength(1);
    const parsed = new DOMParser().parseFromString(`<head>${markup}</head>`, "text/html");
    expect(parsed.querySelectorAll("script")).toHaveLength(0);
  });
});
