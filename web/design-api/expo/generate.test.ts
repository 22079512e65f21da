import ts from "typescript";
import { describe, expect, it } from "vitest";
import { emptyDocument, type DesignDocument } from "../../document/model";
import { readSource } from "../../document/tsx";
import { template as expoTemplate } from "../../shell/templates/pages/expo-swiftui";
import { camelCase, routeName, screenName, wordsOf } from "./code";
import { generateExpo } from "./generate";

// The template's controls, reduced to the props the export reads.
const KIT = `import type { ReactNode } from 'react'

export function IOSScreen({ title = 'Settings', children }: { title?: string; children?: ReactNode }) {
  return <div><h1>{title}</h1>{children}</div>
}
export function StatusBar() {
  return <div>9:41</div>
}
export function SymbolTile({ tone = 'blue' }: { tone?: string }) {
  return <span>{tone}</span>
}
export function SwiftForm({ children }: { children?: ReactNode }) {
  return <div>{children}</div>
}
export function SwiftSection({ title = '', footer = '', children }: { title?: string; footer?: string; children?: ReactNode }) {
  return <div>{children}</div>
}
export function SwiftHStack({ children }: { children?: ReactNode }) {
  return <div>{children}</div>
}
export function SwiftToggle({ label = 'Wi-Fi', isOn = false, systemImage = '' }: { label?: string; isOn?: boolean; systemImage?: string }) {
  return <div>{label}</div>
}
export function SwiftOption({ label = 'Daily', selected = false }: { label?: string; selected?: boolean }) {
  return <span>{label}</span>
}
export function SwiftPicker({ label = 'Repeat', selection = '', pickerStyle = 'menu', children }: { label?: string; selection?: string; pickerStyle?: string; children?: ReactNode }) {
  return <div>{children}</div>
}
export function SwiftSlider({ label = '', value = 0.5, min = 0, max = 1 }: { label?: string; value?: number; min?: number; max?: number }) {
  return <div>{label}</div>
}
export function SwiftStepper({ label = '', value = 1, min = 0, max = 10 }: { label?: string; value?: number; min?: number; max?: number }) {
  return <div>{label}</div>
}
export function SwiftTextField({ placeholder = '', text = '' }: { placeholder?: string; text?: string }) {
  return <div>{placeholder}</div>
}
export function SwiftLabeledContent({ label = 'Version', value = '' }: { label?: string; value?: string }) {
  return <div>{label}</div>
}
export function SwiftLabel({ title = 'Wi-Fi', systemImage = 'wifi' }: { title?: string; systemImage?: string }) {
  return <span>{title}</span>
}
export function SwiftButton({ label = 'Add', systemImage = '', role = 'default', buttonStyle = 'automatic' }: { label?: string; systemImage?: string; role?: string; buttonStyle?: string }) {
  return <span>{label}</span>
}
export function SwiftText({ text = '', textStyle = 'body' }: { text?: string; textStyle?: string }) {
  return <p>{text}</p>
}
export function SwiftSheet({ children }: { children?: ReactNode }) {
  return <div>{children}</div>
}
`;

/** A design of the kit and one screen component `name` whose root is `body`. */
function design(name: string, body: string, extra = "", params = "", itemProps = ""): DesignDocument {
  const source = `${KIT}${extra}
export function ${name}(${params}) {
  return (
    ${body}
  )
}

export const canvas = {
  pages: [{ name: 'App', items: [{ render: ${name}, x: 0, y: 0, width: 402, height: 874${itemProps} }] }],
}
`;
  const r = readSource(source);
  const errors = r.diagnostics.filter((d) => d.severity === "error");
  if (errors.length) throw new Error(errors.map((d) => d.message).join("\n"));
  return { ...emptyDocument(), components: r.components, order: r.order, pages: r.pages, nodes: r.nodes };
}

/** The syntax errors TypeScript finds in a TSX file. */
function syntaxErrors(code: string, path: string): string[] {
  const out = ts.transpileModule(code, { fileName: path, reportDiagnostics: true, compilerOptions: { jsx: ts.JsxEmit.Preserve, target: ts.ScriptTarget.ES2022 } });
  return (out.diagnostics ?? []).map((d) => ts.flattenDiagnosticMessageText(d.messageText, "\n"));
}

/** What an expression or element of the generated TSX holds, read back by TypeScript: the string literals. */
function stringLiterals(code: string): string[] {
  const file = ts.createSourceFile("x.tsx", code, ts.ScriptTarget.ES2022, true, ts.ScriptKind.TSX);
  const found: string[] = [];
  const visit = (node: ts.Node) => {
    if (ts.isStringLiteral(node)) found.push(node.text);
    if (ts.isJsxText(node) && node.text.trim()) found.push(node.text.trim());
    ts.forEachChild(node, visit);
  };
  visit(file);
  return found;
}

const body = (code: string) => code.slice(code.indexOf("<Host style={{ flex: 1 }}>\n") + 27, code.indexOf("    </Host>")).split("\n").filter(Boolean);

describe("names", () => {
  it.each([
    ["2FA Settings", ["2", "FA", "Settings"], "N2FaSettings", "2-fa-settings"],
    ["Settings", ["Settings"], "Settings", "settings"],
    ["NewHabit", ["New", "Habit"], "NewHabit", "new-habit"],
    ["Today's plan", ["Today", "s", "plan"], "TodaySPlan", "today-s-plan"],
    ["---", [], "Screen", "screen"],
  ])("%s", (name, words, screen, route) => {
    expect(wordsOf(name)).toEqual(words);
    expect(screenName(name)).toBe(screen);
    expect(routeName(name)).toBe(route);
  });

  it("camel-cases labels into state names", () => {
    expect(camelCase("Wi-Fi")).toBe("wiFi");
    expect(camelCase("Notifications")).toBe("notifications");
    expect(camelCase("3D Touch")).toBe("n3DTouch");
  });
});

describe("the three files", () => {
  it("writes the route, the SwiftUI screen and the fallback with their paths, imports and first lines", () => {
    const doc = design("Settings", `<IOSScreen title="Settings">
      <SwiftForm>
        <SwiftSection title="Network" footer="Saved on this phone">
          <SwiftToggle label="Wi-Fi" isOn />
          <SwiftToggle label="Wi-Fi" />
        </SwiftSection>
      </SwiftForm>
    </IOSScreen>`);
    const { files, skipped } = generateExpo(doc, "Settings");
    expect(files.map((f) => f.path)).toEqual(["app/settings.tsx", "components/Settings.ios.tsx", "components/Settings.tsx"]);
    expect(skipped).toEqual([]);
    expect(files[0].code).toBe(`import { Stack } from 'expo-router'
import Settings from '../components/Settings'

export default function SettingsScreen() {
  return (
    <>
      <Stack.Screen options={{ title: 'Settings' }} />
      <Settings />
    </>
  )
}
`);
    expect(files[1].code).toBe(`// Made by Plovik from the frame Settings. SwiftUI runs on iOS only; Settings.tsx is the fallback.
import { Host } from '@expo/ui'
import { Form, Section, Text, Toggle } from '@expo/ui/swift-ui'
import { useState } from 'react'

export default function Settings() {
  const [wiFi, setWiFi] = useState(true)
  const [wiFi2, setWiFi2] = useState(false)

  return (
    <Host style={{ flex: 1 }}>
      <Form>
        <Section title="Network" footer={<Text>Saved on this phone</Text>}>
          <Toggle label="Wi-Fi" isOn={wiFi} onIsOnChange={setWiFi} />
          <Toggle label="Wi-Fi" isOn={wiFi2} onIsOnChange={setWiFi2} />
        </Section>
      </Form>
    </Host>
  )
}
`);
    expect(files[2].code).toBe(`// The Settings screen is SwiftUI (Settings.ios.tsx), so other platforms show this.
import { Text, View } from 'react-native'

export default function Settings() {
  return (
    <View style={{ flex: 1, alignItems: 'center', justifyContent: 'center' }}>
      <Text>Settings is available on iOS.</Text>
    </View>
  )
}
`);
    for (const f of files) expect(syntaxErrors(f.code, f.path), f.path).toEqual([]);
  });

  it("names a screen of a component called 2FA Settings N2FaSettings with the route 2-fa-settings", () => {
    const doc = design("TwoFactor", "<SwiftForm />");
    // Component names from outside the TSX reader may hold any characters.
    const renamed = { ...doc, components: new Map([...doc.components].map(([k, c]) => (k === "TwoFactor" ? ["2FA Settings", { ...c, name: "2FA Settings" }] : [k, c]))) };
    const { files } = generateExpo(renamed, "2FA Settings");
    expect(files.map((f) => f.path)).toEqual(["app/2-fa-settings.tsx", "components/N2FaSettings.ios.tsx", "components/N2FaSettings.tsx"]);
    expect(files[0].code).toContain("export default function N2FaSettingsScreen() {");
    expect(files[1].code.split("\n")[0]).toBe("// Made by Plovik from the frame 2FA Settings. SwiftUI runs on iOS only; N2FaSettings.tsx is the fallback.");
    for (const f of files) expect(syntaxErrors(f.code, f.path), f.path).toEqual([]);
  });

  it("takes the title from the screen instance, else the component name", () => {
    expect(generateExpo(design("Habits", `<IOSScreen title="My habits"><SwiftForm /></IOSScreen>`), "Habits").files[0].code).toContain("title: 'My habits'");
    expect(generateExpo(design("Habits", `<IOSScreen><SwiftForm /></IOSScreen>`), "Habits").files[0].code).toContain("title: 'Settings'");
    expect(generateExpo(design("Habits", `<IOSScreen title=""><SwiftForm /></IOSScreen>`), "Habits").files[2].code).toContain("<Text>Habits is available on iOS.</Text>");
    expect(generateExpo(design("Habits", `<div><SwiftForm /></div>`), "Habits").files[0].code).toContain("title: 'Habits'");
  });

  it("fails for a target that is no frame or component, and for a component without layers", () => {
    const doc = design("Settings", "<SwiftForm />");
    expect(() => generateExpo(doc, "Nope")).toThrow("Export to Expo: no frame or component is called Nope.");
    const empty = { ...doc, components: new Map([...doc.components, ["Blank", { name: "Blank", props: [], variantMaps: [], rootId: null }]]) };
    expect(() => generateExpo(empty, "Blank")).toThrow("Export to Expo: Blank has no layers.");
  });

  it("takes a canvas item's props as the screen's, and a component's defaults without one", () => {
    const doc = design("Screen", `<IOSScreen title={heading}><SwiftForm><SwiftToggle label={heading} /></SwiftForm></IOSScreen>`, "",
      "{ heading = 'Default' }: { heading?: string }", ", props: { heading: 'From the item' }");
    const itemId = doc.pages[0].items[0].id;
    const fromItem = generateExpo(doc, itemId);
    expect(fromItem.files[0].code).toContain("title: 'From the item'");
    expect(fromItem.files[1].code).toContain('<Toggle label="From the item" isOn={fromTheItem} onIsOnChange={setFromTheItem} />');
    expect(generateExpo(doc, "Screen").files[0].code).toContain("title: 'Default'");
  });
});

// Each control kind, written alone inside a form.
const CONTROL_CASES: Array<[string, string, string[], { states?: string[]; names?: string; modifiers?: string }]> = [
  ["a section with its title", `<SwiftSection title="General"><SwiftLabel title="About" /></SwiftSection>`,
    ['<Section title="General">', '  <Label title="About" systemImage="wifi" />', "</Section>"], { names: "Form, Label, Section" }],
  ["an HStack", `<SwiftHStack><SwiftText text="Left" /><SwiftText text="Right" /></SwiftHStack>`,
    ["<HStack>", "  <Text>Left</Text>", "  <Text>Right</Text>", "</HStack>"], {}],
  ["a toggle with a symbol", `<SwiftToggle label="Airplane Mode" systemImage="airplane" />`,
    ['<Toggle label="Airplane Mode" systemImage="airplane" isOn={airplaneMode} onIsOnChange={setAirplaneMode} />'], { states: ["const [airplaneMode, setAirplaneMode] = useState(false)"] }],
  ["a picker with three options, the second selected", `<SwiftPicker label="Repeat"><SwiftOption label="Daily" /><SwiftOption label="Weekdays" selected /><SwiftOption label="Weekly" /></SwiftPicker>`,
    ['<Picker label="Repeat" selection={repeat} onSelectionChange={setRepeat} modifiers={[pickerStyle(\'menu\')]}>', "  <Text modifiers={[tag('Daily')]}>Daily</Text>",
      "  <Text modifiers={[tag('Weekdays')]}>Weekdays</Text>", "  <Text modifiers={[tag('Weekly')]}>Weekly</Text>", "</Picker>"],
    { states: ["const [repeat, setRepeat] = useState('Weekdays')"], modifiers: "pickerStyle, tag" }],
  ["a picker without options lists its selection", `<SwiftPicker label="Theme" selection="Dark" pickerStyle="segmented" />`,
    ['<Picker label="Theme" selection={theme} onSelectionChange={setTheme} modifiers={[pickerStyle(\'segmented\')]}>', "  <Text modifiers={[tag('Dark')]}>Dark</Text>", "</Picker>"],
    { states: ["const [theme, setTheme] = useState('Dark')"], modifiers: "pickerStyle, tag" }],
  ["a slider with a label", `<SwiftSlider label="Brightness" value={0.6} />`,
    ['<Slider min={0} max={1} value={brightness} onValueChange={setBrightness} label={<Text>Brightness</Text>} />'], { states: ["const [brightness, setBrightness] = useState(0.6)"] }],
  ["a slider without a label", `<SwiftSlider />`, ["<Slider min={0} max={1} value={value} onValueChange={setValue} />"], { states: ["const [value, setValue] = useState(0.5)"] }],
  ["a stepper", `<SwiftStepper label="Times a day" value={2} max={5} />`,
    ['<Stepper label="Times a day" min={0} max={5} value={timesADay} onValueChange={setTimesADay} />'], { states: ["const [timesADay, setTimesADay] = useState(2)"] }],
  ["a stepper without a label", `<SwiftStepper />`, ["<Stepper min={0} max={10} value={count} onValueChange={setCount} />"], { states: ["const [count, setCount] = useState(1)"] }],
  ["a text field", `<SwiftTextField placeholder="Habit name" text="Read" />`,
    ['<TextField placeholder="Habit name" text={habitName} />'], { states: ["const habitName = useNativeState('Read')"], names: "Form, TextField, useNativeState" }],
  ["a text field without a placeholder", `<SwiftTextField />`, ["<TextField text={text} />"], { states: ["const text = useNativeState('')"] }],
  ["labeled content with a value", `<SwiftLabeledContent label="Version" value="26.1" />`,
    ['<LabeledContent label="Version">', "  <Text>26.1</Text>", "</LabeledContent>"], {}],
  ["labeled content without a value", `<SwiftLabeledContent />`, ['<LabeledContent label="Version" />'], {}],
  ["a label", `<SwiftLabel title="Bluetooth" systemImage="" />`, ['<Label title="Bluetooth" />'], {}],
  ["a default button", `<SwiftButton label="Add Habit" />`, ['<Button label="Add Habit" onPress={() => {}} />'], {}],
  ["a destructive glass button", `<SwiftButton label="Delete" systemImage="trash" role="destructive" buttonStyle="glass" />`,
    ['<Button label="Delete" systemImage="trash" role="destructive" onPress={() => {}} modifiers={[buttonStyle(\'glass\')]} />'], { modifiers: "buttonStyle" }],
  ["a body text", `<SwiftText text="Habits repeat." />`, ["<Text>Habits repeat.</Text>"], {}],
  ["a headline", `<SwiftText text="Today" textStyle="headline" />`, ["<Text modifiers={[font({ textStyle: 'headline' })]}>Today</Text>"], { modifiers: "font" }],
  ["an option alone", `<SwiftOption label="Weekly" />`, ["<Text>Weekly</Text>"], {}],
  ["a sheet", `<SwiftSheet><SwiftText text="Details" /></SwiftSheet>`,
    ["<BottomSheet isPresented={isSheetPresented} onIsPresentedChange={setIsSheetPresented} fitToContents>", "  <Text>Details</Text>", "</BottomSheet>"],
    { states: ["const [isSheetPresented, setIsSheetPresented] = useState(false)"] }],
];

describe("each control", () => {
  it.each(CONTROL_CASES)("%s", (_, control, lines, expected) => {
    const doc = design("Screen", `<IOSScreen title="Screen"><SwiftForm>${control}</SwiftForm></IOSScreen>`);
    const { files, skipped } = generateExpo(doc, "Screen");
    const code = files[1].code;
    expect(skipped).toEqual([]);
    expect(body(code)).toEqual(["      <Form>", ...lines.map((l) => `        ${l}`), "      </Form>"]);
    const stateLines = code.split("\n").filter((l) => /^ {2}const /.test(l)).map((l) => l.trim());
    expect(stateLines).toEqual(expected.states ?? []);
    if (expected.names) expect(code).toContain(`import { ${expected.names} } from '@expo/ui/swift-ui'`);
    if (expected.modifiers) expect(code).toContain(`import { ${expected.modifiers} } from '@expo/ui/swift-ui/modifiers'`);
    else expect(code).not.toContain("@expo/ui/swift-ui/modifiers");
    expect(code.includes("import { useState } from 'react'")).toBe((expected.states ?? []).some((s) => s.includes("useState(")));
    expect(syntaxErrors(code, files[1].path)).toEqual([]);
  });
});

describe("quoting", () => {
  it.each([
    ["an apostrophe", "Today's plan"],
    ["double quotes", 'Say "hi"'],
    ["a backslash", "C:\\Habits"],
    ["a line break", "Two\nlines"],
    ["braces and angle brackets", "{x} <b> & more"],
  ])("keeps text with %s whole in every place it is written", (_, text) => {
    const doc = design("Plan", `<IOSScreen title={title}><SwiftForm>
      <SwiftSection title={title} footer={title}><SwiftToggle label={title} /></SwiftSection>
      <SwiftPicker label={title} pickerStyle={title}><SwiftOption label={title} selected /></SwiftPicker>
      <SwiftButton label={title} role={title} buttonStyle={title} />
      <SwiftText text={title} textStyle={title} />
      <SwiftTextField placeholder={title} text={title} />
      <SwiftLabeledContent label={title} value={title} />
    </SwiftForm></IOSScreen>`, "", `{ title = ${JSON.stringify(text)} }: { title?: string }`);
    const { files } = generateExpo(doc, "Plan");
    for (const f of files) expect(syntaxErrors(f.code, f.path), `${f.path}\n${f.code}`).toEqual([]);
    const literals = files.flatMap((f) => stringLiterals(f.code));
    // Title, section title and footer, toggle label, picker label, style, option tag and text, the selection,
    // button label, role and style, text and its style, the field's placeholder and text, labeled content.
    expect(literals.filter((l) => l === text).length).toBeGreaterThanOrEqual(15);
    expect(files[2].code).toContain("is available on iOS.");
    expect(literals).toContain(`${text} is available on iOS.`);
  });
});

describe("what has no match", () => {
  it("leaves out an <img>, reports it, and still writes three files", () => {
    const doc = design("Gallery", `<IOSScreen title="Gallery"><SwiftForm><img src="https://example.com/a.png" alt="" /><SwiftText text="Below" /><video /><img src="b.png" alt="" /></SwiftForm></IOSScreen>`);
    const { files, skipped } = generateExpo(doc, "Gallery");
    expect(files).toHaveLength(3);
    expect(skipped).toEqual(["<img>", "<video>"]);
    expect(body(files[1].code)).toEqual(["      <Form>", "        <Text>Below</Text>", "      </Form>"]);
  });

  it("walks through wrappers, conditions, other components and slots; leaves out the status bar and tiles", () => {
    const extra = `
export function Row({ label = 'Row', children }: { label?: string; children?: ReactNode }) {
  return <section><SymbolTile /><SwiftText text={label} />{children}</section>
}
export function Maybe({ shown = false, mode = 'a' }: { shown?: boolean; mode?: 'a' | 'b' }) {
  return <div>{shown && <SwiftText text="On" />}{!shown && <SwiftText text="Off" />}{mode === 'b' && <SwiftText text="B" />}</div>
}
`;
    const doc = design("Home", `<IOSScreen title="Home"><StatusBar /><SwiftForm>
      <div><header><Row label="Inner"><SwiftToggle label="Deep" /></Row></header></div>
      <Maybe shown mode="b" />
      <Maybe />
      <>Loose text</>
    </SwiftForm></IOSScreen>`, extra);
    const { files, skipped } = generateExpo(doc, "Home");
    expect(skipped).toEqual([]);
    expect(body(files[1].code)).toEqual([
      "      <Form>",
      "        <Text>Inner</Text>",
      '        <Toggle label="Deep" isOn={deep} onIsOnChange={setDeep} />',
      "        <Text>On</Text>",
      "        <Text>B</Text>",
      "        <Text>Off</Text>",
      "        <Text>Loose text</Text>",
      "      </Form>",
    ]);
  });

  it("lists a component that draws itself instead of looping", () => {
    const doc = design("Loop", `<SwiftForm><Loop /></SwiftForm>`);
    expect(generateExpo(doc, "Loop").skipped).toEqual(["<Loop>"]);
  });
});

describe("state names", () => {
  it("numbers repeats and keeps clear of words that cannot name a variable", () => {
    const doc = design("Names", `<SwiftForm>
      <SwiftToggle label="Notifications" /><SwiftToggle label="Notifications" /><SwiftToggle label="Notifications" />
      <SwiftToggle label="New" /><SwiftStepper label="Default" /><SwiftToggle label="Alarm" /><SwiftToggle label="Set Alarm" />
    </SwiftForm>`);
    const code = generateExpo(doc, "Names").files[1].code;
    const states = code.split("\n").filter((l) => l.includes("useState(")).map((l) => l.trim());
    expect(states).toEqual([
      "const [notifications, setNotifications] = useState(false)",
      "const [notifications2, setNotifications2] = useState(false)",
      "const [notifications3, setNotifications3] = useState(false)",
      "const [new2, setNew2] = useState(false)",
      "const [default2, setDefault2] = useState(1)",
      "const [alarm, setAlarm] = useState(false)",
      "const [setAlarm2, setSetAlarm2] = useState(false)",
    ]);
    expect(syntaxErrors(code, "x.tsx")).toEqual([]);
  });
});

describe("the Expo SwiftUI template", () => {
  const templateDesign = (extra = ""): DesignDocument => {
    const r = readSource(`${expoTemplate.source}\n${extra}`);
    return { ...emptyDocument(), components: r.components, order: r.order, pages: r.pages, nodes: r.nodes };
  };

  it("keeps the template's toggle states, section headers and typed text", () => {
    const settings = generateExpo(templateDesign(), "Settings").files[1].code;
    const states = settings.split("\n").filter((l) => l.includes("useState(")).map((l) => l.trim());
    expect(states).toEqual([
      "const [airplaneMode, setAirplaneMode] = useState(false)",
      "const [bluetooth, setBluetooth] = useState(true)",
      "const [brightness, setBrightness] = useState(60)",
      "const [darkMode, setDarkMode] = useState(false)",
    ]);
    expect(settings.split("\n").filter((l) => l.includes("<Section")).map((l) => l.trim())).toEqual(["<Section>", '<Section title="Display">', '<Section title="About">']);
    const probe = generateExpo(templateDesign('export function Probe() {\n  return <SwiftForm><SwiftTextField placeholder="Name" value="Ada" /></SwiftForm>\n}'), "Probe").files[1].code;
    expect(probe).toContain("const name = useNativeState('Ada')");
  });

  it("exports each of its screens as three files TypeScript reads", () => {
    const doc = templateDesign();
    const items = doc.pages.flatMap((p) => p.items).filter((i) => ["Settings", "Habit", "NewHabit"].includes(i.component));
    expect(items.map((i) => i.component)).toEqual(["Settings", "Habit", "NewHabit"]);
    for (const item of items) {
      const { files, skipped } = generateExpo(doc, item.id);
      expect(files.map((f) => f.path)).toEqual([`app/${routeName(item.component)}.tsx`, `components/${item.component}.ios.tsx`, `components/${item.component}.tsx`]);
      expect(skipped, item.component).not.toContain("<SwiftToggle>");
      for (const f of files) expect(syntaxErrors(f.code, f.path), `${f.path}\n${f.code}`).toEqual([]);
      expect(files[1].code).toMatch(/<Host style=\{\{ flex: 1 \}\}>\n {6}</);
    }
  });
});
