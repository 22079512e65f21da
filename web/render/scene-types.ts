// The render scene's records: one node type with every field, paints, strokes, effects, outlines,
// variables, and the defaults every new node starts from.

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
  sourceNodeId?: string;
  scale?: number;
  spacing?: { x: number; y: number };
  patternSpacing?: { x: number; y: number };
  patternTileType?: string;
  verticalAlignment?: string;
  horizontalAlignment?: string;
  noiseType?: string;
  density?: number;
  noiseSize?: number;
  customEffectId?: string;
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
  /** Absent keys inherit the node's values. */
  style: Partial<Pick<SceneNode, TextField>>;
}

export interface ComponentPropertyDefinition {
  name: string;
  type: "VARIANT" | "TEXT" | "BOOLEAN" | "INSTANCE_SWAP";
  defaultValue: string | boolean;
  variantOptions?: string[];
  /** The definition's id in the file it came from. */
  id?: string;
  /** Component keys offered first for an instance swap. */
  preferredValues?: string[];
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

/** A glyph outline at its baseline origin. */
export interface GlyphOutline {
  commandsBlob: Uint8Array;
  x: number;
  y: number;
  fontSize: number;
  rotation: number;
}

export interface Guide {
  id: string;
  axis: "x" | "y";
  position: number;
  figGuid?: string;
}

/** Where a node came from and what was changed since it was read, to write it back. */
export interface SourceMetadata {
  format: "fig" | null;
  id: string | null;
  orderKey: string | null;
  editedFields: string[];
  fig?: {
    rawSize?: unknown;
    rawTransform?: unknown;
    rawNodeFields?: Record<string, unknown>;
    layout?: unknown;
    symbolOverrides?: unknown;
    componentPropAssignments?: unknown;
    derivedSymbolData?: unknown;
    derivedSymbolDataLayoutVersion?: number;
    uniformScaleFactor?: number;
  };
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

export type TextField =
  | "text" | "fontSize" | "fontFamily" | "fontWeight" | "italic" | "textAlignHorizontal" | "textAlignVertical" | "textDirection" | "textLanguage"
  | "leadingTrim" | "lineHeight" | "letterSpacing" | "textAutoResize" | "textCase" | "textDecoration" | "textDecorationStyle" | "textDecorationThickness"
  | "textDecorationFills" | "textDecorationSkipInk" | "textUnderlineOffset" | "maxLines" | "textTruncation" | "fontVariations" | "fontFeatures" | "fills";

export type Sizing = "FIXED" | "HUG" | "FILL";
export type Constraint = "MIN" | "MAX" | "CENTER" | "STRETCH" | "SCALE";

export interface SceneNode {
  id: string;
  type: NodeType;
  name: string;
  parentId: string | null;
  childIds: string[];
  booleanOperation: "UNION" | "SUBTRACT" | "INTERSECT" | "EXCLUDE";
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
  layoutGrids: unknown[];
  guides: Guide[];
  opacity: number;
  blendMode: string;
  visible: boolean;
  locked: boolean;
  clipsContent: boolean;
  isMask: boolean;
  maskType: "ALPHA" | "VECTOR" | "LUMINANCE";
  maskIsOutline: boolean;
  fillStyleId: string | null;
  strokeStyleId: string | null;
  textStyleId: string | null;
  effectStyleId: string | null;
  gridStyleId: string | null;
  sharedStyleType: string | null;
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
  textLanguage: string | null;
  leadingTrim: "NONE" | "CAP_HEIGHT";
  lineHeight: number | null;
  letterSpacing: number;
  textAutoResize: "NONE" | "WIDTH_AND_HEIGHT" | "HEIGHT" | "TRUNCATE";
  textCase: "ORIGINAL" | "UPPER" | "LOWER" | "TITLE" | "SMALL_CAPS" | "SMALL_CAPS_FORCED";
  textDecoration: "NONE" | "UNDERLINE" | "STRIKETHROUGH";
  textDecorationStyle: string;
  textDecorationThickness: number | null;
  textDecorationFills: Paint[];
  textDecorationSkipInk: boolean;
  textUnderlineOffset: number | null;
  maxLines: number | null;
  textTruncation: "DISABLED" | "ENDING";
  styleRuns: StyleRun[];
  fontVariations: Array<{ axis: string; value: number }>;
  fontFeatures: Array<{ tag: string; on: boolean }>;
  textPicture: Uint8Array | null;
  derivedTextGlyphs: GlyphOutline[] | null;
  textPathData: string | null;
  textPathBox: { x: number; y: number; width: number; height: number } | null;
  layoutMode: "NONE" | "HORIZONTAL" | "VERTICAL" | "GRID";
  layoutDirection: "AUTO" | "LTR" | "RTL";
  layoutWrap: "NO_WRAP" | "WRAP";
  primaryAxisAlign: "MIN" | "CENTER" | "MAX" | "SPACE_BETWEEN";
  counterAxisAlign: "MIN" | "CENTER" | "MAX" | "STRETCH" | "BASELINE";
  counterAxisAlignContent: "AUTO" | "SPACE_BETWEEN";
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
  overrides: Record<string, unknown>;
  componentPropertyDefinitions: ComponentPropertyDefinition[];
  componentPropertyReferences: ComponentPropertyReference[];
  componentPropertyAssignments: Record<string, unknown>;
  componentPropertyValues: Record<string, string | boolean>;
  componentKey: string | null;
  sourceLibraryKey: string | null;
  publishId: string | null;
  overrideKey: string | null;
  sharedSymbolVersion: string | null;
  publishedVersion: string | null;
  librarySource: string | null;
  isPublishable: boolean;
  isSymbolPublishable: boolean;
  symbolDescription: string;
  symbolLinks: unknown[];
  variantPropSpecs: unknown[];
  comparedToId: string | null;
  compareSourceId: string | null;
  boundVariables: Record<string, string>;
  variableModes: Record<string, string>;
  exportSettings: unknown[];
  pluginData: unknown[];
  pluginRelaunchData: unknown[];
  internalOnly: boolean;
  expanded: boolean;
  autoRename: boolean;
  source: SourceMetadata;
}

export type VariableType = "COLOR" | "FLOAT" | "STRING" | "BOOLEAN";
export type VariableValue = Colour | number | string | boolean;

export interface Variable {
  id: string;
  name: string;
  type: VariableType;
  collectionId: string;
  /** Mode id → value; an alias names another variable. */
  valuesByMode: Record<string, VariableValue | { aliasId: string }>;
  description: string;
  hiddenFromPublishing: boolean;
}

export interface VariableCollection {
  id: string;
  name: string;
  modes: Array<{ modeId: string; name: string }>;
  defaultModeId: string;
  variableIds: string[];
}

/** The kinds whose children are laid out and drawn as a subtree. */
export const CONTAINER_TYPES: ReadonlySet<NodeType> = new Set(["CANVAS", "FRAME", "GROUP", "BOOLEAN_OPERATION", "SECTION", "COMPONENT", "COMPONENT_SET", "INSTANCE"]);

export const emptySource = (): SourceMetadata => ({ format: null, id: null, orderKey: null, editedFields: [] });

const DEFAULT_NAMES = new Map<string, string>();

/** A kind's default name: the kind with only its first letter upper-case. */
export function defaultName(type: NodeType): string {
  let name = DEFAULT_NAMES.get(type);
  if (name === undefined) {
    name = type.charAt(0) + type.slice(1).toLowerCase();
    // Kinds are few; anything else passed in is named without being kept.
    if (DEFAULT_NAMES.size < 64) DEFAULT_NAMES.set(type, name);
  }
  return name;
}

/** A new node of the kind with every field at its default. */
export function nodeDefaults(id: string, type: NodeType): SceneNode {
  return {
    id, type, name: defaultName(type), parentId: null, childIds: [], booleanOperation: "UNION",
    x: 0, y: 0, width: 100, height: 100, rotation: 0, flipX: false, flipY: false,
    fills: type === "TEXT" ? [{ type: "SOLID", color: { r: 0, g: 0, b: 0, a: 1 }, opacity: 1, visible: true }] : [],
    strokes: [], effects: [], layoutGrids: [], guides: [], opacity: 1, blendMode: "PASS_THROUGH", visible: true, locked: false,
    clipsContent: false, isMask: false, maskType: "ALPHA", maskIsOutline: false,
    fillStyleId: null, strokeStyleId: null, textStyleId: null, effectStyleId: null, gridStyleId: null, sharedStyleType: null,
    cornerRadius: 0, topLeftRadius: 0, topRightRadius: 0, bottomRightRadius: 0, bottomLeftRadius: 0, independentCorners: false, cornerSmoothing: 0,
    dashPattern: [], strokeCap: "NONE", strokeJoin: "MITER", strokeMiterLimit: 4, borderTopWeight: 0, borderRightWeight: 0, borderBottomWeight: 0, borderLeftWeight: 0,
    independentStrokeWeights: false, strokesIncludedInLayout: false,
    text: "", fontSize: 14, fontFamily: "Inter", fontWeight: 400, italic: false, textAlignHorizontal: "LEFT", textAlignVertical: "TOP", textDirection: "AUTO",
    textLanguage: null, leadingTrim: "NONE", lineHeight: null, letterSpacing: 0, textAutoResize: "NONE", textCase: "ORIGINAL", textDecoration: "NONE",
    textDecorationStyle: "SOLID", textDecorationThickness: null, textDecorationFills: [], textDecorationSkipInk: true, textUnderlineOffset: null,
    maxLines: null, textTruncation: "DISABLED", styleRuns: [], fontVariations: [], fontFeatures: [],
    textPicture: null, derivedTextGlyphs: null, textPathData: null, textPathBox: null,
    layoutMode: "NONE", layoutDirection: "AUTO", layoutWrap: "NO_WRAP", primaryAxisAlign: "MIN", counterAxisAlign: "MIN", counterAxisAlignContent: "AUTO",
    primaryAxisSizing: "FIXED", counterAxisSizing: "FIXED", itemSpacing: 0, counterAxisSpacing: 0, paddingTop: 0, paddingRight: 0, paddingBottom: 0, paddingLeft: 0,
    itemReverseZIndex: false, gridTemplateColumns: [], gridTemplateRows: [], gridColumnGap: 0, gridRowGap: 0,
    layoutPositioning: "AUTO", layoutGrow: 0, layoutAlignSelf: "AUTO", gridPosition: null, horizontalConstraint: "MIN", verticalConstraint: "MIN",
    minWidth: null, maxWidth: null, minHeight: null, maxHeight: null, derivedLayout: null,
    vectorNetwork: null, handleMirroring: "NONE", fillGeometry: [], strokeGeometry: [], arcData: null, pointCount: 5, starInnerRadius: 0.38,
    componentId: null, overrides: {}, componentPropertyDefinitions: [], componentPropertyReferences: [], componentPropertyAssignments: {}, componentPropertyValues: {},
    componentKey: null, sourceLibraryKey: null, publishId: null, overrideKey: null, sharedSymbolVersion: null, publishedVersion: null, librarySource: null,
    isPublishable: false, isSymbolPublishable: false, symbolDescription: "", symbolLinks: [], variantPropSpecs: [],
    comparedToId: null, compareSourceId: null, boundVariables: {}, variableModes: {},
    exportSettings: [], pluginData: [], pluginRelaunchData: [], internalOnly: false, expanded: true, autoRename: true, source: emptySource(),
  };
}

/** A vector network with missing tangents as {0, 0} and missing regions as an empty list. */
export function normaliseNetwork(network: VectorNetwork | null): VectorNetwork | null {
  if (!network) return null;
  const vertices = Array.isArray(network.vertices) ? network.vertices : [];
  const segments = (Array.isArray(network.segments) ? network.segments : []).map((s) => ({
    ...s,
    tangentStart: s.tangentStart ?? { x: 0, y: 0 },
    tangentEnd: s.tangentEnd ?? { x: 0, y: 0 },
  }));
  return { vertices, segments, regions: Array.isArray(network.regions) ? network.regions : [] };
}

/** What the scene's helpers (instances, variables, geometry) use of a scene. */
export interface SceneCore {
  readonly nodes: Map<string, SceneNode>;
  readonly rootId: string;
  readonly variables: Map<string, Variable>;
  readonly variableCollections: Map<string, VariableCollection>;
  readonly activeMode: Map<string, string>;
  readonly instanceIndex: Map<string, Set<string>>;
  freshId(): string;
  getChildren(id: string): SceneNode[];
  createNode(type: NodeType, parentId: string | null, fields?: Partial<SceneNode>): SceneNode | null;
  updateNode(id: string, patch: Partial<SceneNode>): void;
  deleteNode(id: string): void;
  reorderChild(id: string, parentId: string, index: number): void;
  indexInstance(node: SceneNode): void;
  unindexInstance(node: SceneNode): void;
  withoutOverrideTracking<T>(fn: () => T): T;
}

/** The least a scene offers for geometry. */
export interface SceneNodes {
  readonly nodes: Map<string, SceneNode>;
  readonly rootId: string;
}
