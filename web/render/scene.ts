// The render scene: one tree of nodes of one record type, with image bytes and design variables.
// Importers build it and the converter to a design reads it; every node carries every field.

export type NodeType =
  | "CANVAS" | "FRAME" | "GROUP" | "SECTION" | "COMPONENT" | "COMPONENT_SET" | "INSTANCE" | "BOOLEAN_OPERATION" | "TEXT"
  | "VECTOR" | "RECTANGLE" | "ROUNDED_RECTANGLE" | "ELLIPSE" | "LINE" | "STAR" | "POLYGON" | "CONNECTOR" | "SHAPE_WITH_TEXT";

export interface Colour {
  r: number;
  g: number;
  b: number;
  a: number;
}

export interface Transform {
  m00: number;
  m01: number;
  m02: number;
  m10: number;
  m11: number;
  m12: number;
}

export type PaintType = "SOLID" | "GRADIENT_LINEAR" | "GRADIENT_RADIAL" | "GRADIENT_ANGULAR" | "GRADIENT_DIAMOND" | "IMAGE" | "PATTERN" | "NOISE";

export interface Paint {
  type: PaintType;
  color: Colour;
  opacity: number;
  visible: boolean;
  blendMode?: string;
  gradientStops?: Array<{ color: Colour; position: number }>;
  gradientTransform?: Transform;
  imageHash?: string;
  imageScaleMode?: "FILL" | "FIT" | "CROP" | "TILE";
  imageTransform?: Transform;
  scale?: number;
}

export interface Stroke {
  color: Colour;
  weight: number;
  opacity: number;
  visible: boolean;
  align: "CENTER" | "INSIDE" | "OUTSIDE";
  cap?: string;
  join?: string;
  dashPattern?: number[];
}

export interface Effect {
  type: "DROP_SHADOW" | "INNER_SHADOW" | "LAYER_BLUR" | "FOREGROUND_BLUR" | "BACKGROUND_BLUR";
  color: Colour;
  offset: { x: number; y: number };
  radius: number;
  spread: number;
  visible: boolean;
  blendMode?: string;
  showShadowBehindNode?: boolean;
}

export interface StyleRun {
  start: number;
  length: number;
  style: Partial<Pick<SceneNode, "fontFamily" | "fontWeight" | "italic" | "fontSize" | "letterSpacing" | "lineHeight" | "textDecoration" | "fills" | "textCase">>;
}

export interface ComponentPropertyDefinition {
  name: string;
  type: "VARIANT" | "TEXT" | "BOOLEAN" | "INSTANCE_SWAP";
  defaultValue: string | boolean;
  variantOptions?: string[];
}

export interface ComponentPropertyReference {
  node: string;
  field: "VISIBLE" | "TEXT" | "INSTANCE_SWAP";
  property: string;
}

/** A vertex of a vector network; its own stroke style overrides the node's at that vertex. */
export interface NetworkVertex {
  x: number;
  y: number;
  handleMirroring?: string;
  strokeCap?: string;
  strokeJoin?: string;
  cornerRadius?: number;
}

/** A segment between two vertices; tangents are relative to their vertex, both zero for a straight line. */
export interface NetworkSegment {
  start: number;
  end: number;
  tangentStart: { x: number; y: number };
  tangentEnd: { x: number; y: number };
}

export interface NetworkRegion {
  windingRule: "NONZERO" | "EVENODD";
  /** Loops of segment indices. */
  loops: number[][];
  fills?: Paint[];
}

export interface VectorNetwork {
  vertices: NetworkVertex[];
  segments: NetworkSegment[];
  regions: NetworkRegion[];
}

/** A ready outline: a path command blob with its winding rule and, for some, fills of its own. */
export interface PathGeometry {
  windingRule: "NONZERO" | "EVENODD";
  commandsBlob: Uint8Array;
  fills?: Paint[];
}

/** An ellipse's arc: angles in radians, the inner radius as a share of the radius (0 for none). */
export interface ArcData {
  startingAngle: number;
  endingAngle: number;
  innerRadius: number;
}

export type Sizing = "FIXED" | "HUG" | "FILL";
export type Constraint = "MIN" | "MAX" | "CENTER" | "STRETCH" | "SCALE";

export interface SceneNode {
  id: string;
  type: NodeType;
  name: string;
  parentId: string | null;
  childIds: string[];
  x: number;
  y: number;
  width: number;
  height: number;
  rotation: number;
  flipX: boolean;
  flipY: boolean;
  fills: Paint[];
  strokes: Stroke[];
  effects: Effect[];
  opacity: number;
  blendMode: string;
  visible: boolean;
  clipsContent: boolean;
  isMask: boolean;
  maskType: "ALPHA" | "VECTOR" | "LUMINANCE";
  cornerRadius: number;
  topLeftRadius: number;
  topRightRadius: number;
  bottomRightRadius: number;
  bottomLeftRadius: number;
  independentCorners: boolean;
  cornerSmoothing: number;
  dashPattern: number[];
  strokeCap: string;
  strokeJoin: string;
  strokeMiterLimit: number;
  borderTopWeight: number;
  borderRightWeight: number;
  borderBottomWeight: number;
  borderLeftWeight: number;
  independentStrokeWeights: boolean;
  strokesIncludedInLayout: boolean;
  text: string;
  fontSize: number;
  fontFamily: string;
  fontWeight: number;
  italic: boolean;
  textAlignHorizontal: "LEFT" | "CENTER" | "RIGHT" | "JUSTIFIED";
  textAlignVertical: "TOP" | "CENTER" | "BOTTOM";
  textDirection: "AUTO" | "LTR" | "RTL";
  lineHeight: number | null;
  letterSpacing: number;
  textAutoResize: "NONE" | "WIDTH_AND_HEIGHT" | "HEIGHT" | "TRUNCATE";
  textCase: "ORIGINAL" | "UPPER" | "LOWER" | "TITLE" | "SMALL_CAPS" | "SMALL_CAPS_FORCED";
  textDecoration: "NONE" | "UNDERLINE" | "STRIKETHROUGH";
  textDecorationStyle: string;
  textDecorationThickness: number | null;
  textUnderlineOffset: number | null;
  maxLines: number | null;
  textTruncation: "DISABLED" | "ENDING";
  styleRuns: StyleRun[];
  fontVariations: Array<{ axis: string; value: number }>;
  fontFeatures: Array<{ tag: string; on: boolean }>;
  layoutMode: "NONE" | "HORIZONTAL" | "VERTICAL" | "GRID";
  layoutDirection: "AUTO" | "LTR" | "RTL";
  layoutWrap: "NO_WRAP" | "WRAP";
  primaryAxisAlign: "MIN" | "CENTER" | "MAX" | "SPACE_BETWEEN";
  counterAxisAlign: "MIN" | "CENTER" | "MAX" | "STRETCH" | "BASELINE";
  primaryAxisSizing: Sizing;
  counterAxisSizing: Sizing;
  itemSpacing: number;
  counterAxisSpacing: number;
  paddingTop: number;
  paddingRight: number;
  paddingBottom: number;
  paddingLeft: number;
  itemReverseZIndex: boolean;
  gridTemplateColumns: Array<{ kind: "FIXED" | "FLEX" | "AUTO"; value: number }>;
  gridTemplateRows: Array<{ kind: "FIXED" | "FLEX" | "AUTO"; value: number }>;
  gridColumnGap: number;
  gridRowGap: number;
  layoutPositioning: "AUTO" | "ABSOLUTE";
  layoutGrow: number;
  layoutAlignSelf: "AUTO" | "MIN" | "CENTER" | "MAX" | "STRETCH" | "BASELINE";
  gridPosition: { column: number; row: number; columnSpan: number; rowSpan: number } | null;
  horizontalConstraint: Constraint;
  verticalConstraint: Constraint;
  minWidth: number | null;
  maxWidth: number | null;
  minHeight: number | null;
  maxHeight: number | null;
  derivedLayout: { x: number; y: number; width: number; height: number } | null;
  vectorNetwork: VectorNetwork | null;
  handleMirroring: string;
  fillGeometry: PathGeometry[];
  strokeGeometry: PathGeometry[];
  arcData: ArcData | null;
  pointCount: number;
  starInnerRadius: number;
  componentId: string | null;
  componentPropertyDefinitions: ComponentPropertyDefinition[];
  componentPropertyReferences: ComponentPropertyReference[];
  componentPropertyValues: Record<string, string | boolean>;
  boundVariables: Record<string, string>;
  variableModes: Record<string, string>;
  internalOnly: boolean;
}

export interface Variable {
  id: string;
  name: string;
  type: "COLOR" | "FLOAT" | "STRING" | "BOOLEAN";
  collectionId: string;
  /** Mode id → value; an alias is {alias: variable id}. */
  values: Record<string, Colour | number | string | boolean | { alias: string }>;
}

export interface VariableCollection {
  id: string;
  name: string;
  modes: Array<{ id: string; name: string }>;
  defaultModeId: string;
}

export interface SceneGraph {
  nodes: Map<string, SceneNode>;
  images: Map<string, Uint8Array>;
  variables: Map<string, Variable>;
  variableCollections: Map<string, VariableCollection>;
  activeMode: Map<string, string>;
  rootId: string;
  documentColorSpace: "display-p3" | "srgb";
}

let counter = 0;

function nameOf(type: NodeType): string {
  return type.charAt(0) + type.slice(1).toLowerCase();
}

function defaults(id: string, type: NodeType): SceneNode {
  return {
    id, type, name: nameOf(type), parentId: null, childIds: [],
    x: 0, y: 0, width: 100, height: 100, rotation: 0, flipX: false, flipY: false,
    fills: type === "TEXT" ? [{ type: "SOLID", color: { r: 0, g: 0, b: 0, a: 1 }, opacity: 1, visible: true }] : [],
    strokes: [], effects: [], opacity: 1, blendMode: "PASS_THROUGH", visible: true, clipsContent: false, isMask: false, maskType: "ALPHA",
    cornerRadius: 0, topLeftRadius: 0, topRightRadius: 0, bottomRightRadius: 0, bottomLeftRadius: 0, independentCorners: false, cornerSmoothing: 0,
    dashPattern: [], strokeCap: "NONE", strokeJoin: "MITER", strokeMiterLimit: 4, borderTopWeight: 0, borderRightWeight: 0, borderBottomWeight: 0, borderLeftWeight: 0, independentStrokeWeights: false, strokesIncludedInLayout: false,
    text: "", fontSize: 14, fontFamily: "Inter", fontWeight: 400, italic: false, textAlignHorizontal: "LEFT", textAlignVertical: "TOP", textDirection: "AUTO",
    lineHeight: null, letterSpacing: 0, textAutoResize: "NONE", textCase: "ORIGINAL", textDecoration: "NONE", textDecorationStyle: "SOLID",
    textDecorationThickness: null, textUnderlineOffset: null, maxLines: null, textTruncation: "DISABLED", styleRuns: [], fontVariations: [], fontFeatures: [],
    layoutMode: "NONE", layoutDirection: "AUTO", layoutWrap: "NO_WRAP", primaryAxisAlign: "MIN", counterAxisAlign: "MIN", primaryAxisSizing: "FIXED", counterAxisSizing: "FIXED",
    itemSpacing: 0, counterAxisSpacing: 0, paddingTop: 0, paddingRight: 0, paddingBottom: 0, paddingLeft: 0, itemReverseZIndex: false,
    gridTemplateColumns: [], gridTemplateRows: [], gridColumnGap: 0, gridRowGap: 0,
    layoutPositioning: "AUTO", layoutGrow: 0, layoutAlignSelf: "AUTO", gridPosition: null, horizontalConstraint: "MIN", verticalConstraint: "MIN",
    minWidth: null, maxWidth: null, minHeight: null, maxHeight: null, derivedLayout: null,
    vectorNetwork: null, handleMirroring: "NONE", fillGeometry: [], strokeGeometry: [], arcData: null, pointCount: 5, starInnerRadius: 0.38,
    componentId: null, componentPropertyDefinitions: [], componentPropertyReferences: [], componentPropertyValues: {},
    boundVariables: {}, variableModes: {}, internalOnly: false,
  };
}

/** A new scene: a root frame "Document" (0 × 0) holding one page "Page 1". */
export function createScene(): SceneGraph {
  const root = defaults(freshId(new Map()), "FRAME");
  root.name = "Document";
  root.width = 0;
  root.height = 0;
  const scene: SceneGraph = { nodes: new Map([[root.id, root]]), images: new Map(), variables: new Map(), variableCollections: new Map(), activeMode: new Map(), rootId: root.id, documentColorSpace: "display-p3" };
  const page = addNode(scene, "CANVAS", root.id, { name: "Page 1", width: 0, height: 0 });
  void page;
  return scene;
}

function freshId(nodes: Map<string, SceneNode>): string {
  let id: string;
  do id = `0:${++counter}`;
  while (nodes.has(id));
  return id;
}

/** Adds a node under the parent (last child) and answers it. */
export function addNode(scene: SceneGraph, type: NodeType, parentId: string | null, fields: Partial<SceneNode> = {}, id?: string): SceneNode {
  const node: SceneNode = { ...defaults(id ?? freshId(scene.nodes), type), ...fields, parentId, childIds: [] };
  scene.nodes.set(node.id, node);
  if (parentId !== null) scene.nodes.get(parentId)?.childIds.push(node.id);
  return node;
}

/** The pages of the scene, without internal-only pages unless asked for. */
export function getPages(scene: SceneGraph, withInternal = false): SceneNode[] {
  const root = scene.nodes.get(scene.rootId);
  return (root?.childIds ?? []).map((id) => scene.nodes.get(id)!).filter((n) => n && n.type === "CANVAS" && (withInternal || !n.internalOnly));
}

export function childrenOf(scene: SceneGraph, node: SceneNode): SceneNode[] {
  return node.childIds.map((id) => scene.nodes.get(id)).filter((n): n is SceneNode => n !== undefined);
}

/** The node's position on its page: its own x and y added to those of its ancestors below the page. */
export function absolutePosition(scene: SceneGraph, node: SceneNode): { x: number; y: number } {
  let x = node.x;
  let y = node.y;
  for (let p = node.parentId ? scene.nodes.get(node.parentId) : undefined; p && p.type !== "CANVAS"; p = p.parentId ? scene.nodes.get(p.parentId) : undefined) {
    x += p.x;
    y += p.y;
  }
  return { x, y };
}
