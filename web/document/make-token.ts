// Making a theme token from a layer's style: which style properties can become a token,
// their single value, and the operations that add the token and point the layer at it.

import { classEngineFor, type ClassEngine } from "./class-engine";
import type { StyleProps, WriteProps } from "./class-engine/slots";
import type { DesignDocument, ElementNode, NodeId, Operation } from "./model";
import { printTheme } from "./theme/theme";
import { setToken, themeOperation, tokenNameFrom } from "./theme/edits";

export type TokenProperty = "background" | "colour" | "borderColour" | "gap" | "padding" | "radius";

export const TOKEN_PROPERTIES: Record<TokenProperty, { namespace: "color" | "spacing" | "radius" }> = {
  background: { namespace: "color" },
  colour: { namespace: "color" },
  borderColour: { namespace: "color" },
  gap: { namespace: "spacing" },
  padding: { namespace: "spacing" },
  radius: { namespace: "radius" },
};

export const NO_SINGLE_VALUE_NOTICE = "This layer has no single value there to make a token from";
export const NO_SINGLE_VALUE = "The layer has no single value there to make a token from.";
export const NO_STYLE = "Select a layer with a style.";
export const MAKE_TOKEN_LABEL = "Make token";
export const MAKE_TOKEN_FAILED = "Could not make the token";

/** The token property an inspector field's label stands for. */
export function propertyOfLabel(label: string): TokenProperty | undefined {
  if (/^Fill\b/.test(label)) return "background";
  if (label.startsWith("Text colour")) return "colour";
  if (label.startsWith("Border colour")) return "borderColour";
  return ({ Gap: "gap", Padding: "padding", Radius: "radius" } as Record<string, TokenProperty>)[label];
}

/** The layer's own element, or a text node's parent element. */
export function tokenElementOf(doc: DesignDocument, id: NodeId): ElementNode | undefined {
  const node = doc.nodes.get(id);
  if (node?.kind === "element") return node;
  if (node?.kind === "text" && node.parentId !== null) {
    const parent = doc.nodes.get(node.parentId);
    if (parent?.kind === "element") return parent;
  }
  return undefined;
}

const allSame = (values: unknown[]): number | undefined =>
  values.length === 4 && typeof values[0] === "number" && values.every((v) => v === values[0]) ? (values[0] as number) : undefined;

/** The property's one value as CSS text; none when it has no single value there. */
export function singleValue(props: StyleProps, property: TokenProperty): string | undefined {
  switch (property) {
    case "background":
    case "colour":
    case "borderColour": {
      const v = props[property];
      return typeof v === "string" && v !== "" ? v : undefined;
    }
    case "gap":
      return typeof props.gap === "number" ? `${props.gap}px` : undefined;
    case "padding": {
      const p = props.padding;
      const n = p && allSame([p.top, p.right, p.bottom, p.left]);
      return n === undefined ? undefined : `${n}px`;
    }
    case "radius": {
      const r = props.radius;
      const n = r && allSame([r.topLeft, r.topRight, r.bottomRight, r.bottomLeft]);
      return n === undefined ? undefined : `${n}px`;
    }
  }
}

/** The property to make a token from: the one given, else the first colour with a single value. */
export function tokenCandidate(engine: ClassEngine, element: ElementNode, property?: TokenProperty): { property: TokenProperty; value: string } | undefined {
  const props = engine.read(element.className.classes).props;
  const order: TokenProperty[] = property ? [property] : ["background", "colour", "borderColour"];
  for (const p of order) {
    const value = singleValue(props, p);
    if (value !== undefined) return { property: p, value };
  }
  return undefined;
}

function tokenWrite(property: TokenProperty, name: string): WriteProps {
  const token = { token: name };
  if (property === "padding") return { padding: { top: token, right: token, bottom: token, left: token } };
  if (property === "radius") return { radius: { topLeft: token, topRight: token, bottomRight: token, bottomLeft: token } };
  return { [property]: token };
}

/** The theme with the new token and the layer's classes rewritten to use it. */
export async function makeTokenOps(doc: DesignDocument, engine: ClassEngine, layerId: NodeId, property: TokenProperty, typed: string): Promise<Operation[]> {
  const element = tokenElementOf(doc, layerId);
  if (!element) throw new Error(NO_STYLE);
  const found = tokenCandidate(engine, element, property);
  if (!found) throw new Error(NO_SINGLE_VALUE);
  const name = tokenNameFrom(TOKEN_PROPERTIES[property].namespace, typed);
  if (doc.theme.tokens.some((t) => t.name === name)) throw new Error(`The theme already has ${name}.`);
  const theme = setToken(doc.theme, name, found.value);
  const next = await classEngineFor(printTheme(theme));
  // The engine keeps a class whose value already equals the one written, so the old value goes first.
  const cleared = next.write(element.className.classes, { [property]: null });
  const classes = next.write(cleared, tokenWrite(property, name));
  return [...themeOperation(theme), { op: "patch", id: element.id, set: { className: { ...element.className, classes } } }];
}
