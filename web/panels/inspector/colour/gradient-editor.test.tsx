// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { GradientEditor } from "./gradient-editor";
import { parseGradient, type Gradient } from "./gradients";
import { switchKind } from "./fill-edits";

afterEach(cleanup);

function Host({ log }: { log: [Gradient, string | undefined][] }) {
  const [g, setG] = useState(parseGradient("linear-gradient(to right, #ff0000, #0000ff)")!);
  return <GradientEditor gradient={g} tokens={[]} onChange={(next, key) => (setG(next), log.push([next, key]))} />;
}

describe("the gradient editor", () => {
  it("adds a stop where the bar is pressed with the nearest stop's colour, drags it under one key, and removes it", () => {
    const log: [Gradient, string | undefined][] = [];
    render(<Host log={log} />);
    const bar = screen.getByRole("group", { name: "Gradient stops" });
    bar.getBoundingClientRect = () => ({ left: 0, top: 0, width: 200, height: 20, right: 200, bottom: 20, x: 0, y: 0, toJSON: () => ({}) });
    act(() => fireEvent.pointerDown(bar, { clientX: 150, pointerId: 1 }));
    expect(log.at(-1)![0].stops.at(-1)).toEqual({ colour: "#0000ff", at: 75 });
    expect(screen.queryByRole("button", { name: "Remove stop" })).not.toBeNull();

    const handle = screen.getByRole("button", { name: "Stop at 75%" });
    act(() => fireEvent.pointerDown(handle, { clientX: 150, pointerId: 1 }));
    act(() => fireEvent.pointerMove(handle, { clientX: 100, pointerId: 1 }));
    act(() => fireEvent.pointerMove(handle, { clientX: 60, pointerId: 1 }));
    act(() => fireEvent.pointerUp(handle, { pointerId: 1 }));
    const drags = log.slice(1);
    expect(drags.map(([g]) => g.stops[2].at)).toEqual([50, 30]);
    expect(new Set(drags.map(([, key]) => key)).size).toBe(1);
    expect(drags[0][1]).toMatch(/^stop:\d+$/);

    act(() => fireEvent.click(screen.getByRole("button", { name: "Remove stop" })));
    expect(log.at(-1)![0].stops.map((s) => s.at)).toEqual([0, 100]);
    expect(screen.queryByRole("button", { name: "Remove stop" })).toBeNull();
  });

  it("makes a linear gradient at 180° fading the solid colour out, and takes the first stop back to solid", () => {
    const g = switchKind({ kind: "solid", colour: "#ff0000", visible: true, blend: "normal" }, "gradient");
    expect(g).toMatchObject({ kind: "gradient", gradient: { type: "linear", angle: 180, stops: [{ colour: "#ff0000", at: 0 }, { colour: "#ff000000", at: 100 }] } });
    expect(switchKind(g, "solid")).toMatchObject({ kind: "solid", colour: "#ff0000" });
    expect(switchKind(g, "image")).toMatchObject({ kind: "image", url: "" });
  });
});
