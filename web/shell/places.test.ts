import { afterEach, describe, expect, it } from "vitest";
import { parsePlace } from "./places";
import { provideShellServices } from "./services";

let withdraw: (() => void) | null = null;
afterEach(() => withdraw?.());

describe("parsePlace", () => {
  it.each([
    ["design/Ab_9-x", { kind: "design", fileId: "Ab_9-x" }],
    ["/F/Ab-1/", { kind: "design", fileId: "Ab-1" }],
    ["  DESIGN/x  ", { kind: "design", fileId: "x" }],
    ["design/a b", null],
    ["design/", null],
    ["nonsense", null],
    ["", null],
  ])("%j gives %j", (text, want) => {
    expect(parsePlace(text)).toEqual(want);
  });

  it("names a place of the catalogue by its lower-cased id once the catalogue is there", () => {
    expect(parsePlace("Templates")).toBeNull();
    withdraw = provideShellServices({ catalogPlace: (id) => (id === "templates" || id === "settings/ai" ? (id === "settings/ai" ? "settings/agents" : id) : null) });
    expect(parsePlace("/Templates/")).toEqual({ kind: "catalog", id: "templates" });
    expect(parsePlace("SETTINGS/AI")).toEqual({ kind: "catalog", id: "settings/agents" });
  });
});
