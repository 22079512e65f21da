import { describe, expect, it } from "vitest";
import {
  IDENTITY, applyToPoint, conjugate, invert, multiply, parseTransform, printTransform, rotation, translation, type Matrix,
} from "./matrix";

const close = (m: Matrix, expected: number[], digits = 9) =>
  m.forEach((v, i) => expect(v).toBeCloseTo(expected[i], digits));

describe("transform texts", () => {
  it.each([
    ["translate(10 20)", [1, 0, 0, 1, 10, 20]],
    ["translate(10)", [1, 0, 0, 1, 10, 0]],
    ["scale(2)", [2, 0, 0, 2, 0, 0]],
    ["scale(2, 3)", [2, 0, 0, 3, 0, 0]],
    ["rotate(90)", [0, 1, -1, 0, 0, 0]],
    // Rotating about (10, 0) keeps that point fixed.
    ["rotate(90 10 0)", [0, 1, -1, 0, 10, -10]],
    ["skewX(45)", [1, 0, 1, 1, 0, 0]],
    ["skewY(45)", [1, 1, 0, 1, 0, 0]],
    ["matrix(1,2,3,4,5,6)", [1, 2, 3, 4, 5, 6]],
    // Items apply right to left: the point is scaled, then moved.
    ["translate(10,0) scale(2)", [2, 0, 0, 2, 10, 0]],
    ["translate(10 0), scale(2)", [2, 0, 0, 2, 10, 0]],
    // A non-finite item is skipped alone; text that is not a list is the identity.
    ["translate(1e999) scale(2)", [2, 0, 0, 2, 0, 0]],
    ["scale(2) bogus(1)", IDENTITY],
    ["rotate(1, 2)", IDENTITY],
    ["scale(2", IDENTITY],
    ["", IDENTITY],
  ])("%s reads as %j", (text, expected) => {
    close(parseTransform(text), expected);
  });

  it.each([
    [IDENTITY, ""],
    [[1, 0, 0, 1, 10, -20.00049], "translate(10 -20)"],
    [[2, 0, 0, 2, 0, 0], "scale(2)"],
    [[-1, 0, 0, 1, 0, 0], "scale(-1 1)"],
    [rotation(30), "rotate(30)"],
    [rotation(-45, 50, 20), "rotate(-45 50 20)"],
    [[1, 0, 0.5, 1, 0, 0], "matrix(1 0 0.5 1 0 0)"],
    [[2, 0, 0, 3, 4.12345, 5], "matrix(2 0 0 3 4.123 5)"],
    [[0.123456, 0, 0, 1, 0, 0], "scale(0.12346 1)"],
  ])("%j prints as %j", (m, text) => {
    expect(printTransform(m as Matrix)).toBe(text);
  });

  it("prints what reads back to the same matrix within the printed precision", () => {
    for (const text of ["rotate(33 7 -4)", "translate(3 4) rotate(20) scale(1.5 0.5)", "skewX(10) translate(5)"]) {
      close(parseTransform(printTransform(parseTransform(text))), parseTransform(text), 3);
    }
  });
});

describe("matrices", () => {
  it("multiply applies the right operand first", () => {
    const m = multiply(translation(10, 0), rotation(90));
    const p = applyToPoint(m, { x: 1, y: 0 });
    expect(p.x).toBeCloseTo(10, 9);
    expect(p.y).toBeCloseTo(1, 9);
  });

  it("invert undoes the matrix and refuses a singular one", () => {
    const m: Matrix = [2, 1, -1, 3, 5, -7];
    close(multiply(m, invert(m)!), IDENTITY);
    expect(invert([1, 2, 2, 4, 0, 0])).toBeNull();
    expect(invert([1e-5, 0, 0, 1e-5, 0, 0])).toBeNull();
  });

  it("conjugate expresses a host change in local coordinates", () => {
    // Local units are twice host units and shifted by 100: a host move by 10 is a local move by 5.
    const localToHost: Matrix = [2, 0, 0, 2, 100, 0];
    close(conjugate(localToHost, translation(10, 0))!, [1, 0, 0, 1, 5, 0]);
    expect(conjugate([0, 0, 0, 0, 0, 0], translation(1, 1))).toBeNull();
  });
});
