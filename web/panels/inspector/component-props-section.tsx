// One row per prop of a component, for its instances and its frames: a select for a variant, a switch for a
// boolean, a number or text field, a class list, or a note for slots.

import { RotateCcw } from "lucide-react";
import type { InstanceProp, Literal, Prop } from "../../document/model";
import { Icon } from "../../shell/kit/icon";
import { Switch } from "../../shell/kit/primitives";
import { classListValue, propControl, propPlaceholder } from "./component-props";
import { NumberField, SelectField, TextField } from "./fields";
import { INSPECTOR_TEXTS as T } from "./texts";

export interface ComponentPropRowsProps {
  props: readonly Prop[];
  value(name: string): Literal | undefined;
  /** The instance's own entry of the prop, for a binding to a prop of its component. */
  entry?(name: string): InstanceProp | undefined;
  onChange(name: string, value: Literal | undefined): void;
  /** Offered on each set prop as "Reset {}". */
  onReset?(name: string): void;
}

function PropControl({ prop, value, placeholder, onChange }: { prop: Prop; value: Literal | undefined; placeholder?: string; onChange(v: Literal | undefined): void }) {
  const label = prop.name;
  switch (propControl(prop)) {
    case "variant":
      return (
        <SelectField
          label={label}
          value={value === undefined ? undefined : String(value)}
          placeholder={placeholder}
          options={(prop.type.kind === "variant" ? prop.type.options : []).map((o) => ({ value: o }))}
          onChange={onChange}
        />
      );
    case "boolean": {
      const on = value === undefined ? placeholder === "true" : value === true;
      return (
        <Switch.Root aria-label={label} checked={on} onCheckedChange={(checked) => onChange(checked)} className="relative h-4 w-7 rounded-full bg-neutral-700 data-[checked]:bg-sky-600">
          <Switch.Thumb className="block size-3 translate-x-0.5 rounded-full bg-white transition-transform data-[checked]:translate-x-3.5" />
        </Switch.Root>
      );
    }
    case "number":
      return <NumberField label={label} value={typeof value === "number" ? value : undefined} placeholder={placeholder} onChange={onChange} />;
    case "string":
      return <TextField label={label} value={value === undefined ? undefined : String(value)} placeholder={placeholder} onChange={onChange} />;
    case "classes":
      return (
        <TextField
          label={T.addTo(label)}
          value={value === undefined ? undefined : String(value)}
          placeholder={placeholder ?? T.addClasses}
          onChange={(text) => onChange(text === undefined ? undefined : classListValue(text))}
        />
      );
    case "slot":
      return <p className="text-xs text-neutral-500">{T.slot}</p>;
  }
}

export function ComponentPropRows({ props, value, entry, onChange, onReset }: ComponentPropRowsProps) {
  return props.map((prop) => {
    const current = value(prop.name);
    return (
      <div key={prop.name} className="grid grid-cols-[5rem_1fr_auto] items-center gap-1.5">
        <span className="truncate text-xs text-neutral-400">{prop.name}</span>
        <PropControl prop={prop} value={current} placeholder={propPlaceholder(prop, entry?.(prop.name))} onChange={(v) => onChange(prop.name, v)} />
        {onReset && current !== undefined ? (
          <button type="button" aria-label={T.resetProp(prop.name)} onClick={() => onReset(prop.name)} className="text-neutral-500 hover:text-neutral-200">
            <Icon icon={RotateCcw} size={12} />
          </button>
        ) : (
          <span />
        )}
      </div>
    );
  });
}
