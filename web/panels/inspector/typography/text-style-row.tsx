// The text style row: the style select, and update and detach for an applied style or create from the layer.

import { useState } from "react";
import { Button } from "../../../shell/kit/button";
import type { ElementView } from "../element-view";
import { SelectField, TextField } from "../fields";
import { applyTextStyle, createTextStyle, detachTextStyle, updateTextStyle } from "./edits";
import { appliedStyleKey, textStyleKeys, textStyleName } from "./text-styles";
import { TYPOGRAPHY_TEXTS as T } from "./texts";

export function TextStyleRow({ view }: { view: ElementView }) {
  const [creating, setCreating] = useState(false);
  const [name, setName] = useState("");
  const keys = textStyleKeys(view.tokens);
  const size = view.value.fontSize ?? view.inherited.fontSize;
  // A size token of the built-in scale (text-2xl) is no style of this design until the theme defines it.
  const appliedKey = view.mixed.has("fontSize") ? undefined : appliedStyleKey(size);
  const applied = appliedKey !== undefined && keys.includes(appliedKey) ? appliedKey : undefined;
  const create = () => {
    createTextStyle(view, name);
    setCreating(false);
    setName("");
  };
  return (
    <div className="flex flex-col gap-1.5">
      <div className="flex flex-wrap items-center gap-1">
        <div className="min-w-0 basis-full">
          <SelectField
            label={T.textStyle}
            value={applied}
            mixed={view.mixed.has("fontSize")}
            placeholder={applied ? T.detachStyle : T.noTextStyle}
            options={keys.map((key) => ({ value: key, label: textStyleName(key) }))}
            onChange={(key) => (key === undefined ? applied && detachTextStyle(view, applied) : applyTextStyle(view, key))}
          />
        </div>
        {applied ? (
          <>
            <Button size="sm" variant="ghost" onClick={() => updateTextStyle(view, applied)}>
              {T.updateStyle}
            </Button>
            <Button size="sm" variant="ghost" onClick={() => detachTextStyle(view, applied)}>
              {T.detachStyle}
            </Button>
          </>
        ) : (
          <Button size="sm" variant="ghost" aria-expanded={creating} onClick={() => setCreating(!creating)}>
            {T.createStyle}
          </Button>
        )}
      </div>
      {creating && !applied ? (
        <div role="dialog" aria-label={T.createStyle} className="flex items-center gap-1">
          <div className="min-w-0 flex-1">
            <TextField label={T.textStyleName} value={name} placeholder={T.textStylePlaceholder} onChange={(v) => setName(v ?? "")} />
          </div>
          <Button size="sm" onClick={create}>
            {T.create}
          </Button>
        </div>
      ) : null}
    </div>
  );
}
