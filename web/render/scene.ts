// The render scene: one tree of nodes of one record type under a root and its pages, with image
// bytes and design variables. Importers build it; layout, drawing and the writers read it.

import { absoluteMatrix, apply } from "./geometry/bounds";
import { CONTAINER_TYPES, emptySource, nodeDefaults, normaliseNetwork, type NodeType, type SceneNode } from "./scene-types";
import * as instances from "./instances";
import * as vars from "./scene-variables";
import type { Colour, Variable, VariableCollection, VariableType, VariableValue } from "./scene-types";

export * from "./scene-types";

export interface NodeEvents {
  created?: (node: SceneNode) => void;
  updated?: (id: string, patch: Partial<SceneNode>) => void;
  deleted?: (id: string, formerParentId: string | null) => void;
  reparented?: (id: string, oldParentId: string | null, newParentId: string) => void;
  reordered?: (id: string, parentId: string, index: number, oldParentId: string | null) => void;
}

export interface LibraryRecord {
  libraryId: string;
  revisionId: string;
  enabled: boolean;
}

const LAYOUT_KEYS = [
  "x", "y", "width", "height", "rotation", "flipX", "flipY",
  "layoutMode", "layoutDirection", "layoutWrap", "primaryAxisAlign", "counterAxisAlign", "counterAxisAlignContent", "primaryAxisSizing", "counterAxisSizing",
  "itemSpacing", "counterAxisSpacing", "paddingTop", "paddingRight", "paddingBottom", "paddingLeft", "itemReverseZIndex",
  "gridTemplateColumns", "gridTemplateRows", "gridColumnGap", "gridRowGap",
  "layoutPositioning", "layoutGrow", "layoutAlignSelf", "gridPosition", "horizontalConstraint", "verticalConstraint",
  "minWidth", "maxWidth", "minHeight", "maxHeight", "strokesIncludedInLayout",
] as const;

/** List fields whose change detaches a shared style, with the style's field. */
const STYLE_OF: ReadonlyArray<[string, keyof SceneNode]> = [
  ["fills", "fillStyleId"], ["strokes", "strokeStyleId"], ["effects", "effectStyleId"], ["layoutGrids", "gridStyleId"],
  ...["fontFamily", "fontWeight", "italic", "fontSize", "lineHeight", "letterSpacing", "textDecoration", "textCase", "fontFeatures", "fontVariations"]
    .map((k): [string, keyof SceneNode] => [k, "textStyleId"]),
];

let counter = 0;

export class SceneGraph {
  static readonly TEXT_PICTURE_KEYS: ReadonlySet<string> = new Set([
    "text", "fontSize", "fontFamily", "fontWeight", "italic", "textAlignHorizontal", "textDirection", "textAlignVertical",
    "lineHeight", "letterSpacing", "textDecoration", "textCase", "styleRuns", "fills", "width", "height",
  ]);
  static readonly GLYPH_AFFECTING_KEYS: ReadonlySet<string> = new Set([
    "text", "fontSize", "fontFamily", "fontWeight", "italic", "textDirection", "lineHeight", "letterSpacing", "textCase", "styleRuns",
  ]);
  static readonly LAYOUT_AFFECTING_KEYS: ReadonlySet<string> = new Set(LAYOUT_KEYS);

  readonly nodes = new Map<string, SceneNode>();
  readonly images = new Map<string, Uint8Array>();
  readonly variables = new Map<string, Variable>();
  readonly variableCollections = new Map<string, VariableCollection>();
  readonly activeMode = new Map<string, string>();
  readonly rootId: string;
  figKiwiVersion: number | null = null;
  figSchemaDeflated: Uint8Array | null = null;
  documentColorSpace: "display-p3" | "srgb" = "display-p3";
  readonly enabledLibraries = new Map<string, LibraryRecord>();
  readonly comparisons = new Map<string, Record<string, unknown>>();
  /** Component id → the ids of the instances of it. */
  readonly instanceIndex = new Map<string, Set<string>>();

  private readonly listeners = new Set<NodeEvents>();
  private readonly absPosCache = new Map<string, { x: number; y: number }>();
  private sourceMetadataDepth = 0;
  private layoutMutationDepth = 0;
  private overrideSuspensionDepth = 0;

  constructor() {
    const root = nodeDefaults(this.freshId(), "FRAME");
    root.name = "Document";
    root.width = 0;
    root.height = 0;
    this.nodes.set(root.id, root);
    this.rootId = root.id;
    this.addPage("Page 1");
  }

  // Ids, pages and lookup

  /** "0:" and the page-wide running number, skipping numbers this scene already uses. */
  freshId(): string {
    let id: string;
    do id = `0:${++counter}`;
    while (this.nodes.has(id));
    return id;
  }

  generateNodeId(): string {
    return this.freshId();
  }

  addPage(name: string): SceneNode {
    return this.createNode("CANVAS", this.rootId, { name, width: 0, height: 0 })!;
  }

  getPages(includeInternal = false): SceneNode[] {
    return this.getChildren(this.rootId).filter((n) => n.type === "CANVAS" && (includeInternal || !n.internalOnly));
  }

  getAllNodes(): SceneNode[] {
    return [...this.nodes.values()];
  }

  getNode(id: string): SceneNode | undefined {
    return this.nodes.get(id);
  }

  getChildren(id: string): SceneNode[] {
    const node = this.nodes.get(id);
    if (!node) return [];
    return node.childIds.map((c) => this.nodes.get(c)).filter((n): n is SceneNode => n !== undefined);
  }

  isContainer(id: string): boolean {
    const node = this.nodes.get(id);
    return node !== undefined && CONTAINER_TYPES.has(node.type);
  }

  /** Whether the node is the ancestor or the node itself; a parent cycle ends the walk. */
  isDescendant(id: string, ancestorId: string): boolean {
    const seen = new Set<string>();
    for (let at: string | null = id; at !== null && !seen.has(at); at = this.nodes.get(at)?.parentId ?? null) {
      if (at === ancestorId) return true;
      seen.add(at);
    }
    return false;
  }

  countDescendants(id: string): number {
    return this.flattenTree(id).length;
  }

  /** The subtree in pre-order with depths, the root itself left out; each node is visited once. */
  flattenTree(rootId: string = this.rootId, depth = 0): Array<{ node: SceneNode; depth: number }> {
    const out: Array<{ node: SceneNode; depth: number }> = [];
    const seen = new Set<string>([rootId]);
    const walk = (id: string, d: number) => {
      for (const child of this.getChildren(id)) {
        if (seen.has(child.id)) continue;
        seen.add(child.id);
        out.push({ node: child, depth: d });
        walk(child.id, d + 1);
      }
    };
    walk(rootId, depth);
    return out;
  }

  // Creation

  createNode(type: NodeType, parentId: string | null, fields: Partial<SceneNode> = {}): SceneNode | null {
    return this.createNodeWithId(this.freshId(), type, parentId, fields);
  }

  /** A node with the given id; appended to the parent unless it is already a child. Nothing for a missing parent. */
  createNodeWithId(id: string, type: NodeType, parentId: string | null, fields: Partial<SceneNode> = {}): SceneNode | null {
    const parent = parentId === null ? undefined : this.nodes.get(parentId);
    if (parentId !== null && !parent) return null;
    // Only an id in use can already be listed under the parent; a new one is appended without a search.
    const replacing = this.nodes.has(id);
    // One record of the default shape, the given fields written over it: every node keeps one layout of fields.
    const node = nodeDefaults(id, type);
    const record = node as unknown as Record<string, unknown>;
    for (const key of fields ? Object.keys(fields) : []) {
      if (key === "id" || key === "type" || key === "parentId" || key === "childIds") continue;
      const value = (fields as Record<string, unknown>)[key];
      // A "__proto__" key (as parsed from JSON) stays a field and never becomes the prototype.
      if (key === "__proto__") Object.defineProperty(node, key, { value, writable: true, enumerable: true, configurable: true });
      else record[key] = value;
    }
    return this.placeNode(node, parentId, parent, replacing);
  }

  /**
   * As createNodeWithId, the fields written by `write` straight into the new record instead of copied
   * over from a partial one. The writer leaves the id, kind, parent and children alone.
   */
  createNodeWritten(id: string, type: NodeType, parentId: string | null, write: (node: SceneNode) => void): SceneNode | null {
    const parent = parentId === null ? undefined : this.nodes.get(parentId);
    if (parentId !== null && !parent) return null;
    const replacing = this.nodes.has(id);
    const node = nodeDefaults(id, type);
    write(node);
    return this.placeNode(node, parentId, parent, replacing);
  }

  private placeNode(node: SceneNode, parentId: string | null, parent: SceneNode | undefined, replacing: boolean): SceneNode {
    const id = node.id;
    node.parentId = parentId;
    node.vectorNetwork = normaliseNetwork(node.vectorNetwork);
    if (!node.source) node.source = emptySource();
    this.nodes.set(id, node);
    if (parent && !(replacing && parent.childIds.includes(id))) parent.childIds.push(id);
    this.indexInstance(node);
    this.emit((l) => l.created?.(node));
    return node;
  }

  /** A deep copy of the subtree under the parent, the top copy taking the extra fields; references inside the copy follow it. */
  cloneTree(id: string, parentId: string, fields: Partial<SceneNode> = {}): SceneNode | null {
    const source = this.nodes.get(id);
    if (!source || !this.nodes.has(parentId) || this.isDescendant(parentId, id)) return null;
    const copies = new Map<string, string>();
    const copy = (from: SceneNode, under: string, extra: Partial<SceneNode>): SceneNode | null => {
      const { id: _id, parentId: _p, childIds, ...rest } = from;
      const data = cloneFields(rest);
      data.source = { ...data.source, id: null, orderKey: null };
      const made = this.createNode(from.type, under, { ...data, ...extra });
      if (!made) return null;
      copies.set(from.id, made.id);
      for (const c of childIds) {
        const child = this.nodes.get(c);
        if (child && !copies.has(c)) copy(child, made.id, {});
      }
      return made;
    };
    const top = copy(source, parentId, fields);
    if (!top) return null;
    for (const madeId of copies.values()) {
      const node = this.nodes.get(madeId)!;
      if (node.componentId && copies.has(node.componentId)) {
        this.unindexInstance(node);
        node.componentId = copies.get(node.componentId)!;
        this.indexInstance(node);
      }
      const remapped: Record<string, unknown> = {};
      for (const [key, value] of Object.entries(node.overrides)) {
        const cut = key.lastIndexOf(":");
        let target = key;
        if (cut > 0) {
          const owner = key.slice(0, cut);
          if (copies.has(owner)) target = `${copies.get(owner)}${key.slice(cut)}`;
        }
        const field = cut > 0 ? key.slice(cut + 1) : key;
        remapped[target] = (field === "componentId" || field === "sourceComponentId") && typeof value === "string" && copies.has(value) ? copies.get(value) : value;
      }
      node.overrides = remapped;
    }
    return top;
  }

  createInstance(componentId: string, parentId: string, fields: Partial<SceneNode> = {}): SceneNode | null {
    return instances.createInstance(this, componentId, parentId, fields);
  }

  // Change

  updateNode(id: string, patch: Partial<SceneNode>): void {
    const node = this.nodes.get(id);
    if (!node) return;
    const p: Record<string, unknown> = {};
    for (const [k, v] of Object.entries(patch)) if (v !== undefined && k !== "id") p[k] = v;
    const keys = Object.keys(p);
    const record = node as unknown as Record<string, unknown>;
    for (const [list, style] of STYLE_OF) {
      if (list in p && !(style in p) && record[style] !== null) p[style] = null;
    }
    if (keys.some((k) => SceneGraph.LAYOUT_AFFECTING_KEYS.has(k))) this.clearAbsPosCache();
    if (this.overrideSuspensionDepth === 0 && this.layoutMutationDepth === 0) instances.trackOverrides(this, node, p as Partial<SceneNode>);
    const indexChanges = ("type" in p && p.type !== node.type) || ("componentId" in p && p.componentId !== node.componentId);
    if (indexChanges) this.unindexInstance(node);
    if (node.type === "TEXT" || p.type === "TEXT") {
      if (keys.some((k) => SceneGraph.TEXT_PICTURE_KEYS.has(k)) && !("textPicture" in p)) p.textPicture = null;
      if (keys.some((k) => SceneGraph.GLYPH_AFFECTING_KEYS.has(k)) && !("derivedTextGlyphs" in p)) {
        p.derivedTextGlyphs = null;
        if (!("textPathData" in p)) p.textPathData = null;
      }
    }
    if (this.sourceMetadataDepth === 0) {
      const edited = new Set(node.source.editedFields);
      for (const k of keys) edited.add(k);
      node.source = { ...node.source, editedFields: [...edited] };
    }
    if ("vectorNetwork" in p) p.vectorNetwork = normaliseNetwork(p.vectorNetwork as SceneNode["vectorNetwork"]);
    Object.assign(node, p);
    if (indexChanges) this.indexInstance(node);
    for (const list of ["fills", "strokes"] as const) {
      if (!(list in p)) continue;
      const length = node[list].length;
      const bound: Record<string, string> = {};
      for (const [field, variable] of Object.entries(node.boundVariables)) {
        if (field === list) continue;
        const m = new RegExp(`^${list}/([^/]+)/`).exec(field);
        if (m && !(/^\d+$/.test(m[1]) && Number(m[1]) < length)) continue;
        bound[field] = variable;
      }
      node.boundVariables = bound;
    }
    this.emit((l) => l.updated?.(id, p as Partial<SceneNode>));
  }

  /** Moves the node under another parent, last, keeping where it is on the page. */
  reparentNode(id: string, newParentId: string): void {
    const node = this.nodes.get(id);
    const target = this.nodes.get(newParentId);
    if (!node || !target || id === this.rootId || node.parentId === newParentId || this.isDescendant(newParentId, id)) return;
    const at = this.getAbsolutePosition(id);
    const origin = target.id === this.rootId || target.type === "CANVAS" ? { x: 0, y: 0 } : this.getAbsolutePosition(newParentId);
    const oldParentId = node.parentId;
    this.detachFromParent(node);
    node.x = at.x - origin.x;
    node.y = at.y - origin.y;
    node.parentId = newParentId;
    target.childIds.push(id);
    this.markEdited(node, ["x", "y"]);
    this.clearAbsPosCache();
    this.emit((l) => l.reparented?.(id, oldParentId, newParentId));
  }

  reorderChild(id: string, parentId: string, index: number): void {
    const node = this.nodes.get(id);
    const parent = this.nodes.get(parentId);
    if (!node || !parent || id === this.rootId || this.isDescendant(parentId, id)) return;
    const oldParentId = node.parentId;
    this.detachFromParent(node);
    const at = Math.max(0, Math.min(Number.isFinite(index) ? Math.trunc(index) : parent.childIds.length, parent.childIds.length));
    parent.childIds.splice(at, 0, id);
    node.parentId = parentId;
    this.clearAbsPosCache();
    this.emit((l) => l.reordered?.(id, parentId, at, oldParentId === parentId ? null : oldParentId));
  }

  insertChildAt(id: string, parentId: string, index: number): void {
    const node = this.nodes.get(id);
    const parent = this.nodes.get(parentId);
    if (!node || !parent || id === this.rootId || this.isDescendant(parentId, id)) return;
    const oldParentId = node.parentId;
    this.detachFromParent(node);
    parent.childIds = parent.childIds.filter((c) => c !== id);
    const at = Math.max(0, Math.min(Number.isFinite(index) ? Math.trunc(index) : parent.childIds.length, parent.childIds.length));
    parent.childIds.splice(at, 0, id);
    node.parentId = parentId;
    this.clearAbsPosCache();
    this.emit((l) => l.reordered?.(id, parentId, at, oldParentId === parentId ? null : oldParentId));
  }

  /** Deletes the node with its subtree, children first; the root stays. */
  deleteNode(id: string): void {
    this.deleteUnder(id, new Set());
  }

  private deleteUnder(id: string, seen: Set<string>, parentGoing = false): void {
    const node = this.nodes.get(id);
    if (!node || id === this.rootId || seen.has(id)) return;
    seen.add(id);
    for (const child of [...node.childIds]) this.deleteUnder(child, seen, true);
    this.unindexInstance(node);
    const parentId = node.parentId;
    const parent = parentId === null ? undefined : this.nodes.get(parentId);
    // Children go first, in order, from a parent that goes next: each is found at the front of its list,
    // so a wide subtree is removed in linear time. The top node leaves its parent a new list.
    const at = parentGoing && parent ? parent.childIds.indexOf(id) : -1;
    if (at === 0) parent!.childIds.shift();
    else if (at !== -1) parent!.childIds.splice(at, 1);
    else this.detachFromParent(node);
    this.nodes.delete(id);
    this.absPosCache.delete(id);
    this.emit((l) => l.deleted?.(id, parentId));
  }

  private detachFromParent(node: SceneNode): void {
    const parent = node.parentId === null ? undefined : this.nodes.get(node.parentId);
    if (parent) parent.childIds = parent.childIds.filter((c) => c !== node.id);
  }

  private markEdited(node: SceneNode, keys: string[]): void {
    if (this.sourceMetadataDepth > 0) return;
    node.source = { ...node.source, editedFields: [...new Set([...node.source.editedFields, ...keys])] };
  }

  // Instances

  indexInstance(node: SceneNode): void {
    if (node.type !== "INSTANCE" || !node.componentId) return;
    let set = this.instanceIndex.get(node.componentId);
    if (!set) this.instanceIndex.set(node.componentId, (set = new Set()));
    set.add(node.id);
  }

  unindexInstance(node: SceneNode): void {
    if (!node.componentId) return;
    const set = this.instanceIndex.get(node.componentId);
    set?.delete(node.id);
    if (set && set.size === 0) this.instanceIndex.delete(node.componentId);
  }

  getInstances(componentId: string): SceneNode[] {
    return [...(this.instanceIndex.get(componentId) ?? [])].map((id) => this.nodes.get(id)).filter((n): n is SceneNode => n !== undefined);
  }

  getMainComponent(id: string): SceneNode | null {
    return instances.getMainComponent(this, id);
  }

  populateInstanceChildren(instanceId: string, componentId: string, mode: "deep" | "fig-import" = "deep"): void {
    instances.populateInstanceChildren(this, instanceId, componentId, mode);
  }

  swapInstanceComponent(instanceId: string, componentId: string): void {
    instances.swapInstanceComponent(this, instanceId, componentId);
  }

  syncInstances(componentId: string): void {
    instances.syncInstances(this, componentId);
  }

  detachInstance(id: string): void {
    instances.detachInstance(this, id);
  }

  resetInstanceOverrides(id: string): void {
    instances.resetInstanceOverrides(this, id);
  }

  reconcileInstanceOverrides(id: string): void {
    instances.reconcileInstanceOverrides(this, id);
  }

  // Geometry

  getAbsolutePosition(id: string): { x: number; y: number } {
    const cached = this.absPosCache.get(id);
    if (cached) return { ...cached };
    const node = this.nodes.get(id);
    if (!node) return { x: 0, y: 0 };
    const [x, y] = apply(absoluteMatrix(this, node), 0, 0);
    this.absPosCache.set(id, { x, y });
    return { x, y };
  }

  getAbsoluteBounds(id: string): { x: number; y: number; width: number; height: number } {
    const at = this.getAbsolutePosition(id);
    const node = this.nodes.get(id);
    return { ...at, width: node?.width ?? 0, height: node?.height ?? 0 };
  }

  clearAbsPosCache(): void {
    this.absPosCache.clear();
  }

  // Scopes

  preserveSourceMetadataDuring<T>(fn: () => T): T {
    this.sourceMetadataDepth++;
    try {
      return fn();
    } finally {
      this.sourceMetadataDepth--;
    }
  }

  withLayoutMutations<T>(fn: () => T): T {
    this.layoutMutationDepth++;
    try {
      return fn();
    } finally {
      this.layoutMutationDepth--;
    }
  }

  isApplyingLayout(): boolean {
    return this.layoutMutationDepth > 0;
  }

  withoutOverrideTracking<T>(fn: () => T): T {
    this.overrideSuspensionDepth++;
    try {
      return fn();
    } finally {
      this.overrideSuspensionDepth--;
    }
  }

  // Events

  onNodeEvents(handlers: NodeEvents): () => void {
    const entry = { ...handlers };
    this.listeners.add(entry);
    return () => this.listeners.delete(entry);
  }

  private emit(call: (l: NodeEvents) => void): void {
    if (this.listeners.size === 0) return;
    for (const l of [...this.listeners]) call(l);
  }

  // Variables

  addVariable(variable: Variable): void { vars.addVariable(this, variable); }
  removeVariable(id: string): void { vars.removeVariable(this, id); }
  addCollection(collection: VariableCollection): void { vars.addCollection(this, collection); }
  createVariable(name: string, type: VariableType, collectionId: string, value?: VariableValue): Variable { return vars.createVariable(this, name, type, collectionId, value); }
  createCollection(name: string): VariableCollection { return vars.createCollection(this, name); }
  removeCollection(id: string): void { vars.removeCollection(this, id); }
  getActiveModeId(collectionId: string): string | undefined { return vars.getActiveModeId(this, collectionId); }
  getNodeVariableModeId(nodeId: string, collectionId: string): string | undefined { return vars.getNodeVariableModeId(this, nodeId, collectionId); }
  setActiveMode(collectionId: string, modeId: string): void { vars.setActiveMode(this, collectionId, modeId); }
  addMode(collectionId: string, modeId: string, name: string, copyFromModeId?: string): void { vars.addMode(this, collectionId, modeId, name, copyFromModeId); }
  removeMode(collectionId: string, modeId: string): void { vars.removeMode(this, collectionId, modeId); }
  renameMode(collectionId: string, modeId: string, name: string): void { vars.renameMode(this, collectionId, modeId, name); }
  setDefaultMode(collectionId: string, modeId: string): void { vars.setDefaultMode(this, collectionId, modeId); }
  resolveVariable(id: string, modeId?: string): VariableValue | undefined { return vars.resolveVariable(this, id, modeId); }
  resolveColorVariable(id: string, modeId?: string): Colour | undefined { return vars.asColour(vars.resolveVariable(this, id, modeId)); }
  resolveNumberVariable(id: string, modeId?: string): number | undefined { return vars.asNumber(vars.resolveVariable(this, id, modeId)); }
  resolveColorVariableForNode(nodeId: string, variableId: string): Colour | undefined { return vars.asColour(vars.resolveForNode(this, nodeId, variableId)); }
  resolveNumberVariableForNode(nodeId: string, variableId: string): number | undefined { return vars.asNumber(vars.resolveForNode(this, nodeId, variableId)); }
  getVariablesForCollection(collectionId: string): Variable[] { return [...this.variables.values()].filter((v) => v.collectionId === collectionId); }
  getVariablesByType(type: VariableType): Variable[] { return [...this.variables.values()].filter((v) => v.type === type); }
  bindVariable(nodeId: string, field: string, variableId: string): void { vars.bindVariable(this, nodeId, field, variableId); }
  unbindVariable(nodeId: string, field: string): void { vars.unbindVariable(this, nodeId, field); }
}

/** A deep copy of node fields: arrays, records and byte arrays copied. */
export function cloneFields<T>(value: T): T {
  return structuredClone(value);
}

// Short forms the builders use.

export function createScene(): SceneGraph {
  return new SceneGraph();
}

/** Adds a node under an existing parent (last child) and answers it. */
export function addNode(scene: SceneGraph, type: NodeType, parentId: string | null, fields: Partial<SceneNode> = {}, id?: string): SceneNode {
  const node = scene.createNodeWithId(id ?? scene.freshId(), type, parentId, fields);
  if (!node) throw new Error(`Parent "${parentId}" not found`);
  return node;
}

export function getPages(scene: SceneGraph, withInternal = false): SceneNode[] {
  return scene.getPages(withInternal);
}

export function childrenOf(scene: SceneGraph, node: SceneNode): SceneNode[] {
  return scene.getChildren(node.id);
}

export function absolutePosition(scene: SceneGraph, node: SceneNode): { x: number; y: number } {
  return scene.getAbsolutePosition(node.id);
}
