// One row of the workbench's controls: the prop's name, the control its kind and value call
// for, and a reset button while the value differs from the default.

import { Popover } from "@base-ui-components/react/popover";
import type { Literal, Prop } from "../../document/model";
import { numberRange, propDefault } from "../../document/stories";
import { ColourPicker } from "../inspector/colour/colour-picker";
import { swatchBackground } from "../inspector/colour/swatch";
import { controlKind } from "./controls";
import { WORKBENCH_TEXTS as T } from "./texts";

const FIELD = "h-7 min-w-0 flex-1 rounded bg-neutral-800 px-2 text-xs text-neutral-100 outline-none focus:ring-1 focus:ring-sky-500";
const SMALL = "flex h-7 items-center justify-center rounded bg-neutral-800 px-2 text-xs text-neutral-200 hover:bg-neutral-700";

interface ControlProps {
  prop: Prop;
  value: Literal;
  onChange: (value: Literal) => void;
}

function Control({ prop, value, onChange }: ControlProps) {
  const kind = controlKind(prop, value);
  const label = prop.name;
  switch (kind) {
    case "choice":
      return (
        <select aria-label={label} value={String(value)} onChange={(e) => onChange(e.target.value)} className={FIELD}>
          {(prop.type.kind === "variant" ? prop.type.options : []).map((o) => <option key={o} value={o}>{o}</option>)}
        </select>
      );
    case "switch":
      return (
        <button
          type="button"
          role="switch"
          aria-label={label}
          aria-checked={value === true}
          onClick={() => onChange(value !== true)}
          className={`relative h-4 w-7 rounded-full ${value === true ? "bg-sky-500" : "bg-neutral-700"}`}
        >
          <span className={`absolute top-0.5 size-3 rounded-full bg-white ${value === true ? "left-3.5" : "left-0.5"}`} />
        </button>
      );
    case "range": {
      const range = numberRange(prop)!;
      const n = Number(value);
      return (
        <span className="flex min-w-0 flex-1 items-center gap-1">
          <input type="range" aria-label={label} min={range.min} max={range.max} step={range.step} value={n} onChange={(e) => onChange(Number(e.target.value))} className="min-w-0 flex-1" />
          <input type="number" aria-label={T.valueOf(label)} value={n} step={range.step} onChange={(e) => e.target.value !== "" && onChange(Number(e.target.value))} className={`${FIELD} w-12 flex-none`} />
        </span>
      );
    }
    case "number": {
      const n = Number(value) || 0;
      return (
        <span className="flex min-w-0 flex-1 items-center gap-1">
          <button type="button" aria-label={T.decrease} onClick={() => onChange(n - 1)} className={SMALL}>−</button>
          <input type="number" aria-label={label} value={n} onChange={(e) => e.target.value !== "" && onChange(Number(e.target.value))} className={FIELD} />
          <button type="button" aria-label={T.increase} onClick={() => onChange(n + 1)} className={SMALL}>+</button>
        </span>
      );
    }
    case "colour": {
      const text = String(value);
      return (
        <span className="flex min-w-0 flex-1 items-center gap-1">
          <Popover.Root>
            <Popover.Trigger aria-label={T.pick(label)} className="size-6 shrink-0 rounded border border-neutral-700" style={{ background: swatchBackground(text || undefined) }} />
            <Popover.Portal>
              <Popover.Positioner side="left" sideOffset={12} className="z-[60]">
                <Popover.Popup className="rounded-md border border-neutral-700 bg-neutral-900 shadow-xl outline-none">
                  <ColourPicker value={text || undefined} onChange={(next) => typeof next === "string" && onChange(next)} />
                </Popover.Popup>
              </Popover.Positioner>
            </Popover.Portal>
          </Popover.Root>
          <input aria-label={label} value={text} onChange={(e) => onChange(e.target.value)} className={FIELD} />
        </span>
      );
    }
    case "long-text":
      return <textarea aria-label={label} rows={3} value={String(value)} onChange={(e) => onChange(e.target.value)} className={`${FIELD} h-auto py-1`} />;
    default:
      return <input aria-label={label} value={String(value)} onChange={(e) => onChange(e.target.value)} className={FIELD} />;
  }
}

export function PropRow({ prop, value, onChange }: ControlProps) {
  const fallback = propDefault(prop);
  return (
    <div className="flex items-center gap-2" data-prop={prop.name}>
      <span className="w-[88px] shrink-0 truncate text-xs text-neutral-400" title={prop.name}>{prop.name}</span>
      <Control prop={prop} value={value} onChange={onChange} />
      {value !== fallback ? (
        <button type="button" aria-label={T.reset(prop.name)} title={T.resetHint} onClick={() => onChange(fallback)} className="text-xs text-neutral-500 hover:text-neutral-100">↺</button>
      ) : null}
    </div>
  );
}
