// The element view: what one inspected element shows at one variant, and how the sections write to it and
// to every other selected element at once.

import type { ClassEngine, StyleProps, WriteProps } from "../../document/class-engine";
import type { DesignDocument, ElementNode, Operation, Token } from "../../document/model";
import { differingKeys, isStateVariant, mergeProps, valueAtVariant, type PropSet } from "../../session/values";
import { stylePatch } from "../../session/styles";
import type { TabContext } from "../../session/design/context";
import { tryEdit } from "../../session/editing/apply";
import { LABELS } from "./texts";

/** The session's run function: one labelled batch, one history entry (none when the batch is empty). */
export type Run = (label: string, ops: readonly Operation[] | (() => readonly Operation[]), mergeKey?: string) => boolean;

/** The tab's run function: one history entry per batch, an empty batch none, a throw shown as a notice. */
export function tabRun(ctx: Pick<TabContext, "session" | "ui">): Run {
  return (label, ops, mergeKey) => tryEdit(ctx, label, typeof ops === "function" ? ops : () => ops, mergeKey);
}

export interface ElementView {
  /** The inspected element. */
  node: ElementNode;
  /** The inspected element followed by the other selected elements. */
  elements: readonly ElementNode[];
  /** `base`, a container breakpoint or a state. */
  variant: string;
  /** The style properties set at this variant. */
  value: StyleProps;
  /** The style properties in effect here from lower variants. */
  inherited: StyleProps;
  /** Keys whose effective values differ among `elements`; empty for one element. */
  mixed: ReadonlySet<string>;
  /** The parent element's layout at this variant (at `base` for a state). */
  parentLayout: StyleProps | null;
  tokens: readonly Token[];
  /** The computed style of the node's rendered element on the canvas. */
  computed: CSSStyleDeclaration | null;
  write(props: WriteProps, mergeKey?: string): void;
  edit(label: string, perElement: (element: ElementNode) => readonly Operation[], mergeKey?: string): void;
  run: Run;
  engine: ClassEngine;
  /** The document now, for sections whose edits reach the theme or the head. */
  doc: () => DesignDocument;
}

/** What an element shows at a variant: its own props there and what it inherits. */
export function propsAt(engine: ClassEngine, element: ElementNode, variant: string): { value: StyleProps; inherited: StyleProps } {
  const read = engine.read(element.className.classes);
  return valueAtVariant(read as unknown as { props: PropSet; byVariant: Record<string, PropSet> }, variant) as { value: StyleProps; inherited: StyleProps };
}

/** The effective props: inherited overlaid with what is set. */
export function effectiveAt(engine: ClassEngine, element: ElementNode, variant: string): StyleProps {
  const { value, inherited } = propsAt(engine, element, variant);
  return mergeProps(inherited as PropSet, value as PropSet) as StyleProps;
}

export interface ElementViewInput {
  engine: ClassEngine;
  /** The document now; read again at every write so a gesture builds on its own last step. */
  doc: () => DesignDocument;
  node: ElementNode;
  elements: readonly ElementNode[];
  variant: string;
  run: Run;
  computed?: CSSStyleDeclaration | null;
}

export function elementView({ engine, doc, node, elements, variant, run, computed = null }: ElementViewInput): ElementView {
  const all = elements.length > 0 && elements[0].id === node.id ? elements : [node, ...elements.filter((e) => e.id !== node.id)];
  const { value, inherited } = propsAt(engine, node, variant);
  const mixed = all.length < 2 ? new Set<string>() : differingKeys(all.map((e) => effectiveAt(engine, e, variant) as PropSet));
  const document = doc();
  const parent = node.parentId ? document.nodes.get(node.parentId) : undefined;
  const parentLayout = parent?.kind === "element" ? effectiveAt(engine, parent, isStateVariant(variant) ? "base" : variant) : null;
  const current = (e: ElementNode) => {
    const now = doc().nodes.get(e.id);
    return now?.kind === "element" ? now : null;
  };
  const edit: ElementView["edit"] = (label, perElement, mergeKey) =>
    run(label, () => all.flatMap((e) => {
      const now = current(e);
      return now ? perElement(now) : [];
    }), mergeKey);
  return {
    node,
    elements: all,
    variant,
    value,
    inherited,
    mixed,
    parentLayout,
    tokens: document.theme.tokens,
    computed,
    write: (props, mergeKey) => edit(LABELS.style, (e) => stylePatch(engine, e, props, variant), mergeKey),
    edit,
    run,
    engine,
    doc,
  };
}

/** A bound field's placeholder: "Mixed", else the inherited value, else the computed CSS value (px as a number). */
export function boundPlaceholder(view: ElementView, key: keyof StyleProps, cssProperty?: string, show: (v: unknown) => string = String): string | undefined {
  if (view.mixed.has(key)) return "Mixed";
  const inherited = view.inherited[key];
  if (inherited !== undefined) return show(inherited);
  const css = cssProperty ? view.computed?.getPropertyValue(cssProperty).trim() : "";
  if (!css) return undefined;
  const px = /^(-?\d*\.?\d+)px$/.exec(css);
  return px ? String(Math.round(Number(px[1]) * 100) / 100) : css;
}
