// The gradient editor: type, angle, the stop bar with its draggable stops, the selected stop's
// position and colour.

import { useEffect, useRef, useState, type PointerEvent } from "react";
import { colourParts, isTokenRef, type ThemeTokens } from "../../../session/values";
import { NumberField, SelectField } from "../fields";
import { ColourField } from "./colour-field";
import { addStop, removeStop, stopColour } from "./fill-edits";
import { printGradient, type Gradient, type GradientType } from "./gradients";
import { COLOUR_TEXTS as T } from "./texts";

const TYPE_OPTIONS = [
  { value: "linear", label: T.linear },
  { value: "radial", label: T.radial },
  { value: "conic", label: T.conic },
];

const clampPercent = (n: number) => Math.round(Math.min(100, Math.max(0, n)));

/** Whether a key press belongs to a text field rather than to the stops. */
function inTextField(target: EventTarget | null): boolean {
  const el = target as HTMLElement | null;
  return !!el && (el.tagName === "INPUT" || el.tagName === "TEXTAREA" || el.isContentEditable);
}

export function GradientEditor({ gradient, tokens, onChange }: { gradient: Gradient; tokens: ThemeTokens; onChange(gradient: Gradient, mergeKey?: string): void }) {
  const [selected, setSelected] = useState(0);
  const index = Math.min(selected, gradient.stops.length - 1);
  const stop = gradient.stops[index];
  const bar = useRef<HTMLDivElement>(null);
  const latest = useRef(gradient);
  latest.current = gradient;

  const setStop = (at: number, patch: Partial<Gradient["stops"][number]>, key?: string) =>
    onChange({ ...latest.current, stops: latest.current.stops.map((s, i) => (i === at ? { ...s, ...patch } : s)) }, key);
  const percentAt = (clientX: number) => {
    const box = bar.current?.getBoundingClientRect();
    return box && box.width > 0 ? clampPercent(((clientX - box.left) / box.width) * 100) : 0;
  };
  const remove = () => {
    const next = removeStop(gradient, index);
    if (!next) return;
    setSelected(next.index);
    onChange(next.gradient);
  };

  // Delete or Backspace outside a text field removes the selected stop.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if ((event.key !== "Delete" && event.key !== "Backspace") || inTextField(event.target)) return;
      // Only while the focus is in this editor's popover, and before the canvas hears it as "delete the layer".
      const root = bar.current?.closest("[role=dialog]") ?? bar.current?.parentElement;
      if (!root?.contains(document.activeElement)) return;
      event.preventDefault();
      event.stopPropagation();
      remove();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  });

  const pressBar = (event: PointerEvent<HTMLDivElement>) => {
    if (event.target !== bar.current) return;
    const next = addStop(gradient, percentAt(event.clientX));
    setSelected(next.index);
    onChange(next.gradient);
  };
  const dragStop = (event: PointerEvent<HTMLButtonElement>, at: number) => {
    event.stopPropagation();
    setSelected(at);
    const key = `stop:${Date.now()}`;
    const target = event.currentTarget;
    target.setPointerCapture?.(event.pointerId);
    const move = (e: globalThis.PointerEvent) => setStop(at, { at: percentAt(e.clientX) }, key);
    const up = () => {
      target.removeEventListener("pointermove", move);
      target.removeEventListener("pointerup", up);
    };
    target.addEventListener("pointermove", move);
    target.addEventListener("pointerup", up);
  };

  const preview = printGradient({ ...gradient, type: "linear", angle: 90, direction: undefined, shape: undefined, position: undefined, source: undefined });

  return (
    <div data-gradient-editor="" className="flex flex-col gap-2">
      <SelectField
        label={T.gradientType}
        value={gradient.type}
        options={TYPE_OPTIONS}
        onChange={(type) => onChange({ ...gradient, type: (type ?? "linear") as GradientType })}
      />
      {gradient.type !== "radial" ? (
        <NumberField label={T.gradientAngle} value={gradient.angle} step={1} onChange={(angle) => onChange({ ...gradient, angle: angle ?? 0 })} />
      ) : null}
      <div
        ref={bar}
        role="group"
        aria-label={T.gradientStops}
        onPointerDown={pressBar}
        className="relative h-5 touch-none rounded border border-neutral-700"
        style={{ background: preview }}
      >
        {gradient.stops.map((s, at) => (
          <button
            key={at}
            type="button"
            aria-label={T.stopAt(s.at)}
            aria-pressed={at === index}
            onPointerDown={(event) => dragStop(event, at)}
            onClick={() => setSelected(at)}
            className={`absolute top-1/2 size-3.5 -translate-x-1/2 -translate-y-1/2 rounded-full border-2 ${at === index ? "border-sky-400" : "border-white"}`}
            style={{ left: `${s.at}%`, background: s.colour }}
          />
        ))}
      </div>
      <div className="flex items-center gap-1">
        <div className="flex-1">
          <NumberField label={T.stopPosition} value={stop.at} min={0} max={100} onChange={(at, key) => setStop(index, { at: at ?? 0 }, key)} />
        </div>
        {gradient.stops.length > 2 ? (
          <button type="button" onClick={remove} className="h-7 rounded px-1.5 text-[11px] text-neutral-300 hover:bg-neutral-800">
            {T.removeStop}
          </button>
        ) : null}
      </div>
      <ColourField
        label={T.stopAt(stop.at)}
        value={stop.colour}
        tokens={tokens}
        removable={false}
        onChange={(value, key) => {
          if (value === undefined) return;
          const p = colourParts(value);
          setStop(index, { colour: isTokenRef(p.base) ? stopColour(p.base, p.alpha) : (value as string) }, key);
        }}
      />
    </div>
  );
}
