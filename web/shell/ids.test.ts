import { afterEach, describe, expect, it } from "vitest";
import { BASE58_ALPHABET, idMaker, newId, randomHex, setRandomSource } from "./ids";

afterEach(() => setRandomSource(null));

describe("random ids", () => {
  it("uses the 58-character alphabet without 0, O, I or l", () => {
    expect(BASE58_ALPHABET).toHaveLength(58);
    expect(new Set(BASE58_ALPHABET).size).toBe(58);
    expect(BASE58_ALPHABET).not.toMatch(/[0OIl]/);
  });

  it("makes 10,000 different 8-character ids from one maker", () => {
    const make = idMaker();
    const ids = Array.from({ length: 10_000 }, make);
    expect(new Set(ids).size).toBe(10_000);
    for (const id of ids) expect(id).toMatch(/^[1-9A-HJ-NP-Za-km-z]{8}$/);
  });

  it("maps each byte to the alphabet by its remainder of 58", () => {
    setRandomSource((n) => Uint8Array.from({ length: n }, (_, i) => [0, 57, 58, 255, 1, 2, 3, 116][i]));
    expect(newId()).toBe("1z1Q2341");
  });

  it("draws again while the test rejects, and a maker skips its own ids even when the source repeats", () => {
    const draws = [new Uint8Array(8).fill(0), new Uint8Array(8).fill(0), new Uint8Array(8).fill(1)];
    let at = 0;
    setRandomSource(() => draws[at++ % draws.length]);
    expect(newId((id) => id === "11111111")).toBe("22222222");
    at = 0;
    const make = idMaker((id) => id === "nope");
    expect(make()).toBe("11111111");
    expect(make()).toBe("22222222");
  });

  it("writes two lower-case hex digits per byte", () => {
    expect(randomHex()).toMatch(/^[0-9a-f]{32}$/);
    expect(randomHex(8)).toMatch(/^[0-9a-f]{16}$/);
    setRandomSource((n) => Uint8Array.from({ length: n }, (_, i) => [0, 15, 171, 255][i]));
    expect(randomHex(4)).toBe("000fabff");
  });
});
