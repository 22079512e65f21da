// The in-memory form of a design. A document and everything reachable from it is
// never mutated once handed out: a change builds a new document that shares every
// unchanged node, component, page and list, so "changed" can be told by identity.

export type NodeId = string;

/** A literal value of an attribute, a prop default or an item prop. */
export type Literal = string | number | boolean;

// ---------------------------------------------------------------------------
// Head and theme

export interface VariationAxis {
  tag: string;
  min: number;
  max: number;
}

export interface FontFaceRule {
  url: string;
  weight: number;
  /** The upper end of a variable weight range. */
  maxWeight?: number;
  style: "normal" | "italic";
}

/** Where a head font comes from: Google Fonts, the system, or self-hosted faces. */
export type FontSource = "google" | "system" | { faces: FontFaceRule[] };

export interface HeadFont {
  family: string;
  /** Integer weights, ascending, no repeats. */
  weights: number[];
  italic: boolean;
  source: FontSource;
  /** Variation axes of a variable Google font. */
  axes?: VariationAxis[];
}

export interface Head {
  title: string;
  /** The `lang` of the html element; "en" when absent. */
  lang: string;
  fonts: HeadFont[];
  /** Other elements of the head, each verbatim, in order. */
  extra: string[];
}

export interface Token {
  /** A CSS custom property such as "--color-brand". */
  name: string;
  /** As written, with " !important" when the declaration has it. */
  value: string;
  /** Comments written on the lines before it in its block, each as written. */
  before?: string[];
  /** A comment written after it on its line. */
  after?: string;
}

export interface Mode {
  value: string;
  overrides: Token[];
  /** Comments after the last override of its block. */
  endComments?: string[];
}

export interface ModeSet {
  /** The attribute name after "data-" that selects the mode. */
  attribute: string;
  /** "" when read from CSS. */
  defaultValue: string;
  modes: Mode[];
}

export interface Theme {
  tokens: Token[];
  /** Comments after the last token of the `@theme` block. */
  endComments?: string[];
  modes: ModeSet[];
  /** Every other rule of the theme style sheet, as text. */
  extraCss: string;
}

// ---------------------------------------------------------------------------
// Diagnostics

export type Severity = "error" | "warning" | "info";

/** Diagnostic code families: "subset/", "lint/", "file/", "folder/", "canvas/". */
export interface Diagnostic {
  severity: Severity;
  code: string;
  message: string;
  /** 1-based; 0 in all four positions for a diagnostic without a place. */
  line: number;
  column: number;
  endLine: number;
  endColumn: number;
  /** A text the user can put in. */
  fix?: string;
  /** Set by the lint for the layer it is about. */
  nodeId?: NodeId;
  /** Set by the lint for the component it is about. */
  component?: string;
}

// ---------------------------------------------------------------------------
// Components

export type PropType =
  | { kind: "string" | "number" | "boolean" | "node" }
  | { kind: "variant"; options: string[] };

/** A prop default: a literal, or the root of a JSX subtree for a "node" prop. */
export type PropDefault = Literal | { instance: NodeId };

export interface Prop {
  name: string;
  type: PropType;
  optional: boolean;
  default?: PropDefault;
  comment?: string;
}

export interface VariantMap {
  /** Unique in the document: variant maps print at the top level. */
  name: string;
  /** The prop that indexes the map; "" when none could be found. */
  prop: string;
  /** Option value → space-separated class string. */
  classes: Record<string, string>;
}

/** The statement of a component whose code is outside the editable subset. */
export interface LockedSource {
  source: string;
  diagnostics: Diagnostic[];
}

export interface Component {
  /** PascalCase, unique in the document; equals its key in `components`. */
  name: string;
  props: Prop[];
  variantMaps: VariantMap[];
  /** The node the component returns; null when it returns nothing. */
  rootId: NodeId | null;
  comment?: string;
  locked?: LockedSource;
}

export type OrderEntry =
  | { kind: "component"; name: string }
  | { kind: "raw"; id: string; source: string };

// ---------------------------------------------------------------------------
// Pages and canvas items

export type PageKind = "canvas" | "components";

/** A frame on the canvas. */
export interface Item {
  /** Unique over all pages. */
  id: string;
  component: string;
  props: Record<string, Literal>;
  x: number;
  y: number;
  /** Absent: the frame sizes itself (placement assumes 400). */
  width?: number;
  height?: number;
  /** Theme modes applied to this frame: attribute → mode value. */
  modes?: Record<string, string>;
  name?: string;
}

export interface Page {
  id: string;
  name: string;
  kind: PageKind;
  /** In drawing order. */
  items: Item[];
}

// ---------------------------------------------------------------------------
// Nodes

export type ClassPart =
  | { kind: "prop"; prop: string }
  | { kind: "toggle"; prop: string; equals?: string; on: string; off: string }
  | { kind: "variant"; map: string; prop: string };

export interface ClassName {
  /** Static class names in written order. */
  classes: string[];
  parts: ClassPart[];
}

export type AttrValue =
  | { kind: "literal"; value: Literal }
  | { kind: "prop"; prop: string }
  | { kind: "style"; entries: [string, Literal][] };

export interface Attr {
  /** The JSX name; never `className`. */
  name: string;
  value: AttrValue;
}

/** A prop passed to an instance; "node" holds JSX as a separate prop-value subtree. */
export type InstancePropValue =
  | { kind: "literal"; value: Literal }
  | { kind: "prop"; prop: string }
  | { kind: "node"; id: NodeId };

export interface InstanceProp {
  name: string;
  value: InstancePropValue;
}

export type ConditionOp = "truthy" | "falsy" | "eq" | "neq";

/** Holds when its own test and every `and` holds, or when any `or` holds. */
export interface Condition {
  prop: string;
  op: ConditionOp;
  /** The compared value, for "eq" and "neq". */
  value?: string;
  and?: Condition[];
  or?: Condition[];
}

interface NodeBase {
  id: NodeId;
  parentId: NodeId | null;
  /** The name of the component the node belongs to. */
  component: string;
}

export interface ElementNode extends NodeBase {
  kind: "element";
  /** As written: HTML or SVG. */
  tag: string;
  className: ClassName;
  attrs: Attr[];
  childIds: NodeId[];
}

export interface TextNode extends NodeBase {
  kind: "text";
  /** Entities decoded. */
  value: string;
}

export interface InstanceNode extends NodeBase {
  kind: "instance";
  of: string;
  props: InstanceProp[];
  /** The instance's JSX children. */
  childIds: NodeId[];
}

export interface IfNode extends NodeBase {
  kind: "if";
  when: Condition;
  childIds: NodeId[];
}

export interface FragmentNode extends NodeBase {
  kind: "fragment";
  childIds: NodeId[];
}

export interface RefNode extends NodeBase {
  kind: "ref";
  prop: string;
}

export interface CommentNode extends NodeBase {
  kind: "comment";
  text: string;
}

export type Node =
  | ElementNode
  | TextNode
  | InstanceNode
  | IfNode
  | FragmentNode
  | RefNode
  | CommentNode;

export type NodeKind = Node["kind"];

/** The node kinds that hold children. */
export type ParentNode = ElementNode | InstanceNode | IfNode | FragmentNode;

// ---------------------------------------------------------------------------
// The document

export interface DesignDocument {
  /** Always 1. */
  format: 1;
  head: Head;
  theme: Theme;
  /** By name, in insertion order; the key equals the record's `name`. Read-only:
   * a reader may hand in a plain Map, the operations give back shared maps. */
  components: ReadonlyMap<string, Component>;
  /** The top-level statements of the source, in source order. */
  order: OrderEntry[];
  /** Canvas pages in tab order. */
  pages: Page[];
  /** Every layer of every component, by id, in insertion order. */
  nodes: ReadonlyMap<NodeId, Node>;
}

/** Where a node sits; computed from the document, never stored. */
export interface Slot {
  kind: "root" | "default" | "child" | "prop";
  /** 0 for a root, -1 for a default or a prop value, else the child index. */
  index: number;
}

// ---------------------------------------------------------------------------
// Operations

/** The fields a `patch` may set; which ones apply depends on the node kind. */
export interface NodePatch {
  tag?: string;
  className?: ClassName;
  attrs?: Attr[];
  props?: InstanceProp[];
  value?: string;
  when?: Condition;
}

export type PatchField = keyof NodePatch;

export interface InsertOp {
  op: "insert";
  component: string;
  parentId: NodeId | null;
  index: number;
  /** The subtree; the first node is its root. */
  nodes: Node[];
}

export interface RemoveOp {
  op: "remove";
  id: NodeId;
}

export interface MoveOp {
  op: "move";
  id: NodeId;
  parentId: NodeId;
  index: number;
}

export interface PatchOp {
  op: "patch";
  id: NodeId;
  set: NodePatch;
}

export interface ComponentOp {
  op: "component";
  name: string;
  /** Null deletes the component. */
  set: Component | null;
}

export interface RenameOp {
  op: "rename";
  from: string;
  to: string;
}

export interface PageOp {
  op: "page";
  index: number;
  /** Null deletes the page at `index`. */
  set: Page | null;
}

export interface ItemOp {
  op: "item";
  pageId: string;
  index: number;
  /** Null deletes the item at `index`. */
  set: Item | null;
}

export interface OrderOp {
  op: "order";
  set: OrderEntry[];
}

export interface ThemeOp {
  op: "theme";
  set: Theme;
}

export interface HeadOp {
  op: "head";
  set: Head;
}

export type Operation =
  | InsertOp
  | RemoveOp
  | MoveOp
  | PatchOp
  | ComponentOp
  | RenameOp
  | PageOp
  | ItemOp
  | OrderOp
  | ThemeOp
  | HeadOp;

export type OperationKind = Operation["op"];

export type OpErrorCode =
  | "missing"
  | "bad-subtree"
  | "taken"
  | "bad-index"
  | "bad-parent"
  | "cycle"
  | "bad-field"
  | "bad-component";

// ---------------------------------------------------------------------------
// History entries

export type Origin = "user" | "agent" | "disk" | "cloud" | "code";

export interface Transaction {
  /** Shown for undo, such as "Rename design". */
  label: string;
  origin: Origin;
  /** Which agent made it. */
  agent?: string;
  ops: Operation[];
  /** The inverse batch; filled in by the store. */
  inverse?: Operation[];
}

/** A transaction after the store applied it. */
export interface AppliedTransaction extends Transaction {
  inverse: Operation[];
}

// ---------------------------------------------------------------------------
// Constants and the empty document

export const FORMAT = 1 as const;

export function emptyHead(): Head {
  return { title: "Untitled", lang: "en", fonts: [], extra: [] };
}

export function emptyTheme(): Theme {
  return { tokens: [], modes: [], extraCss: "" };
}

/** A new document without components, pages or nodes. */
export function emptyDocument(): DesignDocument {
  return {
    format: FORMAT,
    head: emptyHead(),
    theme: emptyTheme(),
    components: new Map(),
    order: [],
    pages: [],
    nodes: new Map(),
  };
}

/** Whether a node kind holds a `childIds` list. */
export function hasChildren(node: Node): node is ParentNode {
  return (
    node.kind === "element" ||
    node.kind === "instance" ||
    node.kind === "if" ||
    node.kind === "fragment"
  );
}
