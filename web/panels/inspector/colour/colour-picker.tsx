// The one colour picker of the inspector: a saturation and brightness area, hue and opacity
// sliders, the value in one of five formats, the screen eyedropper or the system colour panel,
// recent colours and the theme's colour tokens.

import { useEffect, useRef, useState, type KeyboardEvent, type PointerEvent, type ReactNode } from "react";
import { Pipette } from "lucide-react";
import { hasDesktopFacilities } from "../../../shell/env";
import { createLogger } from "../../../shell/log";
import { Icon } from "../../../shell/kit/icon";
import { shortTokenName } from "../../../document/theme";
import type { ColourValue } from "../../../session/values";
import { SelectField } from "../fields";
import { COLOUR_FORMATS, detectFormat, displayInFormat, emitColour, hsvaOf, readTypedColour, recentColours, type ColourFormat, type Hsva } from "./picker-model";
import { COLOUR_TEXTS as T } from "./texts";
import { CHECKERBOARD } from "./swatch";

const log = createLogger("Inspector");

export interface ColourPickerProps {
  /** The colour shown, as CSS (a token resolved); nothing when none is set. */
  value: string | undefined;
  /** Theme tokens whose name begins "--color-", when the field takes tokens. */
  tokens?: readonly { name: string; value: string }[];
  /** The token the value is, marked among the swatches. */
  currentToken?: string;
  /** A colour or a picked token, with the merge key of the change. */
  onChange(value: ColourValue, mergeKey: string): void;
  /** Opens the system colour panel on the alpha (the desktop host without an eyedropper). */
  onSystemPanel?: (alpha: number) => void;
  /** Above the area: the fill kind switch. */
  header?: ReactNode;
}

const WHITE: Hsva = { h: 0, s: 0, v: 1, a: 1 };
const clamp01 = (n: number) => Math.min(1, Math.max(0, n));
const round2 = (n: number) => Math.round(n * 100) / 100;

interface EyeDropperWindow {
  EyeDropper?: new () => { open(): Promise<{ sRGBHex: string }> };
}

/** The engine's screen eyedropper, where it has one (Chromium). */
export function eyeDropper(): (new () => { open(): Promise<{ sRGBHex: string }> }) | undefined {
  return typeof window === "undefined" ? undefined : (window as unknown as EyeDropperWindow).EyeDropper;
}

export function ColourPicker({ value, tokens, currentToken, onChange, onSystemPanel, header }: ColourPickerProps) {
  const [format, setFormat] = useState<ColourFormat>(() => (value ? detectFormat(value) : "hex"));
  const [hsva, setHsva] = useState<Hsva>(() => (value && hsvaOf(value)) || WHITE);
  // The last value this picker wrote: when the value comes back unchanged the picker keeps its own
  // hue, saturation and brightness, so a grey or black never makes the hue jump.
  const written = useRef<string | undefined>(undefined);
  useEffect(() => {
    if (value === undefined || value === written.current) return;
    const read = hsvaOf(value);
    if (read) setHsva(read);
  }, [value]);

  const emit = (next: Hsva, mergeKey: string, inFormat = format) => {
    setHsva(next);
    const out = emitColour(next, inFormat);
    written.current = out;
    onChange(out, mergeKey);
  };

  const area = useRef<HTMLDivElement>(null);
  const dragArea = (event: PointerEvent<HTMLDivElement>) => {
    const box = area.current?.getBoundingClientRect();
    if (!box) return;
    const key = `colour-drag:${Date.now()}`;
    const at = (x: number, y: number) =>
      emit({ ...hsva, s: clamp01((x - box.left) / box.width), v: clamp01(1 - (y - box.top) / box.height) }, key);
    event.currentTarget.setPointerCapture?.(event.pointerId);
    at(event.clientX, event.clientY);
    const target = event.currentTarget;
    const move = (e: globalThis.PointerEvent) => at(e.clientX, e.clientY);
    const up = () => {
      target.removeEventListener("pointermove", move);
      target.removeEventListener("pointerup", up);
    };
    target.addEventListener("pointermove", move);
    target.addEventListener("pointerup", up);
  };

  const shown = value === undefined ? "" : displayInFormat(value, format);
  const [text, setText] = useState(shown);
  useEffect(() => setText(shown), [shown]);
  const commitText = () => {
    if (text === shown) return;
    const typed = readTypedColour(text, format);
    if (!typed) return setText(shown);
    setFormat(typed.format);
    const read = hsvaOf(typed.value);
    if (read) setHsva(read);
    written.current = typed.value;
    onChange(typed.value, "type");
  };

  const Dropper = eyeDropper();
  const pick = async () => {
    if (!Dropper) return;
    try {
      const { sRGBHex } = await new Dropper().open();
      const read = hsvaOf(sRGBHex);
      if (read) setHsva(read);
      written.current = sRGBHex;
      onChange(sRGBHex, `eyedropper:${Date.now()}`);
    } catch (error) {
      log.warn("The eyedropper stopped:", error);
    }
  };
  const pickButton = Dropper ? (
    <button type="button" aria-label={T.pickFromScreen} title={T.pickFromScreen} onClick={() => void pick()} className={ICON_BUTTON}>
      <Icon icon={Pipette} size={14} />
    </button>
  ) : hasDesktopFacilities && onSystemPanel ? (
    <button type="button" aria-label={T.systemPanel} title={T.systemPanel} onClick={() => onSystemPanel(hsva.a)} className={ICON_BUTTON}>
      <Icon icon={Pipette} size={14} />
    </button>
  ) : null;

  const hue = `hsl(${hsva.h} 100% 50%)`;
  const opaque = emitColour({ ...hsva, a: 1 }, "hex");
  const recent = recentColours();
  const colourTokens = (tokens ?? []).filter((t) => t.name.startsWith("--color-"));

  return (
    <div className="flex w-60 flex-col gap-2 p-2">
      {header}
      <div
        ref={area}
        role="slider"
        aria-label={T.area}
        aria-valuetext={`${Math.round(hsva.s * 100)}%, ${Math.round(hsva.v * 100)}%`}
        tabIndex={0}
        onPointerDown={dragArea}
        className="relative h-36 cursor-crosshair touch-none rounded"
        style={{ background: `linear-gradient(to top, #000, transparent), linear-gradient(to right, #fff, transparent), ${hue}` }}
      >
        <span
          aria-hidden="true"
          className="pointer-events-none absolute size-3 -translate-x-1/2 translate-y-1/2 rounded-full border-2 border-white shadow"
          style={{ left: `${hsva.s * 100}%`, bottom: `${hsva.v * 100}%` }}
        />
      </div>
      <Slider
        label={T.hue}
        value={hsva.h / 360}
        background="linear-gradient(to right, #f00, #ff0, #0f0, #0ff, #00f, #f0f, #f00)"
        onChange={(fraction, key) => emit({ ...hsva, h: fraction * 360 }, key)}
      />
      <Slider
        label={T.opacity}
        value={hsva.a}
        background={`linear-gradient(to right, transparent, ${opaque}), ${CHECKERBOARD}`}
        onChange={(fraction, key) => emit({ ...hsva, a: round2(fraction) }, key)}
      />
      <div className="flex items-center gap-1">
        {pickButton}
        <div className="w-16 shrink-0">
          <SelectField
            label={T.format}
            value={format}
            options={COLOUR_FORMATS}
            onChange={(next) => {
              const chosen = (next ?? "hex") as ColourFormat;
              setFormat(chosen);
              if (value !== undefined) emit(hsva, "format", chosen);
            }}
          />
        </div>
        <input
          aria-label={T.value}
          value={text}
          onChange={(event) => setText(event.target.value)}
          onBlur={commitText}
          onKeyDown={(event) => {
            if (event.key === "Enter") (event.preventDefault(), commitText());
            else if (event.key === "Escape") (event.preventDefault(), setText(shown));
          }}
          className="h-7 min-w-0 flex-1 rounded bg-neutral-800 px-1.5 font-mono text-[11px] text-neutral-100 outline-none"
        />
        <span className="w-9 shrink-0 text-right text-[11px] tabular-nums text-neutral-400">{Math.round(hsva.a * 100)}%</span>
      </div>
      {recent.length > 0 ? (
        <Swatches title={T.recent}>
          {recent.map((c) => (
            <SwatchButton key={c} label={c} colour={c} onPick={() => {
              const read = hsvaOf(c);
              if (read) setHsva(read);
              written.current = c;
              onChange(c, `recent:${Date.now()}`);
            }} />
          ))}
        </Swatches>
      ) : null}
      {tokens && colourTokens.length > 0 ? (
        <Swatches title={T.tokens}>
          {colourTokens.map((t) => (
            <SwatchButton
              key={t.name}
              label={shortTokenName(t.name)}
              colour={`var(${t.name})`}
              fallback={t.value}
              current={currentToken !== undefined && (currentToken === t.name || `--color-${currentToken}` === t.name)}
              onPick={() => onChange({ token: t.name }, `token:${Date.now()}`)}
            />
          ))}
        </Swatches>
      ) : null}
    </div>
  );
}

const ICON_BUTTON = "flex size-7 shrink-0 items-center justify-center rounded text-neutral-300 hover:bg-neutral-800";

function Slider({ label, value, background, onChange }: { label: string; value: number; background: string; onChange(fraction: number, mergeKey: string): void }) {
  const track = useRef<HTMLDivElement>(null);
  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    const box = track.current?.getBoundingClientRect();
    if (!box) return;
    const key = `colour-drag:${Date.now()}`;
    const at = (x: number) => onChange(clamp01((x - box.left) / box.width), key);
    const target = event.currentTarget;
    target.setPointerCapture?.(event.pointerId);
    at(event.clientX);
    const move = (e: globalThis.PointerEvent) => at(e.clientX);
    const up = () => {
      target.removeEventListener("pointermove", move);
      target.removeEventListener("pointerup", up);
    };
    target.addEventListener("pointermove", move);
    target.addEventListener("pointerup", up);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const step = event.shiftKey ? 0.1 : 0.01;
    const delta = event.key === "ArrowRight" || event.key === "ArrowUp" ? step : event.key === "ArrowLeft" || event.key === "ArrowDown" ? -step : 0;
    if (delta === 0) return;
    event.preventDefault();
    onChange(clamp01(round2(value + delta)), "key");
  };
  return (
    <div
      ref={track}
      role="slider"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={1}
      aria-valuenow={round2(value)}
      tabIndex={0}
      onPointerDown={onPointerDown}
      onKeyDown={onKeyDown}
      className="relative h-3 touch-none rounded-full outline-none focus-visible:ring-1 focus-visible:ring-sky-500"
      style={{ background }}
    >
      <span aria-hidden="true" className="pointer-events-none absolute top-1/2 size-3 -translate-x-1/2 -translate-y-1/2 rounded-full border-2 border-white shadow" style={{ left: `${value * 100}%` }} />
    </div>
  );
}

function Swatches({ title, children }: { title: string; children: ReactNode }) {
  return (
    <div role="group" aria-label={title} className="flex flex-col gap-1">
      <span className="text-[11px] text-neutral-400">{title}</span>
      <div className="flex flex-wrap gap-1">{children}</div>
    </div>
  );
}

function SwatchButton({ label, colour, fallback, current, onPick }: { label: string; colour: string; fallback?: string; current?: boolean; onPick(): void }) {
  return (
    <button
      type="button"
      aria-label={label}
      aria-pressed={current}
      title={label}
      onClick={onPick}
      className={`size-5 rounded border ${current ? "border-sky-400" : "border-neutral-700"}`}
      style={{ background: `linear-gradient(${colour}, ${colour}), ${fallback ? `linear-gradient(${fallback}, ${fallback}), ` : ""}${CHECKERBOARD}` }}
    />
  );
}
