// The sections of an inspected element, in their one order: the breakpoint select, the state tabs, the
// caller's extra sections, typography (first when the element holds text), layout, size and position,
// appearance, fill to texture, typography (last otherwise) and the classes.

import { useEffect, useState, type JSX } from "react";
import type { ClassEngine } from "../../document/class-engine";
import type { DesignDocument, ElementNode } from "../../document/model";
import type { UiStore } from "../../session/canvas/ui-store";
import { BREAKPOINTS, STATES, supportsStates } from "../../session/values";
import { cn } from "../../shell/kit/cn";
import { ClassesSection } from "./classes-section";
import { FillsSection, InspectorUiContext } from "./colour";
import { elementView, type ElementView, type Run } from "./element-view";
import { SelectField } from "./fields";
import { AppearanceSection, BorderSection, EffectsSection, LayoutSection, PositionSection, SizeSection, TextureSection } from "./sections";
import { INSPECTOR_TEXTS as T } from "./texts";
import { TypographySection } from "./typography";
import { VectorAppearanceSection, VectorFillSection, VectorPositionSection, VectorStrokeSection, VectorTextSection } from "./vector";

export type ElementSection = (props: { view: ElementView }) => JSX.Element | null;

export interface ElementSectionRow {
  id: string;
  Section: ElementSection;
  /** Typography: before the style sections when the element has a direct text child, after them otherwise. */
  typography?: true;
  /** Left out while a state is chosen. */
  notInStates?: true;
}

// Each owner adds its own rows here, in this order, one line each.
export const ELEMENT_SECTIONS: readonly ElementSectionRow[] = [
  // typography
  { id: "typography", Section: TypographySection, typography: true },

  // layout, size, position
  { id: "layout", Section: LayoutSection, notInStates: true },
  { id: "size", Section: SizeSection, notInStates: true },
  { id: "position", Section: PositionSection, notInStates: true },

  // appearance
  { id: "appearance", Section: AppearanceSection },

  // fill, shader, border, effects, texture
  { id: "fill", Section: FillsSection },
  { id: "border", Section: BorderSection },
  { id: "effects", Section: EffectsSection },
  { id: "texture", Section: TextureSection },
];

// Layers inside an svg get these instead of the style sections; an svg root gets the `svgRoot` ones in front of its own.
export const VECTOR_SECTIONS: readonly (ElementSectionRow & { svgRoot?: true })[] = [
  { id: "vector-position", Section: VectorPositionSection },
  { id: "vector-text", Section: VectorTextSection },
  { id: "vector-fill", Section: VectorFillSection, svgRoot: true },
  { id: "vector-stroke", Section: VectorStrokeSection, svgRoot: true },
  { id: "vector-appearance", Section: VectorAppearanceSection },
];

/** The sections a frame's root element gets after the Frame section. */
export const FRAME_SECTION_IDS: ReadonlySet<string> = new Set(["layout", "fill", "shader", "border", "effects", "texture"]);

export const hasTextChild = (doc: DesignDocument, element: ElementNode) => element.childIds.some((id) => doc.nodes.get(id)?.kind === "text");

/** The rows in drawing order for an element: typography moves by whether it holds text, and states drop layout. */
export function sectionRows(rows: readonly ElementSectionRow[], holdsText: boolean, inState: boolean): ElementSectionRow[] {
  const shown = rows.filter((r) => !(inState && r.notInStates));
  const typography = shown.filter((r) => r.typography);
  const style = shown.filter((r) => !r.typography);
  return holdsText ? [...typography, ...style] : [...style, ...typography];
}

/** "All sizes" for `base`, then each breakpoint, marked "(set)" where the element has props. */
export function breakpointOptions(engine: ClassEngine, element: ElementNode) {
  const byVariant = engine.read(element.className.classes).byVariant;
  return BREAKPOINTS.slice(1).map((b) => ({ value: b, label: byVariant[b] && Object.keys(byVariant[b]).length > 0 ? T.setAt(b) : b }));
}

export interface ElementSectionsProps {
  engine: ClassEngine;
  doc: () => DesignDocument;
  node: ElementNode;
  elements: readonly ElementNode[];
  run: Run;
  ui: UiStore;
  themeCss: string;
  computed?: CSSStyleDeclaration | null;
  /** The caller's sections after the state tabs (the vector fill and stroke of an svg root). */
  extra?: readonly ElementSection[];
  rows?: readonly ElementSectionRow[];
}

export function ElementSections(props: ElementSectionsProps) {
  const { engine, doc, node, elements, run, ui, themeCss, computed, extra = [], rows = ELEMENT_SECTIONS } = props;
  const [breakpoint, setBreakpoint] = useState<string>("base");
  const [state, setState] = useState<string | null>(null);
  const [preview, setPreview] = useState(true);
  const states = supportsStates(node);
  const chosenState = states ? state : null;
  const variant = chosenState ?? breakpoint;

  // The canvas shows the element in the chosen state while the box is checked; leaving clears it.
  useEffect(() => {
    if (!chosenState || !preview) return;
    ui.setState({ statePreview: { id: node.id, state: chosenState } });
    return () => {
      if (ui.getState().statePreview?.id === node.id) ui.setState({ statePreview: null });
    };
  }, [ui, node.id, chosenState, preview]);

  const view = elementView({ engine, doc, node, elements, variant, run, computed });
  const byVariant = engine.read(node.className.classes).byVariant;
  const isSet = (v: string) => !!byVariant[v] && Object.keys(byVariant[v]).length > 0;
  const document = doc();

  return (
    <InspectorUiContext.Provider value={ui}>
      {chosenState ? null : (
        <div className="border-b border-neutral-800 px-3 py-1.5">
          <SelectField
            label={T.breakpoint}
            value={breakpoint === "base" ? undefined : breakpoint}
            placeholder={T.allSizes}
            options={breakpointOptions(engine, node)}
            onChange={(v) => setBreakpoint(v ?? "base")}
          />
        </div>
      )}
      {states ? (
        <div className="flex flex-col gap-1.5 border-b border-neutral-800 px-3 py-1.5">
          <div role="tablist" aria-label={T.state} className="flex gap-0.5 rounded bg-neutral-800 p-0.5">
            {[{ name: null, label: T.defaultState }, ...STATES].map((s) => (
              <button
                key={s.label}
                type="button"
                role="tab"
                aria-selected={chosenState === s.name}
                onClick={() => setState(s.name)}
                className={cn("relative h-6 flex-1 rounded text-[11px] text-neutral-400", chosenState === s.name && "bg-neutral-700 text-neutral-100")}
              >
                {s.label}
                {s.name && isSet(s.name) ? <span role="img" aria-label={T.set} className="absolute right-0.5 top-0.5 size-1 rounded-full bg-sky-400" /> : null}
              </button>
            ))}
          </div>
          {chosenState ? (
            <label className="flex items-center gap-1.5 text-xs text-neutral-300">
              <input type="checkbox" checked={preview} onChange={(event) => setPreview(event.target.checked)} />
              {T.previewOnCanvas}
            </label>
          ) : null}
        </div>
      ) : null}
      {extra.map((Extra, index) => (
        <Extra key={`extra-${index}`} view={view} />
      ))}
      {sectionRows(rows, hasTextChild(document, node), chosenState !== null).map(({ id, Section }) => (
        <Section key={id} view={view} />
      ))}
      <ClassesSection view={view} themeCss={themeCss} />
    </InspectorUiContext.Provider>
  );
}
