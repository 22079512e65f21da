import { describe, expect, it } from "vitest";
import { isAttributeRendered, isElementRendered, isSafeSrcset, isTagRendered, srcsetUrls } from "./safety";

describe("rendering safety rule", () => {
  it.each([
    ["script", false], ["sCript", false], ["IFRAME", false], ["object", false], ["embed", false], ["base", false],
    ["meta", false], ["link", false], ["style", false], ["div", true], ["svg", true],
    ["frame", false], ["FrameSet", false], ["applet", false], ["PORTAL", false], ["frameborder", true],
  ])("tag %s rendered: %s", (tag, rendered) => expect(isTagRendered(tag as string)).toBe(rendered));

  it.each<[string, unknown, boolean]>([
    ["onClick", "x()", false], ["ONLOAD", "x()", false], ["dangerouslySetInnerHTML", {}, false], ["ref", "r", false],
    ["key", "k", false], ["children", "c", false], ["className", "a", false], ["srcDoc", "<p>", false],
    ["title", "Hello", true], ["data-pv-round", true, true],
    ["href", "#top", true], ["href", "https://example.com", true], ["HREF", "HTTPS://EXAMPLE.COM", true],
    ["src", "data:image/png;base64,AAAA", true], ["src", "blob:https://x/1", true],
    ["href", "http://example.com", false], ["href", "javascript:alert(1)", false], ["href", "  java\tscript:alert(1)", false],
    ["href", "\u0001\u0002 https://ok", true], ["href", "ht\ntps://ok", true], ["src", "data:text/html,<script>", false],
    ["href", "/relative", false], ["href", "", false], ["href", 42, false], ["src", true, false],
    ["xlinkHref", "javascript:x", false], ["xlink:href", "#icon", true], ["formAction", "https://a", true],
    ["action", "mailto:a", false], ["poster", "https://p", true], ["cite", "ftp://x", false], ["background", "https://b", true],
    ["ping", "https://t", true],
    ["srcset", "https://a/1.png 1x, https://a/2.png 2x", true], ["srcSet", "https://a/1.png 1x, javascript:x 2x", false],
    ["srcset", "", false], ["srcset", " , ", false], ["srcset", "https://a/1.png,", true],
    ["srcset", "https://a/x.png (max-width: 1px, 2px) 1x, data:image/png;base64,AA 2x", true],
  ])("attribute %s = %j rendered: %s", (name, value, rendered) => expect(isAttributeRendered(name, value)).toBe(rendered));

  it("splits srcset candidates at white space and at commas outside parentheses", () => {
    expect(srcsetUrls("a.png 1x,b.png 2x, c.png,, d.png")).toEqual(["a.png", "b.png", "c.png", "d.png"]);
    expect(srcsetUrls("a.png (1, 2) 1x, b.png")).toEqual(["a.png", "b.png"]);
    expect(isSafeSrcset("https://a,https://b")).toBe(true);
  });

  it("drops animate and set elements that change an href", () => {
    expect(isElementRendered("animate", [["attributeName", "href"]])).toBe(false);
    expect(isElementRendered("set", [["attributeName", "xlink:HREF"]])).toBe(false);
    expect(isElementRendered("animateTransform", [["attributeName", "transform"]])).toBe(true);
    expect(isElementRendered("SET", [["attributename", "href"]])).toBe(false);
    expect(isElementRendered("Script", [])).toBe(false);
  });
});
