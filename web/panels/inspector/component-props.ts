// The props of a component as inspector rows, for its instances and its frames, and how a change is written.

import type { InstanceProp, Literal, Prop } from "../../document/model";

export type PropControl = "variant" | "boolean" | "number" | "string" | "classes" | "slot";

/** A string prop that holds classes is edited as a class list. */
export const isClassListProp = (prop: Prop) =>
  prop.type.kind === "string" && (prop.name === "className" || prop.name === "class" || prop.name.endsWith("ClassName"));

export function propControl(prop: Prop): PropControl {
  if (isClassListProp(prop)) return "classes";
  switch (prop.type.kind) {
    case "variant":
    case "boolean":
    case "number":
    case "string":
      return prop.type.kind;
    default:
      return "slot";
  }
}

/** The prop's default (object defaults are not shown), or the parent prop an instance binds it to, in braces. */
export function propPlaceholder(prop: Prop, bound?: InstanceProp): string | undefined {
  if (bound?.value.kind === "prop") return `{${bound.value.prop}}`;
  if (prop.default === undefined || typeof prop.default === "object") return undefined;
  return String(prop.default);
}

/** The literal an instance or item sets for the prop, if any. */
export function literalOf(value: InstanceProp["value"] | undefined): Literal | undefined {
  return value?.kind === "literal" ? value.value : undefined;
}

/** The instance's props with this one replaced at its position (appended when absent), or removed without a value. */
export function withInstanceProp(props: readonly InstanceProp[], name: string, value: Literal | undefined): InstanceProp[] {
  const at = props.findIndex((p) => p.name === name);
  const rest = props.filter((p) => p.name !== name);
  if (value === undefined) return rest;
  const entry: InstanceProp = { name, value: { kind: "literal", value } };
  if (at < 0) return [...rest, entry];
  return [...rest.slice(0, at), entry, ...rest.slice(at)];
}

/** A class-list prop's value: its unique classes joined by blanks, none when empty. */
export function classListValue(text: string): string | undefined {
  const classes = [...new Set(text.split(/\s+/).filter(Boolean))];
  return classes.length > 0 ? classes.join(" ") : undefined;
}

/** Reset overrides: the props set to a literal fall back to the component's defaults; bindings stay. */
export const withoutLiteralProps = (props: readonly InstanceProp[]): InstanceProp[] => props.filter((p) => p.value.kind !== "literal");
