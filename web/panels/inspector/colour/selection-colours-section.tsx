// "Selection colours": each colour used inside the selection once, with how often it is used; a
// change rewrites every use in one history entry per gesture.

import { useCallback, useMemo, useState, useSyncExternalStore } from "react";
import { useStore } from "zustand";
import { Popover } from "@base-ui-components/react/popover";
import { printTheme, shortTokenName } from "../../../document/theme";
import type { TabContext } from "../../../session/design/context";
import { useClassEngine } from "../../../session/styles";
import type { ClassEngine } from "../../../document/class-engine";
import type { DesignDocument } from "../../../document/model";
import { colourParts, colourToCss, isTokenRef, withAlpha, type ThemeTokens } from "../../../session/values";
import { InspectorSection } from "../../kit/sections";
import { tabRun, type Run } from "../element-view";
import { ColourPicker } from "./colour-picker";
import { recolourOps, selectionColours, selectionElements, type SelectionColour } from "./selection-colours";
import { swatchBackground } from "./swatch";
import { COLOUR_TEXTS as T } from "./texts";

export interface SelectionColoursSectionProps {
  /** The document now; read again at every write so a drag builds on its own last step. */
  doc: () => DesignDocument;
  selection: readonly string[];
  /** Null until the class engine is ready; the section waits for it. */
  engine: ClassEngine | null;
  run: Run;
}

/** A row's name: the token's short name or the hex without "#", with the alpha below 100 %. */
export function colourName(value: SelectionColour["value"], tokens: ThemeTokens): string {
  const { base, alpha } = colourParts(value);
  const name = isTokenRef(base) ? shortTokenName(base.token.startsWith("--") ? base.token : `--color-${base.token}`) : (colourToCss(withAlpha(base, 1), tokens) ?? String(base)).replace(/^#/, "");
  return alpha < 1 ? `${name} ${Math.round(alpha * 100)}%` : name;
}

export function SelectionColoursSection({ doc, selection, engine, run }: SelectionColoursSectionProps) {
  if (!engine) return null;
  const rows = selectionColours(selectionElements(doc(), selection), engine);
  if (rows.length < 2) return null;
  return (
    <InspectorSection id="selection-colours" title={T.selectionColours}>
      <div className="flex flex-col gap-1 px-3 pb-2">
        {rows.map((row, index) => (
          // Rows keep their place while a drag changes their colour, so the open picker stays open.
          <SelectionColourRow key={index} row={row} index={index} doc={doc} engine={engine} run={run} />
        ))}
      </div>
    </InspectorSection>
  );
}

function SelectionColourRow({ row, index, doc, engine, run }: { row: SelectionColour; index: number; doc: () => DesignDocument; engine: ClassEngine; run: Run }) {
  const [open, setOpen] = useState(false);
  const tokens = doc().theme.tokens;
  const name = colourName(row.value, tokens);
  const css = colourToCss(row.value, tokens);
  return (
    <div className="flex items-center gap-1.5 text-xs text-neutral-300">
      <Popover.Root open={open} onOpenChange={setOpen}>
        <Popover.Trigger aria-label={T.uses(name, row.uses.length)} className="flex h-7 min-w-0 flex-1 items-center gap-1.5 rounded px-1 hover:bg-neutral-800">
          <span aria-hidden="true" className="size-4 shrink-0 rounded border border-neutral-700" style={{ background: swatchBackground(css) }} />
          <span className="min-w-0 flex-1 truncate text-left font-mono">{name}</span>
          <span aria-hidden="true" className="tabular-nums text-neutral-500">{row.uses.length}</span>
        </Popover.Trigger>
        <Popover.Portal>
          <Popover.Positioner side="left" sideOffset={12} className="z-50">
            <Popover.Popup className="rounded-md border border-neutral-700 bg-neutral-900 shadow-xl outline-none">
              <ColourPicker
                value={css}
                tokens={tokens}
                currentToken={isTokenRef(row.value) ? row.value.token : undefined}
                onChange={(colour, key) =>
                  run(T.changeSelectionColour, () => recolourOps(doc(), engine, row.uses, colour), `selection-colour:${index}:${key}`)
                }
              />
            </Popover.Popup>
          </Popover.Positioner>
        </Popover.Portal>
      </Popover.Root>
    </div>
  );
}

/** The section over a design tab: its document, selection and class engine. */
export function TabSelectionColours({ ctx }: { ctx: TabContext }) {
  const { store } = ctx.session;
  const doc = useSyncExternalStore(useCallback((l) => store.subscribe(l), [store]), () => store.document());
  const selection = useStore(ctx.ui, (s) => s.selection);
  const themeCss = useMemo(() => printTheme(doc.theme), [doc.theme]);
  const engine = useClassEngine(themeCss);
  const run = useMemo(() => tabRun(ctx), [ctx]);
  return <SelectionColoursSection doc={() => store.document()} selection={selection} engine={engine} run={run} />;
}
