import { describe, expect, it } from "vitest";
import { emptyDocument, type DesignDocument, type Theme } from "../model";
import { readSource } from "../tsx";
import { lintDocument, lintThemeText } from ".";
import { osaDistance, suggest } from "./suggest";

const BRAND_THEME: Theme = {
  tokens: [{ name: "--color-brand", value: "#3355ff" }],
  modes: [],
  extraCss: "",
};

function design(jsx: string, theme: Theme = BRAND_THEME, extra = ""): DesignDocument {
  const source = `${extra}export function Screen() {\n  return (\n    ${jsx}\n  )\n}\n\nexport const canvas = { pages: [{ name: 'P', items: [{ render: Screen, x: 0, y: 0 }] }] }\n`;
  const r = readSource(source);
  return { ...emptyDocument(), theme, components: r.components, order: r.order, pages: r.pages, nodes: r.nodes };
}

async function findings(doc: DesignDocument) {
  return (await lintDocument(doc)).map((d) => ({ severity: d.severity, code: d.code, message: d.message, fix: d.fix, component: d.component, node: d.nodeId !== undefined }));
}

describe("design lint: one design per finding", () => {
  const cases: [string, string, { severity: string; code: string; message: string; fix?: string }[]][] = [
    ["an img without alt", '<img src="a.png" />', [{ severity: "warning", code: "lint/img-alt", message: '`img` has no `alt`. Add `alt` text that says what the image shows, or `alt=""` when it is only decoration.' }]],
    ["an img with an empty alt", '<img src="a.png" alt="" />', []],
    ["a misspelt theme colour", '<div className="bg-brnd" />', [{ severity: "warning", code: "lint/unknown-token", message: "`bg-brnd` names `brnd`, which is not in the theme. Did you mean `bg-brand`?", fix: "bg-brand" }]],
    ["a colour name far from any", '<div className="hover:bg-zzzzzzzz" />', [{ severity: "warning", code: "lint/unknown-token", message: "`hover:bg-zzzzzzzz` names `zzzzzzzz`, which is not in the theme. Add `--color-zzzzzzzz` to the theme, or use another value." }]],
    ["a text size or colour that is missing", '<p className="text-hugeish">A</p>', [{ severity: "warning", code: "lint/unknown-token", message: "`text-hugeish` names `hugeish`, which is not in the theme. Add `--text-hugeish` (a text size) or `--color-hugeish` to the theme, or use another value." }]],
    ["a misspelt class", '<div className="flx" />', [{ severity: "info", code: "lint/unknown-class", message: "`flx` is not a Tailwind class, so it does nothing on the canvas. Did you mean `flex`?", fix: "flex" }]],
    ["a class of one's own", '<div className="card-shell-outer" />', [{ severity: "info", code: "lint/unknown-class", message: "`card-shell-outer` is not a Tailwind class, so it does nothing on the canvas. Remove it, or keep it for your own CSS." }]],
    ["a misspelt variant", '<div className="hovr:flex" />', [{ severity: "info", code: "lint/unknown-class", message: "`hovr:flex` uses `hovr:`, which is not a Tailwind variant. Did you mean `hover:flex`?", fix: "hover:flex" }]],
    ["a breakpoint variant", '<div className="md:flex" />', [{ severity: "warning", code: "lint/viewport-variant", message: "`md:flex` follows the window width, not the frame. Use `@3xl:flex`.", fix: "@3xl:flex" }]],
    ["a max breakpoint variant", '<div className="max-lg:hidden" />', [{ severity: "warning", code: "lint/viewport-variant", message: "`max-lg:hidden` follows the window width, not the frame. Use `@max-5xl:hidden`.", fix: "@max-5xl:hidden" }]],
    ["an arbitrary min variant", '<div className="min-[600px]:flex" />', [{ severity: "warning", code: "lint/viewport-variant", message: "`min-[600px]:flex` follows the window width, not the frame. Use `@min-[600px]:flex`.", fix: "@min-[600px]:flex" }]],
    ["an orientation variant", '<div className="landscape:flex" />', [{ severity: "warning", code: "lint/viewport-variant", message: "`landscape:flex` follows the window, not the frame. Use a container variant such as `@3xl:`." }]],
    ["a screen height", '<div className="min-h-screen" />', [{ severity: "warning", code: "lint/screen-unit", message: "`min-h-screen` uses the window size, not the frame. Use `min-h-full` or a fixed size.", fix: "min-h-full" }]],
    ["an arbitrary viewport unit", '<div className="h-[50vh]" />', [{ severity: "warning", code: "lint/screen-unit", message: "`h-[50vh]` uses the window size, not the frame. Use `%` or a fixed size." }]],
    ["fixed placement", '<div className="fixed" />', [{ severity: "warning", code: "lint/fixed", message: "`fixed` places the element against the window, not the frame. Use `absolute` in a `relative` parent.", fix: "absolute" }]],
    ["an unknown custom property", '<div className="bg-[var(--nowhere)]" />', [{ severity: "warning", code: "lint/unknown-token", message: "`bg-[var(--nowhere)]` uses `--nowhere`, which is not in the theme. Add it to the theme." }]],
    ["a theme custom property", '<div className="bg-[var(--color-brand)] text-(--color-red-500) w-[var(--tw-x)]" />', []],
    ["group and peer markers", '<div className="group peer/menu" />', []],
    ["a status bar", "<div className=\"flex\"><span>9:41</span><div><svg><rect /></svg></div><div className=\"size-2\" /></div>", [{ severity: "warning", code: "lint/status-bar", message: "This row looks like a phone status bar: a time such as 9:41 with signal or battery shapes. Do not draw a status bar, because the device draws it. Remove the row, and start the content at the top of the screen with no empty band." }]],
    ["a time next to words", "<div className=\"flex\"><span>9:41</span><p>Meeting</p></div>", []],
    ["a top padding in the band", '<main className="pt-[44px]"><p>Hi</p></main>', [{ severity: "warning", code: "lint/top-band", message: "`pt-[44px]` makes an empty band at the top of the screen. Do not keep space for a status bar: start the content (the navigation bar or the large title) at the top, and draw no status bar." }]],
    ["a top padding below the band", '<main className="pt-[36px]"><p>Hi</p></main>', []],
    ["a top padding above the band", '<main className="pt-[70px]"><p>Hi</p></main>', []],
    ["an empty first child of band height", '<main><div className="h-[47.5px]" /><p>Hi</p></main>', [{ severity: "warning", code: "lint/top-band", message: "`h-[47.5px]` makes an empty band at the top of the screen. Do not keep space for a status bar: start the content (the navigation bar or the large title) at the top, and draw no status bar." }]],
  ];
  it.each(cases)("%s", async (_, jsx, expected) => {
    const got = await findings(design(jsx));
    expect(got.map(({ severity, code, message, fix }) => (fix === undefined ? { severity, code, message } : { severity, code, message, fix }))).toEqual(expected);
    for (const g of got) {
      expect(g.component).toBe("Screen");
      expect(g.node).toBe(true);
    }
  });

  it("checks the toggles, the variant maps once, and an instance's className", async () => {
    const source = `const tone = { a: 'bg-brnd', b: 'text-white' }

export function Pill() {
  return <span />
}

type ScreenProps = { kind?: 'a' | 'b'; open?: boolean }

export function Screen({ kind = 'a', open = false }: ScreenProps) {
  return (
    <div className={\`p-2 \${tone[kind]} \${open ? 'flx' : 'block'}\`}>
      <Pill className="md:flex" />
      <span className={tone[kind]} />
    </div>
  )
}

export const canvas = { pages: [] }
`;
    const r = readSource(source);
    expect(r.diagnostics.filter((d) => d.severity === "error")).toEqual([]);
    const d: DesignDocument = { ...emptyDocument(), theme: BRAND_THEME, components: r.components, order: r.order, pages: r.pages, nodes: r.nodes };
    const got = (await lintDocument(d)).map((f) => f.code + " " + (f.fix ?? ""));
    expect(got).toEqual(["lint/unknown-token bg-brand", "lint/unknown-class flex", "lint/viewport-variant @3xl:flex"]);
  });

  it("lints a locked component by its stored refusals", async () => {
    const r = readSource("export function Odd() {\n  const [a] = useState(1)\n  return <div>{a}</div>\n}\n\nexport const canvas = { pages: [] }\n");
    const doc: DesignDocument = { ...emptyDocument(), components: r.components, order: r.order, pages: r.pages, nodes: r.nodes };
    const locked = doc.components.get("Odd")!.locked!;
    expect(locked.diagnostics.length).toBeGreaterThan(0);
    const got = await lintDocument(doc);
    expect(got.map((d) => [d.code, d.message, d.component, d.line])).toEqual(locked.diagnostics.map((d) => [d.code, d.message, "Odd", 0]));
  });

  it("checks against the default theme when the theme does not compile, saying so first", async () => {
    const broken: Theme = { tokens: [], modes: [], extraCss: "@apply nothing-here;" };
    const got = await lintDocument(design('<div className="bg-brnd flx" />', broken));
    expect(got[0].code).toBe("lint/theme");
    expect(got[0].severity).toBe("error");
    expect(got[0].message).toMatch(/^The theme does not compile, so classes are checked against Tailwind's default theme\. \S/);
    expect(got.slice(1).map((d) => d.code)).toEqual(["lint/unknown-token", "lint/unknown-class"]);
  });
});

describe("lint pieces", () => {
  it("writes the theme text with the modes that differ from their default", () => {
    const theme: Theme = {
      tokens: [{ name: "--color-a", value: "red" }],
      modes: [{ attribute: "mode", defaultValue: "light", modes: [
        { value: "light", overrides: [{ name: "--color-a", value: "white" }] },
        { value: "dark", overrides: [{ name: "--color-a", value: "black" }] },
        { value: "dim", overrides: [] },
      ] }],
      extraCss: ".x { color: red; }",
    };
    expect(lintThemeText(theme)).toBe("@theme {\n  --color-a: red;\n}\n[data-mode='dark'] {\n  --color-a: black;\n}\n.x { color: red; }");
  });

  it.each([
    ["ca", "ac", 1], ["kitten", "sitting", 3], ["abc", "abc", 0], ["", "abc", 3], ["flx", "flex", 1],
  ])("the distance from %s to %s is %i", (a, b, d) => {
    expect(osaDistance(a, b)).toBe(d);
  });

  it("suggests by score, then length, then alphabet", () => {
    expect(suggest("bg-rde", ["bg-red", "bg-rose", "fg-rde"])).toBe("bg-red");
    expect(suggest("abcd", ["abce", "abcf"])).toBe("abce");
    expect(suggest("flx", ["flex", "fix-all"])).toBe("flex");
    expect(suggest("zzzz", ["flex"])).toBeUndefined();
  });
});
