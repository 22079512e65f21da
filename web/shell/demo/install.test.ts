// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { DEMO_NOW } from "./content";
import { installMockMode } from "./install";

describe("installing the demo", () => {
  it("does nothing without a kind", () => {
    expect(installMockMode(null)).toBe(false);
    expect(window.__PLOVIK_INTERNALS__).toBeUndefined();
  });

  it("keeps the kind, empties local storage announcing what was there, writes the demo lists and installs the fake host for the desktop", async () => {
    localStorage.setItem("plovik:settings", "real");
    const announced: Array<[string | null, string | null]> = [];
    window.addEventListener("storage", (e) => void announced.push([e.key, e.newValue]));
    expect(installMockMode("desktop")).toBe(true);
    expect(sessionStorage.getItem("plovik:mock")).toBe("desktop");
    expect([Date.now(), localStorage.getItem("plovik:settings")]).toEqual([DEMO_NOW, null]);
    expect(announced[0]).toEqual(["plovik:settings", null]);
    expect(announced.map(([key]) => key).slice(1)).toEqual(["plovik:onboarding-done", "plovik:recent-documents", "plovik:recent-projects"]);
    expect(JSON.parse(localStorage.getItem("plovik:recent-documents")!)[0]).toMatchObject({ kind: "storage", documentId: "mock-landing" });
    expect(await window.__PLOVIK_INTERNALS__!.invoke("title_bar_height", {})).toBe(38);
  });
});
