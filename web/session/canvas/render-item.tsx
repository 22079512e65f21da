// Draws a canvas item of the document straight as React elements, without printing
// TSX, the way the design's own code would draw it: props, variant maps, toggles and
// conditions are evaluated here, unsafe markup is left out, and components that cannot
// be drawn show a placeholder.

import { createElement, Fragment, memo, useMemo, useSyncExternalStore, type CSSProperties, type ReactNode } from "react";
import type {
  ClassName, Component, Condition, DesignDocument, ElementNode, InstanceNode, Item, Literal, Node, NodeId,
} from "../../document/model";
import { conditionHolds, isSimpleCondition } from "../../document/conditions";
import { isAttributeRendered, isElementRendered } from "../../document/safety";
import type { DocumentStore } from "../../document/store";

/** How the renderer reads a node; the canvas passes one that subscribes to that node. */
export type NodeReader = (id: NodeId) => Node | undefined;

/** Nodes to draw and the context they belong to (null: where they end up). */
export interface NodeSlot {
  ids: NodeId[];
  ctx: RenderContext | null;
}

export type PropValue = Literal | NodeSlot;

export interface RenderScope {
  components: ReadonlyMap<string, Component>;
  /** Whether to write the layer-id attributes. */
  ids: boolean;
  node: NodeReader;
}

/** One level of component rendering. */
export interface RenderContext {
  scope: RenderScope;
  component: string;
  props: ReadonlyMap<string, PropValue>;
  /** Names of the components being drawn, outermost first. */
  stack: readonly string[];
}

export interface RenderItemOptions {
  ids?: boolean;
  node?: NodeReader;
}

// Texts of the placeholders.
export const missingComponentText = (name: string) => `There is no component named ${name}.`;
export const LOCKED_TEXT = "Locked: its code is outside what Plovik edits, and the file still runs it.";
export const containsItselfText = (name: string) => `${name} contains itself.`;

const PLACEHOLDER_STYLE: CSSProperties = {
  display: "flex",
  flexDirection: "column",
  gap: 4,
  minWidth: 160,
  padding: 12,
  border: "1px dashed #8e8e93",
  borderRadius: 8,
  color: "#8e8e93",
  font: "12px/1.4 system-ui, sans-serif",
};

// React refuses (and throws on) tag names that are not names at all.
const TAG_NAME = /^[A-Za-z][A-Za-z0-9._:-]*$/;

function isSlot(value: PropValue | undefined): value is NodeSlot {
  return typeof value === "object" && value !== null;
}

/** Why a component cannot be drawn at this level, or null when it can. */
export function placeholderMessage(components: ReadonlyMap<string, Component>, name: string, stack: readonly string[]): string | null {
  const comp = components.get(name);
  if (!comp) return missingComponentText(name);
  if (comp.locked) {
    const first = comp.locked.diagnostics[0];
    return first ? `${LOCKED_TEXT} ${first.message} (line ${first.line}, column ${first.column})` : LOCKED_TEXT;
  }
  if (stack.includes(name)) return containsItselfText(name);
  return null;
}

function Placeholder({ name, message, chain }: { name: string; message: string; chain: string }) {
  return (
    <div data-plovik-placeholder={name} data-pv-i={chain || undefined} style={PLACEHOLDER_STYLE}>
      <strong>{name}</strong>
      <span>{message}</span>
    </div>
  );
}

/** The props of a component before the item or instance overrides them. */
function defaultProps(comp: Component): Map<string, PropValue> {
  const props = new Map<string, PropValue>();
  for (const p of comp.props) {
    if (p.default === undefined) continue;
    props.set(p.name, typeof p.default === "object" ? { ids: [p.default.instance], ctx: null } : p.default);
  }
  return props;
}

export function itemProps(comp: Component, item: Item): Map<string, PropValue> {
  const props = defaultProps(comp);
  for (const [name, value] of Object.entries(item.props)) props.set(name, value);
  return props;
}

export function instanceProps(comp: Component, node: InstanceNode, outer: RenderContext): Map<string, PropValue> {
  const props = defaultProps(comp);
  for (const p of node.props) {
    const v = p.value;
    if (v.kind === "literal") props.set(p.name, v.value);
    else if (v.kind === "node") props.set(p.name, { ids: [v.id], ctx: outer });
    else {
      const passed = outer.props.get(v.prop);
      // Like a destructuring default in the component's code, an undefined prop keeps the default.
      if (passed !== undefined) props.set(p.name, isSlot(passed) && passed.ctx === null ? { ids: passed.ids, ctx: outer } : passed);
    }
  }
  if (node.childIds.length > 0) props.set("children", { ids: node.childIds, ctx: outer });
  return props;
}

function variantClasses(ctx: RenderContext, mapName: string, value: PropValue | undefined): string {
  if (typeof value !== "string") return "";
  const own = ctx.scope.components.get(ctx.component)?.variantMaps.find((m) => m.name === mapName);
  let map = own;
  if (!map) {
    for (const c of ctx.scope.components.values()) {
      map = c.variantMaps.find((m) => m.name === mapName);
      if (map) break;
    }
  }
  return map && Object.hasOwn(map.classes, value) ? map.classes[value] : "";
}

/** The class attribute of an element: literal classes, then the non-empty values of its parts. */
export function classNameOf(className: ClassName, ctx: RenderContext): string | undefined {
  const words = [...className.classes];
  for (const part of className.parts) {
    const value = ctx.props.get(part.prop);
    let text = "";
    if (part.kind === "toggle") {
      const on = part.equals !== undefined ? value === part.equals : Boolean(value);
      text = on ? part.on : part.off;
    } else if (part.kind === "prop") {
      text = typeof value === "string" || typeof value === "number" ? String(value) : "";
    } else {
      text = variantClasses(ctx, part.map, value);
    }
    if (text) words.push(text);
  }
  return words.length > 0 ? words.join(" ") : undefined;
}

/** What a condition gives: true, false, or the number 0 of a count tested for truthiness. */
export function conditionValue(when: Condition, props: ReadonlyMap<string, PropValue>): boolean | number {
  if (isSimpleCondition(when) && when.op === "truthy") {
    const v = props.get(when.prop);
    if (v === 0) return 0;
  }
  return conditionHolds(when, ({ prop, op, value }) => {
    const v = props.get(prop);
    switch (op) {
      case "truthy": return Boolean(v);
      case "falsy": return !v;
      case "eq": return v === value;
      case "neq": return v !== value;
    }
  });
}

function attributesOf(node: ElementNode, ctx: RenderContext): [string, unknown][] {
  const attrs: [string, unknown][] = [];
  for (const a of node.attrs) {
    const v = a.value;
    let value: unknown;
    if (v.kind === "literal") value = v.value;
    else if (v.kind === "style") value = Object.fromEntries(v.entries);
    else {
      const passed = ctx.props.get(v.prop);
      if (passed === undefined || isSlot(passed)) continue;
      value = passed;
    }
    attrs.push([a.name, value]);
  }
  return attrs;
}

interface NodeViewProps {
  id: NodeId;
  ctx: RenderContext;
  /** Ids of the instances this node is the root of, outermost first, space-separated. */
  chain: string;
}

function renderChildren(ids: readonly NodeId[], ctx: RenderContext, chain: string): ReactNode {
  return ids.map((id) => <NodeView key={id} id={id} ctx={ctx} chain={chain} />);
}

// A plain function rather than a component: it holds no state, and a fiber less per element counts in large designs.
function elementView(node: ElementNode, ctx: RenderContext, chain: string): ReactNode {
  const attrs = attributesOf(node, ctx);
  if (!TAG_NAME.test(node.tag) || !isElementRendered(node.tag, attrs)) return null;
  const props: Record<string, unknown> = {};
  for (const [name, value] of attrs) {
    if (!isAttributeRendered(name, value)) continue;
    if (name.toLowerCase() === "style" && (typeof value !== "object" || value === null)) continue;
    props[name] = value;
  }
  const className = classNameOf(node.className, ctx);
  if (className !== undefined) props.className = className;
  if (ctx.scope.ids) {
    props["data-pv"] = node.id;
    if (chain) props["data-pv-i"] = chain;
  }
  return createElement(node.tag, props, node.childIds.length > 0 ? renderChildren(node.childIds, ctx, "") : undefined);
}

function InstanceView({ node, ctx, chain }: { node: InstanceNode; ctx: RenderContext; chain: string }) {
  const inner = chain ? `${chain} ${node.id}` : node.id;
  const { components } = ctx.scope;
  const comp = components.get(node.of);
  const message = placeholderMessage(components, node.of, ctx.stack);
  // Keeps the inner context stable while neither this node nor the outer context changes, so memoised layers below skip.
  const innerCtx = useMemo<RenderContext | null>(
    () => (comp && message === null
      ? { scope: ctx.scope, component: comp.name, props: instanceProps(comp, node, ctx), stack: [...ctx.stack, comp.name] }
      : null),
    [comp, message, node, ctx],
  );
  if (message !== null || !innerCtx || !comp) return <Placeholder name={node.of} message={message ?? ""} chain={ctx.scope.ids ? inner : ""} />;
  if (comp.rootId === null) return null;
  return <NodeView id={comp.rootId} ctx={innerCtx} chain={inner} />;
}

function NodeViewInner({ id, ctx, chain }: NodeViewProps): ReactNode {
  const node = ctx.scope.node(id);
  if (!node) return null;
  switch (node.kind) {
    case "element":
      return elementView(node, ctx, chain);
    case "instance":
      return <InstanceView node={node} ctx={ctx} chain={chain} />;
    case "text":
      return node.value;
    case "comment":
      return null;
    case "fragment":
      return <Fragment>{renderChildren(node.childIds, ctx, chain)}</Fragment>;
    case "if": {
      const result = conditionValue(node.when, ctx.props);
      if (typeof result === "number") return String(result);
      return result ? <Fragment>{renderChildren(node.childIds, ctx, chain)}</Fragment> : null;
    }
    case "ref": {
      const value = ctx.props.get(node.prop);
      if (isSlot(value)) return <Fragment>{renderChildren(value.ids, value.ctx ?? ctx, chain)}</Fragment>;
      if (typeof value === "string" || typeof value === "number") return value;
      return null;
    }
  }
}

/** One layer, re-rendered only when its node (through the reader), its context or its chain changes. */
export const NodeView = memo(NodeViewInner);

interface ItemFrameProps {
  item: Item;
  components: ReadonlyMap<string, Component>;
  ids: boolean;
  node: NodeReader;
}

/** The item frame: position, size, component name and theme modes of a canvas item. */
export function itemFrameProps(item: Item, ids: boolean): Record<string, unknown> {
  const style: CSSProperties = { position: "absolute", left: `${item.x}px`, top: `${item.y}px` };
  if (item.width !== undefined) {
    style.width = `${item.width}px`;
    style.containerType = "inline-size";
  } else {
    style.width = "max-content";
  }
  if (item.height !== undefined) style.height = `${item.height}px`;
  const props: Record<string, unknown> = { "data-plovik-frame": item.component, style };
  for (const [attribute, value] of Object.entries(item.modes ?? {})) props[`data-${attribute}`] = value;
  if (ids) props["data-pv-item"] = item.id;
  return props;
}

function ItemFrameInner({ item, components, ids, node }: ItemFrameProps) {
  const scope = useMemo<RenderScope>(() => ({ components, ids, node }), [components, ids, node]);
  const comp = components.get(item.component);
  const message = placeholderMessage(components, item.component, []);
  const ctx = useMemo<RenderContext | null>(
    () => (comp && message === null ? { scope, component: comp.name, props: itemProps(comp, item), stack: [comp.name] } : null),
    [scope, comp, message, item],
  );
  let inside: ReactNode = null;
  if (message !== null || !ctx || !comp) inside = <Placeholder name={item.component} message={message ?? ""} chain="" />;
  else if (comp.rootId !== null) inside = <NodeView id={comp.rootId} ctx={ctx} chain="" />;
  return createElement("div", itemFrameProps(item, ids), inside);
}

const ItemFrame = memo(ItemFrameInner);

const plainReaders = new WeakMap<DesignDocument, NodeReader>();

function plainReader(doc: DesignDocument): NodeReader {
  let reader = plainReaders.get(doc);
  if (!reader) plainReaders.set(doc, (reader = (id) => doc.nodes.get(id)));
  return reader;
}

/** A canvas item as React: its frame with the component's root inside. */
export function renderItem(doc: DesignDocument, item: Item, options: RenderItemOptions = {}): ReactNode {
  return (
    <ItemFrame key={item.id} item={item} components={doc.components} ids={options.ids ?? false} node={options.node ?? plainReader(doc)} />
  );
}

/** A node reader over a document store that subscribes each layer to its own node, so a change re-renders only that layer. */
export function storeNodeReader(store: Pick<DocumentStore, "node" | "subscribeNode">): NodeReader {
  const subscribers = new Map<NodeId, (onChange: () => void) => () => void>();
  // Called once per layer render, as a hook.
  return (id) => {
    let subscribe = subscribers.get(id);
    if (!subscribe) subscribers.set(id, (subscribe = (onChange) => store.subscribeNode(id, () => onChange())));
    return useSyncExternalStore(subscribe, () => store.node(id));
  };
}
