// The Expo code of a screen built from the Expo SwiftUI template's components: the screen's layers
// walked and written as @expo/ui SwiftUI controls, with their state, in three files. Nothing is
// rendered; what has no match is left out and listed, never guessed.

import type { Component, DesignDocument, InstanceNode, Literal, NodeId } from "../../document/model";
import { conditionHolds } from "../../document/conditions";
import { attribute, camelCase, jsxText, literal, quoted, RESERVED_NAMES, routeName, screenName, type Value } from "./code";

export interface ExpoFile {
  path: string;
  code: string;
}

export interface ExpoResult {
  files: ExpoFile[];
  /** The tags that had no match, each as "<tag>". */
  skipped: string[];
}

export const noTargetText = (target: string) => `Export to Expo: no frame or component is called ${target}.`;
export const noLayersText = (name: string) => `Export to Expo: ${name} has no layers.`;

interface StateRow {
  value: string;
  change: string;
  /** The prop the name is made from; none for a sheet. */
  from: string | null;
  fallback: string;
  /** The prop the first value comes from; null for a sheet (false) and a picker (its selection). */
  initial: string | null;
}

interface ControlRow {
  component: string;
  props: readonly string[];
  children: boolean;
  state?: StateRow;
  /** Props that the template's control names otherwise: read when the control does not set the prop itself. */
  alias?: Readonly<Record<string, string>>;
}

/** The controls: the design component "Swift" + key (+ digits) and what it is written as. */
export const CONTROLS: Readonly<Record<string, ControlRow>> = {
  Form: { component: "Form", props: [], children: true },
  Section: { component: "Section", props: ["title"], children: true, alias: { title: "header" } },
  HStack: { component: "HStack", props: [], children: true },
  Toggle: { component: "Toggle", props: ["label", "systemImage"], children: false, state: { value: "isOn", change: "onIsOnChange", from: "label", fallback: "isOn", initial: "isOn" }, alias: { isOn: "enabled" } },
  Picker: { component: "Picker", props: ["label", "systemImage"], children: false, state: { value: "selection", change: "onSelectionChange", from: "label", fallback: "selection", initial: null } },
  Slider: { component: "Slider", props: ["min", "max"], children: false, state: { value: "value", change: "onValueChange", from: "label", fallback: "value", initial: "value" } },
  Stepper: { component: "Stepper", props: ["label", "min", "max"], children: false, state: { value: "value", change: "onValueChange", from: "label", fallback: "count", initial: "value" } },
  TextField: { component: "TextField", props: ["placeholder"], children: false, alias: { text: "value" } },
  LabeledContent: { component: "LabeledContent", props: ["label"], children: false },
  Label: { component: "Label", props: ["title", "systemImage"], children: false },
  Button: { component: "Button", props: ["label", "systemImage"], children: false },
  Text: { component: "Text", props: [], children: false },
  Option: { component: "Text", props: [], children: false },
  Sheet: { component: "BottomSheet", props: [], children: true, state: { value: "isPresented", change: "onIsPresentedChange", from: null, fallback: "isSheetPresented", initial: null } },
};

const CONTROL_NAME = new RegExp(`^Swift(${Object.keys(CONTROLS).join("|")})\\d*$`);
const SCREEN_NAME = /^IOSScreen\d*$/;
const LEFT_OUT_NAME = /^(StatusBar|SymbolTile)\d*$/;
const PASS_THROUGH = new Set(["div", "section", "main", "span", "p", "header", "footer"]);
const INDENT = "  ";

/** Nodes to walk and the props they are walked with. */
interface Slot {
  ids: readonly NodeId[];
  scope: Scope;
}
type ScopeValue = Literal | Slot;
type Scope = ReadonlyMap<string, ScopeValue>;

const isSlot = (v: ScopeValue | undefined): v is Slot => typeof v === "object" && v !== null;

/** The key of a control component, or null for any other name. */
export function controlKey(component: string): string | null {
  return CONTROL_NAME.exec(component)?.[1] ?? null;
}

class Writer {
  readonly lines: string[] = [];
  readonly states: { name: string; setter: string; initial: string }[] = [];
  readonly nativeStates: { name: string; initial: string }[] = [];
  readonly names = new Set<string>();
  readonly modifiers = new Set<string>();
  readonly skipped = new Set<string>();
  private readonly taken = new Set<string>(RESERVED_NAMES);
  private readonly expanding: string[] = [];

  constructor(private readonly doc: DesignDocument) {}

  /** A state name not used before: the base, else the base with 2, 3 …; its setter must be free too. */
  stateName(base: string, setter: boolean): string {
    for (let n = 1; ; n++) {
      const name = n === 1 ? base : `${base}${n}`;
      const set = `set${name.charAt(0).toUpperCase()}${name.slice(1)}`;
      if (this.taken.has(name) || (setter && this.taken.has(set))) continue;
      this.taken.add(name);
      if (setter) this.taken.add(set);
      return name;
    }
  }

  private line(level: number, text: string) {
    this.lines.push(`${INDENT.repeat(level)}${text}`);
  }

  private textLine(level: number, text: string) {
    this.names.add("Text");
    this.line(level, `<Text>${jsxText(text)}</Text>`);
  }

  walk(ids: readonly NodeId[], scope: Scope, level: number): void {
    for (const id of ids) this.walkNode(id, scope, level);
  }

  private walkNode(id: NodeId, scope: Scope, level: number): void {
    const node = this.doc.nodes.get(id);
    if (!node) return;
    switch (node.kind) {
      case "text": {
        const text = node.value.trim();
        if (text) this.textLine(level, text);
        return;
      }
      case "ref": {
        const value = scope.get(node.prop);
        if (isSlot(value)) this.walk(value.ids, value.scope, level);
        else if ((typeof value === "string" && value.trim() !== "") || typeof value === "number") this.textLine(level, String(value).trim());
        return;
      }
      case "if":
        if (holds(node.when, scope)) this.walk(node.childIds, scope, level);
        return;
      case "fragment":
        this.walk(node.childIds, scope, level);
        return;
      case "comment":
        return;
      case "element":
        if (PASS_THROUGH.has(node.tag)) this.walk(node.childIds, scope, level);
        else this.skipped.add(`<${node.tag}>`);
        return;
      case "instance":
        this.instance(node, scope, level);
        return;
    }
  }

  private instance(node: InstanceNode, scope: Scope, level: number): void {
    const name = node.of;
    if (LEFT_OUT_NAME.test(name)) return;
    const component = this.doc.components.get(name);
    const props = instanceScope(component, node, scope);
    if (SCREEN_NAME.test(name)) {
      this.walk(node.childIds, scope, level);
      return;
    }
    const key = controlKey(name);
    if (key) {
      this.control(key, props, node, scope, level);
      return;
    }
    if (!component || component.locked || this.expanding.includes(name)) {
      this.skipped.add(`<${name}>`);
      return;
    }
    if (!component.rootId) return;
    this.expanding.push(name);
    this.walkNode(component.rootId, props, level);
    this.expanding.pop();
  }

  private control(key: string, props: Scope, node: InstanceNode, scope: Scope, level: number): void {
    const row = CONTROLS[key];
    const read = (prop: string): ScopeValue | undefined => {
      const own = props.get(prop);
      const alias = row.alias?.[prop];
      if (alias === undefined || (own !== undefined && own !== "")) return own;
      return props.get(alias) ?? own;
    };
    const text = (prop: string): string => {
      const v = read(prop);
      return typeof v === "string" || typeof v === "number" ? String(v) : "";
    };
    const value = (prop: string): Value | undefined => {
      const v = read(prop);
      return v === undefined || isSlot(v) ? undefined : v;
    };
    this.names.add(row.component);
    const attrs: string[] = [];
    for (const prop of row.props) {
      const v = value(prop);
      if (v !== undefined && v !== "") attrs.push(attribute(prop, v));
    }
    const options = key === "Picker" ? this.pickerOptions(node, scope) : { labels: [], selected: null };
    const selection = key === "Picker" ? (options.selected ?? text("selection")) : "";
    if (row.state) {
      const from = row.state.from ? camelCase(text(row.state.from)) : "";
      const name = this.stateName(from || row.state.fallback, true);
      const setter = `set${name.charAt(0).toUpperCase()}${name.slice(1)}`;
      let initial: string;
      if (key === "Picker") initial = quoted(selection);
      else if (key === "Sheet") initial = "false";
      else {
        const v = value(row.state.initial!);
        initial = v === undefined ? "0" : literal(v);
      }
      this.states.push({ name, setter, initial });
      attrs.push(`${row.state.value}={${name}}`, `${row.state.change}={${setter}}`);
    }
    const modifiers: string[] = [];
    const modifier = (name: string, args: string) => {
      this.modifiers.add(name);
      modifiers.push(`${name}(${args})`);
    };
    switch (key) {
      case "Section":
        if (text("footer")) {
          this.names.add("Text");
          attrs.push(`footer={<Text>${jsxText(text("footer"))}</Text>}`);
        }
        break;
      case "Slider":
        if (text("label")) {
          this.names.add("Text");
          attrs.push(`label={<Text>${jsxText(text("label"))}</Text>}`);
        }
        break;
      case "Picker":
        modifier("pickerStyle", quoted(text("pickerStyle") || "menu"));
        break;
      case "Button": {
        const role = text("role");
        if (role && role !== "default") attrs.push(attribute("role", role));
        const style = text("buttonStyle");
        if (style && style !== "automatic") modifier("buttonStyle", quoted(style));
        attrs.push("onPress={() => {}}");
        break;
      }
      case "Text": {
        const style = text("textStyle");
        if (style && style !== "body") modifier("font", `{ textStyle: ${quoted(style)} }`);
        break;
      }
      case "Sheet":
        attrs.push("fitToContents");
        break;
      case "TextField": {
        const name = this.stateName(camelCase(text("placeholder")) || "text", false);
        const initial = value("text");
        this.nativeStates.push({ name, initial: initial === undefined ? quoted("") : quoted(String(initial)) });
        this.names.add("useNativeState");
        attrs.push(`text={${name}}`);
        break;
      }
    }
    if (modifiers.length > 0) attrs.push(`modifiers={[${modifiers.join(", ")}]}`);
    const open = `<${row.component}${attrs.length ? ` ${attrs.join(" ")}` : ""}`;
    const content = key === "Text" ? text("text") : key === "Option" ? text("label") : "";
    if (key === "Text" || key === "Option") {
      this.line(level, content ? `${open}>${jsxText(content)}</${row.component}>` : `${open} />`);
      return;
    }
    const start = this.lines.length;
    if (key === "Picker") {
      const labels = options.labels.length > 0 ? options.labels : selection ? [selection] : [];
      for (const label of labels) {
        this.names.add("Text");
        this.modifiers.add("tag");
        this.line(level + 1, `<Text modifiers={[tag(${quoted(label)})]}>${jsxText(label)}</Text>`);
      }
    } else if (key === "LabeledContent" && text("value")) {
      this.textLine(level + 1, text("value"));
    } else if (row.children) {
      const children = props.get("children");
      if (isSlot(children)) this.walk(children.ids, children.scope, level + 1);
    }
    if (this.lines.length === start) {
      this.line(level, `${open} />`);
      return;
    }
    this.lines.splice(start, 0, `${INDENT.repeat(level)}${open}>`);
    this.line(level, `</${row.component}>`);
  }

  /** The labels of the Option instances among a picker's children, and the one marked selected. */
  private pickerOptions(node: InstanceNode, scope: Scope): { labels: string[]; selected: string | null } {
    const labels: string[] = [];
    let selected: string | null = null;
    const visit = (ids: readonly NodeId[], within: Scope) => {
      for (const id of ids) {
        const child = this.doc.nodes.get(id);
        if (!child) continue;
        if (child.kind === "instance" && controlKey(child.of) === "Option") {
          const props = instanceScope(this.doc.components.get(child.of), child, within);
          const label = props.get("label");
          const text = typeof label === "string" || typeof label === "number" ? String(label) : "";
          labels.push(text);
          if (selected === null && props.get("selected") === true) selected = text;
        } else if (child.kind === "fragment" || (child.kind === "element" && PASS_THROUGH.has(child.tag))) visit(child.childIds, within);
        else if (child.kind === "if" && holds(child.when, within)) visit(child.childIds, within);
        else if (child.kind === "ref") {
          const value = within.get(child.prop);
          if (isSlot(value)) visit(value.ids, value.scope);
        }
      }
    };
    visit(node.childIds, scope);
    return { labels, selected };
  }
}

function holds(when: Parameters<typeof conditionHolds>[0], scope: Scope): boolean {
  return conditionHolds(when, ({ prop, op, value }) => {
    const v = scope.get(prop);
    switch (op) {
      case "truthy": return Boolean(v);
      case "falsy": return !v;
      case "eq": return v === value;
      case "neq": return v !== value;
    }
  });
}

/** A component's defaults that are not layers. */
function defaultScope(component: Component | undefined): Map<string, ScopeValue> {
  const props = new Map<string, ScopeValue>();
  for (const p of component?.props ?? []) if (p.default !== undefined && typeof p.default !== "object") props.set(p.name, p.default);
  return props;
}

/** An instance's props: the defaults, then its literal props and the forwarded ones that have a value; its children as `children`. */
function instanceScope(component: Component | undefined, node: InstanceNode, outer: Scope): Scope {
  const props = defaultScope(component);
  for (const p of node.props) {
    if (p.value.kind === "literal") props.set(p.name, p.value.value);
    else if (p.value.kind === "prop") {
      const passed = outer.get(p.value.prop);
      if (passed !== undefined) props.set(p.name, passed);
    }
  }
  if (node.childIds.length > 0) props.set("children", { ids: node.childIds, scope: outer });
  return props;
}

function findItem(doc: DesignDocument, id: string) {
  for (const page of doc.pages) for (const item of page.items) if (item.id === id) return item;
  return undefined;
}

/**
 * The Expo files of a screen: `target` is a canvas item's id (its component with the item's props)
 * or a component's name. Fails when there is no such screen or component, or it has no layers.
 */
export function generateExpo(doc: DesignDocument, target: string): ExpoResult {
  const item = findItem(doc, target);
  const component = doc.components.get(item ? item.component : target);
  if (!component) throw new Error(noTargetText(target));
  const name = screenName(component.name);
  if (!component.rootId) throw new Error(noLayersText(name));
  const scope = defaultScope(component);
  for (const [key, value] of Object.entries(item?.props ?? {})) scope.set(key, value);
  const writer = new Writer(doc);
  writer.walk([component.rootId], scope, 3);
  const title = screenTitle(doc, component, scope);
  const route = routeName(component.name);
  return {
    files: [
      { path: `app/${route}.tsx`, code: routeFile(name, title) },
      { path: `components/${name}.ios.tsx`, code: iosFile(writer, component.name, name) },
      { path: `components/${name}.tsx`, code: fallbackFile(name, title) },
    ],
    skipped: [...writer.skipped],
  };
}

/** The root's `title` when the root is a screen instance and the title is text, else the component's name. */
function screenTitle(doc: DesignDocument, component: Component, scope: Scope): string {
  const root = doc.nodes.get(component.rootId!);
  if (root?.kind === "instance" && SCREEN_NAME.test(root.of)) {
    const title = instanceScope(doc.components.get(root.of), root, scope).get("title");
    if (typeof title === "string" && title !== "") return title;
  }
  return component.name;
}

const sorted = (names: Iterable<string>) => [...names].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));

function routeFile(name: string, title: string): string {
  return [
    "import { Stack } from 'expo-router'",
    `import ${name} from '../components/${name}'`,
    "",
    `export default function ${name}Screen() {`,
    "  return (",
    "    <>",
    `      <Stack.Screen options={{ title: ${quoted(title)} }} />`,
    `      <${name} />`,
    "    </>",
    "  )",
    "}",
    "",
  ].join("\n");
}

function iosFile(writer: Writer, frame: string, name: string): string {
  const out = [
    `// Made by Plovik from the frame ${frame}. SwiftUI runs on iOS only; ${name}.tsx is the fallback.`,
    "import { Host } from '@expo/ui'",
  ];
  if (writer.names.size > 0) out.push(`import { ${sorted(writer.names).join(", ")} } from '@expo/ui/swift-ui'`);
  if (writer.modifiers.size > 0) out.push(`import { ${sorted(writer.modifiers).join(", ")} } from '@expo/ui/swift-ui/modifiers'`);
  if (writer.states.length > 0) out.push("import { useState } from 'react'");
  out.push("", `export default function ${name}() {`);
  for (const s of writer.states) out.push(`  const [${s.name}, ${s.setter}] = useState(${s.initial})`);
  for (const s of writer.nativeStates) out.push(`  const ${s.name} = useNativeState(${s.initial})`);
  if (writer.states.length + writer.nativeStates.length > 0) out.push("");
  out.push("  return (", "    <Host style={{ flex: 1 }}>", ...writer.lines, "    </Host>", "  )", "}", "");
  return out.join("\n");
}

function fallbackFile(name: string, title: string): string {
  return [
    `// The ${name} screen is SwiftUI (${name}.ios.tsx), so other platforms show this.`,
    "import { Text, View } from 'react-native'",
    "",
    `export default function ${name}() {`,
    "  return (",
    "    <View style={{ flex: 1, alignItems: 'center', justifyContent: 'center' }}>",
    `      <Text>${jsxText(`${title} is available on iOS.`)}</Text>`,
    "    </View>",
    "  )",
    "}",
    "",
  ].join("\n");
}
