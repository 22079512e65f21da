import { describe, expect, it } from "vitest";
import type { Diagnostic } from "../model";
import { readSource } from "./reader";

const CANVAS = "\nexport const canvas = { pages: [] }\n";
/** A component whose return value starts on line 2, column 10. */
const ret = (jsx: string, head = "export function A({ p, v }: { p?: boolean; v?: 'a' | 'b' }) {") => `${head}\n  return ${jsx}\n}\n${CANVAS}`;

type Want = [severity: Diagnostic["severity"], code: string, message: string, line: number, column: number];

const CASES: [string, string, Want][] = [
  ["a syntax error", "const a = ;\n" + CANVAS, ["error", "syntax", "Unexpected token. Plovik keeps this part of the file as written until it parses.", 1, 11]],
  ["a value import", "import React from 'react'\n" + CANVAS, ["error", "subset/import", "Value imports are not allowed (from 'react'). A design runs no code. Remove the import, or use `import type` for types.", 1, 1]],
  ["a top-level statement", "let x = 1\n" + CANVAS, ["warning", "subset/statement", "Plovik keeps `let x` as written but cannot edit it. A design holds components, props types, variant maps and the canvas.", 1, 1]],
  ["an unused map at the end", CANVAS + "\nconst tone = { a: 'b' }\n", ["warning", "subset/statement", "Plovik keeps `const tone` as written but cannot edit it. A design holds components, props types, variant maps and the canvas.", 4, 1]],
  ["a body statement", "export function A() {\n  const n = 1 + 2\n  return <div />\n}\n" + CANVAS, ["error", "subset/statement", "A component body is only `return (…)`, after any variant maps. Move the `+` operator out of the component, or make the value a prop.", 2, 3]],
  ["code after return", "export function A() {\n  return <div />\n  console.log(1)\n}\n" + CANVAS, ["error", "subset/statement", "A component body is only `return (…)`, after any variant maps. Move code after `return` out of the component, or make the value a prop.", 3, 3]],
  ["a hook", "export function A() {\n  useEffect(() => {})\n  return <div />\n}\n" + CANVAS, ["error", "subset/hook", "A design has no state, so Plovik cannot keep `useEffect()`. Make the value a prop with a default and show each state as its own frame, or pass {autofix: true}: Plovik then makes a useState value a prop and removes the other hooks.", 2, 3]],
  ["a handler", ret("<button onClick={p} />"), ["error", "subset/handler", "A design runs no code, so Plovik cannot keep `onClick`. Remove the handler and show each state as its own frame or variant, or pass {autofix: true} to remove it.", 2, 18]],
  ["a lower-case handler", ret('<div onmouseover="x()" />'), ["error", "subset/handler", "A design runs no code, so Plovik cannot keep `onmouseover`. Remove the handler and show each state as its own frame or variant, or pass {autofix: true} to remove it.", 2, 15]],
  ["a script address", ret('<a href=" JavaScript:alert(1)">x</a>'), ["error", "subset/attribute", "A design runs no code, so Plovik cannot keep the `javascript:` address in `href`. Use a web address or a # link, or pass {autofix: true} to remove it.", 2, 13]],
  ["a map over a prop", ret("<ul>{v.map((x) => <li />)}</ul>"), ["error", "subset/map", "Plovik writes out `.map()` only over a literal array (written in place, or a `const` of literals) with a callback that returns JSX. Write each item as JSX, or make the array a literal.", 2, 15]],
  ["a loop", "export function A() {\n  for (;;) {}\n  return <div />\n}\n" + CANVAS, ["error", "subset/map", "Loops are not allowed. Write each item as JSX.", 2, 3]],
  ["an unreadable child", ret("<div>{p + 1}</div>"), ["error", "subset/expression", "Plovik cannot read the `+` operator here. Use a literal, a prop such as `{label}`, text with props such as `Build {build}`, or a condition such as `{show && …}`.", 2, 16]],
  ["a method call", ret("<div>{v.toUpperCase()}</div>"), ["error", "subset/expression", "Function calls are not allowed (`.toUpperCase()`). Use literals and props.", 2, 16]],
  ["a function call", ret("<div>{format(v)}</div>"), ["error", "subset/expression", "Function calls are not allowed (`format()`). Use literals and props.", 2, 16]],
  ["an unknown name", ret("<div>{title}</div>"), ["error", "subset/expression", "`title` is not a prop of A. Add it to the props, or use a literal.", 2, 16]],
  ["a spread", ret("<div {...p} />"), ["error", "subset/spread", "Spreads are not allowed. Pass each prop by name.", 2, 15]],
  ["an unreadable className", ret("<div className={v + 'x'} />"), ["error", "subset/class-expression", "Plovik cannot read this className. Use a string, a prop, `map[prop]`, a condition with string branches such as `prop ? 'a' : 'b'`, or a template literal of these parts.", 2, 26]],
  ["another class call", ret("<div className={merge('a')} />"), ["error", "subset/class-expression", "Plovik reads `cn()`, `clsx()`, `cx()` and `twMerge()` in className, but not other calls.", 2, 26]],
  ["a nested ternary on a string", ret("<div className={p ? 'a' : p ? 'b' : 'c'} />"), ["error", "subset/class-expression", "Plovik makes a variant map from a nested ternary in className only when each test is `prop === 'value'` on one prop with a union type, and each branch is a string. Use a variant map.", 2, 26]],
  ["a glued class part", ret("<div className={`p-${v}`} />"), ["error", "subset/class-expression", "A class part must stand alone: this `${…}` touches other text, so it builds a class name. Put a space on each side, and write whole class names.", 2, 31]],
  ["an unknown map", ret("<div className={tone[v]} />"), ["error", "subset/class-expression", "`tone` is not a variant map. Define it with string values.", 2, 26]],
  ["an instance className", "export function B() {\n  return <i />\n}\n" + ret("<B className={p ? 'a' : 'b'} />"), ["error", "subset/class-expression", "An instance takes className as a string or a prop. Move variant logic into the component.", 5, 24]],
  ["an unreadable condition", ret("<div>{v > 1 && <b />}</div>"), ["error", "subset/condition", "Plovik cannot read this condition. Use `p`, `!p`, `p === 'value'` or `p !== 'value'`, where p is a prop, joined with `&&`, `||` and `!(…)`.", 2, 16]],
  ["props not destructured", "export function A(props: { a: string }) {\n  return <div />\n}\n" + CANVAS, ["error", "subset/component", "Destructure the props: `function A({ label, tone }: AProps)`.", 1, 19]],
  ["a renamed prop", "export function A({ a: b }: { a: string }) {\n  return <div />\n}\n" + CANVAS, ["error", "subset/component", "Renamed props are not allowed (`a: …`). Rename the prop in its type instead.", 1, 21]],
  ["nested props", "export function A({ a: { b } }: { a: string }) {\n  return <div />\n}\n" + CANVAS, ["error", "subset/component", "Nested destructuring is not allowed in props. Take each prop by name.", 1, 21]],
  ["no JSX returned", "export function A() {\n  return 'x'\n}\n" + CANVAS, ["error", "subset/component", "A component must return JSX: `return (<div>…</div>)`.", 2, 10]],
  ["an async component", "export async function A() {\n  return <div />\n}\n" + CANVAS, ["error", "subset/component", "A component cannot be async or a generator. Return JSX directly.", 1, 8]],
  ["an unknown component", ret("<Missing />"), ["error", "subset/component", "`<Missing>` is not a component in this file. Define `export function Missing()`, or use an HTML tag.", 2, 11]],
  ["a member tag", ret("<Foo.Bar />"), ["error", "subset/component", "`<Foo.Bar>` is not allowed. Use a tag, or a component defined in this file.", 2, 11]],
  ["a blocked tag", ret("<script />"), ["error", "subset/tag", "`<script>` is not allowed in a design. Plovik draws markup only: put styles in classes or the theme, and leave scripts, frames and embeds out.", 2, 11]],
  ["key", ret("<div key=\"a\" />"), ["error", "subset/attribute", "A design writes each item out, so `key` has no use. Remove it, or pass {autofix: true} to remove it. Plovik removes `key` itself in a `.map()` that it writes out.", 2, 15]],
  ["ref", ret("<div ref={p} />"), ["error", "subset/attribute", "A design runs no code, so `ref` has no use. Remove it, or pass {autofix: true}.", 2, 15]],
  ["inner HTML", ret("<div dangerouslySetInnerHTML={p} />"), ["error", "subset/attribute", "`dangerouslySetInnerHTML` is not allowed. Write the markup as JSX.", 2, 15]],
  ["class", ret('<label class="a" />'), ["warning", "subset/attribute", "Use `className`, not `class`, in JSX. Plovik changed it.", 2, 17]],
  ["a style that is not literal", ret("<div style={p} />"), ["error", "subset/attribute", "`style` must be a literal object such as style={{ color: 'red' }}. Prefer classes: Plovik edits classes, not styles.", 2, 22]],
  ["a style on an instance", "export function B() {\n  return <i />\n}\n" + ret("<B style={{ color: 'red' }} />"), ["error", "subset/attribute", "An instance takes props only. Pass classes through `className`.", 5, 13]],
  ["a prop type", "export function A({ a }: { a: Date }) {\n  return <div />\n}\n" + CANVAS, ["error", "subset/prop-type", "Prop `a` has the type Date. A prop is a string, number, boolean, ReactNode or a union of strings.", 1, 31]],
  ["a props shape", "export function A({ a }: string) {\n  return <div />\n}\n" + CANVAS, ["error", "subset/prop-type", "The props must be one object type with named members: `type ButtonProps = { label?: string }`.", 1, 26]],
  ["an unknown props type", "export function A({ a }: AProps) {\n  return <div />\n}\n" + CANVAS, ["error", "subset/prop-type", "`AProps` is not a type in this file. Define `type AProps = { … }` for the props.", 1, 26]],
  ["a default", "export function A({ a = [] }: { a?: string }) {\n  return <div />\n}\n" + CANVAS, ["error", "subset/default", "The default of `a` must be a literal (a string, number or boolean), or JSX for a ReactNode prop.", 1, 25]],
  ["a renamed body map", "const tone = { a: 'x' }\nexport function A({ v }: { v: 'a' }) {\n  const tone = { a: 'y' }\n  return <div className={tone[v]} />\n}\n" + CANVAS, ["info", "subset/variant-map", "Plovik renamed the variant map `tone` to `aTone`: variant maps print at the top level, and the name was taken.", 3, 9]],
  ["a written-out map", ret("<ul>{['a'].map((x) => <li>{x}</li>)}</ul>"), ["info", "subset/rewrite", "Plovik wrote the 1 item of this `.map()` out as JSX, so each item is a layer you can edit.", 2, 15]],
  ["a made map", ret("<div className={v === 'a' ? 'x' : 'y'} />".replace("v === 'a' ? 'x' : 'y'", "v === 'a' ? 'x' : v === 'b' ? 'y' : 'z'")), ["info", "subset/rewrite", "Plovik made the variant map `aV` from this nested ternary, and uses `${aV[v]}` in its place.", 2, 26]],
  ["a lost comment", "export function A() {\n  // gone\n  return <div />\n}\n" + CANVAS, ["info", "subset/comment", "Plovik does not keep this comment. Comments stay above components, props, statements and JSX children.", 2, 3]],
  ["no canvas", "export function A() {\n  return <div />\n}", ["warning", "canvas/missing", "There is no `export const canvas`, so Plovik added an empty page. Add `export const canvas = { pages: [{ name: 'Page 1', items: [] }] }`.", 3, 2]],
  ["a canvas that is not literal", "export const canvas = { pages: make() }\n", ["error", "canvas/item", "The canvas must be a literal object: `{ pages: [{ name: 'Web', items: [{ render: Home, x: 0, y: 0 }] }] }`. Plovik keeps it as written until it reads.", 1, 23]],
  ["a page that is not an object", "export const canvas = { pages: [1] }\n", ["error", "canvas/item", "A page is `{ name: 'Web', kind?: 'components', items: [...] }` with literals only. Plovik drops this part on save.", 1, 33]],
  ["an item without a component", "export const canvas = { pages: [{ name: 'P', items: [{ render: Nope, x: 0, y: 0 }] }] }\n", ["error", "canvas/item", "`render` must name a component in this file, such as `render: Home`. Plovik drops this item on save.", 1, 56]],
  ["a wrong field", "export function A() {\n  return <div />\n}\nexport const canvas = { pages: [{ name: 'P', items: [{ render: A, x: 'a', y: 0 }] }] }\n", ["error", "canvas/item", "`x` must be a number. Plovik drops it on save.", 4, 67]],
  ["an unknown field", "export function A() {\n  return <div />\n}\nexport const canvas = { pages: [{ name: 'P', items: [{ render: A, x: 0, y: 0, z: 1 }] }] }\n", ["warning", "canvas/item", "`z` is not a canvas field, so Plovik drops it on save. Items take render, name, props, x, y, width, height and modes.", 4, 79]],
];

describe("diagnostics", () => {
  it.each(CASES)("%s", (_name, source, [severity, code, message, line, column]) => {
    const { diagnostics } = readSource(source);
    const found = diagnostics.filter((d) => d.code === code && d.severity === severity);
    expect(found.map((d) => d.message)).toContain(message);
    const d = found.find((x) => x.message === message)!;
    expect([d.line, d.column]).toEqual([line, column]);
    expect(d.endLine > d.line || (d.endLine === d.line && d.endColumn >= d.column)).toBe(true);
  });

  it("maps positions through the frame of the source block", () => {
    const { diagnostics } = readSource("let x = 1\nlet y = 2\n" + CANVAS, { frame: { firstLine: 10, firstColumn: 5, indent: 4 } });
    expect(diagnostics.filter((d) => d.code === "subset/statement").map((d) => [d.line, d.column])).toEqual([[10, 5], [11, 5]]);
  });

  it("sorts by place and drops repeats", () => {
    const { diagnostics } = readSource(ret("<div>{title}{title}</div>"));
    const unknown = diagnostics.filter((d) => d.message.startsWith("`title`"));
    expect(unknown.map((d) => d.column)).toEqual([16, 23]);
    const sorted = [...diagnostics].sort((a, b) => a.line - b.line || a.column - b.column);
    expect(diagnostics).toEqual(sorted);
  });
});

describe("statement descriptions", () => {
  const kept = (what: string) => `Plovik keeps ${what} as written but cannot edit it. A design holds components, props types, variant maps and the canvas.`;
  const STATEMENTS: [source: string, what: string][] = [
    ["const x = 1\nexport { x }", "an export list"],
    ["type P = { a: string }\nexport type { P }", "an export list"],
    ["export { y } from './y'", "an export list"],
    ["export * from './y'", "an export of another module"],
    ["export default 1", "a default export"],
    ["enum E { A }", "an enum"],
    ["export enum E { A }", "an enum"],
    ["namespace N {}", "a namespace"],
    ["declare function f(): void", "a function without a body"],
    ["import x = require('y')", "an import assignment"],
    ["export = x", "an export assignment"],
    ["export as namespace N", "a namespace export"],
    ["interface I { a: string }", "the type `I`"],
    ["type T = string", "the type `T`"],
    ["function f() {}", "the function `f`"],
    ["class C {}", "a class"],
    ["if (x) {}", "an if statement"],
    ["throw 1", "a throw statement"],
    ["x: for (;;) {}", "a labelled statement"],
    ["{}", "a block"],
    ["debugger", "a debugger statement"],
    ["f()", "an expression statement"],
  ];

  it.each(STATEMENTS)("%j is %s", (source, what) => {
    const { diagnostics } = readSource(`${source}\n${CANVAS}`);
    const messages = diagnostics.filter((d) => d.code === "subset/statement").map((d) => d.message);
    expect(messages).toContain(kept(what));
  });

  it.each([
    ["type T = string", "a type alias"],
    ["interface I { a: string }", "an interface"],
    ["enum E { A }", "an enum"],
    ["if (x) {}", "an if statement"],
  ])("in a component body, %j is %s", (statement, what) => {
    const { diagnostics } = readSource(`export function A() {\n  ${statement}\n  return <div />\n}\n${CANVAS}`);
    expect(diagnostics.map((d) => d.message)).toContain(
      `A component body is only \`return (…)\`, after any variant maps. Move ${what} out of the component, or make the value a prop.`,
    );
  });

  it("describes every statement in plain words with the right article", () => {
    for (const [source] of STATEMENTS) {
      for (const d of readSource(`${source}\n${CANVAS}`).diagnostics) {
        expect(d.message, source).not.toMatch(/[a-z][A-Z]|Declaration|Statement\b/);
        expect(d.message, source).not.toMatch(/\ba [aeiou]/i);
      }
    }
  });
});
