// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from "vitest";
import { installGlobalErrorHandlers, queuedReports, resetReportingForTests } from "./report";

beforeEach(() => resetReportingForTests());

function failResource(tag: string, attributes: Record<string, string>) {
  const element = document.createElement(tag);
  for (const [k, v] of Object.entries(attributes)) element.setAttribute(k, v);
  document.body.append(element);
  element.dispatchEvent(new Event("error"));
  element.remove();
}

describe("global error handlers", () => {
  it("reports window errors, unhandled rejections and same-origin resources", () => {
    installGlobalErrorHandlers();
    installGlobalErrorHandlers();
    window.dispatchEvent(new ErrorEvent("error", { error: new TypeError("x is undefined"), message: "x is undefined" }));
    window.dispatchEvent(new ErrorEvent("error", { message: "Script error." }));
    const rejection = new Event("unhandledrejection") as Event & { reason?: unknown };
    rejection.reason = "lost promise";
    window.dispatchEvent(rejection);
    failResource("img", { src: "/assets/logo.png" });
    failResource("link", { href: "https://cdn.example.com/font.css" });
    failResource("script", {});
    failResource("object", { data: "http://[bad" });
    expect(queuedReports().map((r) => [r.message, r.level])).toEqual([
      ["TypeError: x is undefined", "error"],
      ["Error: Script error.", "error"],
      ["Error: lost promise", "error"],
      [`ResourceLoadError: Resource failed to load: img ${location.origin}/assets/logo.png`, "warning"],
      ["ResourceLoadError: Resource failed to load: script (no url)", "warning"],
    ]);
  });
});
