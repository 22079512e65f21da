// "Font features": a popover of check boxes, one per feature, indeterminate where the targets differ,
// with a dot on its button while any target has a feature away from its default.

import { useEffect, useRef, useState } from "react";
import { Settings2 } from "lucide-react";
import { computedStyleOf } from "../../../session/styles";
import { Icon } from "../../../shell/kit/icon";
import { propsAt, type ElementView } from "../element-view";
import { switchFeature } from "./edits";
import { FEATURE_GROUPS, FEATURES, anyFeatureChanged, featureOn, type Feature, type FeatureSource } from "./settings";
import { TYPOGRAPHY_TEXTS as T } from "./texts";

function sourcesOf(view: ElementView): FeatureSource[] {
  return view.elements.map((e) => {
    const own = propsAt(view.engine, e, view.variant);
    const computed = e.id === view.node.id ? view.computed : computedStyleOf(e.id);
    return { value: own.value as Record<string, unknown>, inherited: own.inherited as Record<string, unknown>, computedNumeric: computed?.fontVariantNumeric };
  });
}

function FeatureBox({ view, feature, sources }: { view: ElementView; feature: Feature; sources: FeatureSource[] }) {
  const states = sources.map((s) => featureOn(feature, s));
  const on = states.every(Boolean);
  const mixed = !on && states.some(Boolean);
  const ref = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (ref.current) ref.current.indeterminate = mixed;
  }, [mixed]);
  return (
    <label className="flex h-6 items-center gap-1.5 text-xs text-neutral-200">
      <input ref={ref} type="checkbox" checked={on} onChange={() => switchFeature(view, feature, !on)} />
      <span className="min-w-0 flex-1 truncate">{feature.label}</span>
      <span className="font-mono text-[10px] text-neutral-500">{feature.tag}</span>
    </label>
  );
}

export function FontFeatures({ view }: { view: ElementView }) {
  const [open, setOpen] = useState(false);
  const sources = sourcesOf(view);
  const changed = sources.some(anyFeatureChanged);
  return (
    <div className="relative">
      <button
        type="button"
        aria-label={T.fontFeatures}
        aria-expanded={open}
        onClick={() => setOpen(!open)}
        className="relative flex size-6 items-center justify-center rounded text-neutral-400 hover:bg-neutral-800 hover:text-neutral-100"
      >
        <Icon icon={Settings2} size={12} />
        {changed ? <span aria-hidden className="absolute right-0.5 top-0.5 size-1.5 rounded-full bg-sky-400" /> : null}
      </button>
      {open ? (
        <div role="dialog" aria-label={T.fontFeatures} className="absolute right-0 z-20 mt-1 w-56 rounded border border-neutral-700 bg-neutral-900 p-2 shadow-lg">
          {FEATURE_GROUPS.map((group) => (
            <div key={group} role="group" aria-label={group} className="mb-1">
              <p className="text-[10px] font-medium uppercase text-neutral-500">{group}</p>
              {FEATURES.filter((f) => f.group === group).map((f) => (
                <FeatureBox key={f.tag} view={view} feature={f} sources={sources} />
              ))}
            </div>
          ))}
        </div>
      ) : null}
    </div>
  );
}
