// Diagnostics of the TSX reader: their texts, positions and the reporter that collects them.
import type { Diagnostic, Severity } from "../model";

/** Where a source text sits inside a larger file. */
export interface SourceFrame {
  firstLine: number;
  firstColumn?: number;
  indent: number;
}

/** A 0-based Babel location. */
export interface Loc {
  line: number;
  column: number;
}

export interface Span {
  start: Loc;
  end: Loc;
}

export const MESSAGES = {
  syntax: (parser: string) => `${parser}. Plovik keeps this part of the file as written until it parses.`,
  fragmentSyntax: (parser: string, line: number, column: number) =>
    `${parser}. Plovik did not read the fragment: it does not parse at line ${line}, column ${column}.`,
  valueImport: (source: string) =>
    `Value imports are not allowed (from '${source}'). A design runs no code. Remove the import, or use \`import type\` for types.`,
  keptStatement: (what: string) =>
    `Plovik keeps ${what} as written but cannot edit it. A design holds components, props types, variant maps and the canvas.`,
  bodyStatement: (what: string) =>
    `A component body is only \`return (…)\`, after any variant maps. Move ${what} out of the component, or make the value a prop.`,
  hook: (hook: string) =>
    `A design has no state, so Plovik cannot keep \`${hook}()\`. Make the value a prop with a default and show each state as its own frame, or pass {autofix: true}: Plovik then makes a useState value a prop and removes the other hooks.`,
  handler: (name: string) =>
    `A design runs no code, so Plovik cannot keep \`${name}\`. Remove the handler and show each state as its own frame or variant, or pass {autofix: true} to remove it.`,
  scriptAddress: (name: string) =>
    `A design runs no code, so Plovik cannot keep the \`javascript:\` address in \`${name}\`. Use a web address or a # link, or pass {autofix: true} to remove it.`,
  mapLiteral:
    "Plovik writes out `.map()` only over a literal array (written in place, or a `const` of literals) with a callback that returns JSX. Write each item as JSX, or make the array a literal.",
  loop: "Loops are not allowed. Write each item as JSX.",
  expression: (what: string) =>
    `Plovik cannot read ${what} here. Use a literal, a prop such as \`{label}\`, text with props such as \`Build {build}\`, or a condition such as \`{show && …}\`.`,
  call: (name: string) => `Function calls are not allowed (\`${name}()\`). Use literals and props.`,
  unknownName: (name: string, component: string) =>
    `\`${name}\` is not a prop of ${component}. Add it to the props, or use a literal.`,
  fragmentRoot: "A fragment is one JSX element, such as `<div>…</div>`, or `<>…</>` around several.",
  spread: "Spreads are not allowed. Pass each prop by name.",
  classExpression:
    "Plovik cannot read this className. Use a string, a prop, `map[prop]`, a condition with string branches such as `prop ? 'a' : 'b'`, or a template literal of these parts.",
  classCall: "Plovik reads `cn()`, `clsx()`, `cx()` and `twMerge()` in className, but not other calls.",
  classCallFix: "className={`base ${tone[variant]} ${className}`}",
  nestedTernary:
    "Plovik makes a variant map from a nested ternary in className only when each test is `prop === 'value'` on one prop with a union type, and each branch is a string. Use a variant map.",
  classPartAlone:
    "A class part must stand alone: this `${…}` touches other text, so it builds a class name. Put a space on each side, and write whole class names.",
  notVariantMap: (map: string) => `\`${map}\` is not a variant map. Define it with string values.`,
  instanceClassName: "An instance takes className as a string or a prop. Move variant logic into the component.",
  condition:
    "Plovik cannot read this condition. Use `p`, `!p`, `p === 'value'` or `p !== 'value'`, where p is a prop, joined with `&&`, `||` and `!(…)`.",
  destructure: (name: string) => `Destructure the props: \`function ${name}({ label, tone }: ${name}Props)\`.`,
  renamedProp: (key: string) => `Renamed props are not allowed (\`${key}: …\`). Rename the prop in its type instead.`,
  nestedProps: "Nested destructuring is not allowed in props. Take each prop by name.",
  mustReturn: "A component must return JSX: `return (<div>…</div>)`.",
  asyncComponent: "A component cannot be async or a generator. Return JSX directly.",
  unknownComponent: (name: string) =>
    `\`<${name}>\` is not a component in this file. Define \`export function ${name}()\`, or use an HTML tag.`,
  locked: (name: string) => `${name} is locked: its code is outside the subset, so Plovik does not edit it. Fix the code first.`,
  badTagName: (name: string) => `\`<${name}>\` is not allowed. Use a tag, or a component defined in this file.`,
  blockedTag: (name: string) =>
    `\`<${name}>\` is not allowed in a design. Plovik draws markup only: put styles in classes or the theme, and leave scripts, frames and embeds out.`,
  key: "A design writes each item out, so `key` has no use. Remove it, or pass {autofix: true} to remove it. Plovik removes `key` itself in a `.map()` that it writes out.",
  ref: "A design runs no code, so `ref` has no use. Remove it, or pass {autofix: true}.",
  innerHtml: "`dangerouslySetInnerHTML` is not allowed. Write the markup as JSX.",
  renamedAttribute: (next: string, old: string) => `Use \`${next}\`, not \`${old}\`, in JSX. Plovik changed it.`,
  style: "`style` must be a literal object such as style={{ color: 'red' }}. Prefer classes: Plovik edits classes, not styles.",
  instanceStyle: "An instance takes props only. Pass classes through `className`.",
  propType: (name: string, type: string) =>
    `Prop \`${name}\` has the type ${type}. A prop is a string, number, boolean, ReactNode or a union of strings.`,
  propsShape: "The props must be one object type with named members: `type ButtonProps = { label?: string }`.",
  unknownType: (name: string) => `\`${name}\` is not a type in this file. Define \`type ${name} = { … }\` for the props.`,
  badDefault: (name: string) =>
    `The default of \`${name}\` must be a literal (a string, number or boolean), or JSX for a ReactNode prop.`,
  renamedMap: (old: string, next: string) =>
    `Plovik renamed the variant map \`${old}\` to \`${next}\`: variant maps print at the top level, and the name was taken.`,
  mapWritten: (n: number) =>
    `Plovik wrote the ${n} item${n === 1 ? "" : "s"} of this \`.map()\` out as JSX, so each item is a layer you can edit.`,
  madeMap: (map: string, prop: string) =>
    `Plovik made the variant map \`${map}\` from this nested ternary, and uses \`\${${map}[${prop}]}\` in its place.`,
  autofixRemoved: (what: string) => `autofix: Plovik removed ${what}.`,
  autofixState: (name: string, value: unknown) =>
    `autofix: Plovik made the state \`${name}\` a prop with the default ${JSON.stringify(value)}. Show each state as its own frame.`,
  comment: "Plovik does not keep this comment. Comments stay above components, props, statements and JSX children.",
  canvasMissing:
    "There is no `export const canvas`, so Plovik added an empty page. Add `export const canvas = { pages: [{ name: 'Page 1', items: [] }] }`.",
  canvasShape:
    "The canvas must be a literal object: `{ pages: [{ name: 'Web', items: [{ render: Home, x: 0, y: 0 }] }] }`. Plovik keeps it as written until it reads.",
  pageShape: "A page is `{ name: 'Web', kind?: 'components', items: [...] }` with literals only. Plovik drops this part on save.",
  render: "`render` must name a component in this file, such as `render: Home`. Plovik drops this item on save.",
  field: (field: string, what: string) => `\`${field}\` must be ${what}. Plovik drops it on save.`,
  canvasKey: (key: string) =>
    `\`${key}\` is not a canvas field, so Plovik drops it on save. Items take render, name, props, x, y, width, height and modes.`,
} as const;

/** Collects diagnostics, dropping repeats and mapping positions through the frame. */
export class Reporter {
  readonly list: Diagnostic[] = [];
  private seen = new Set<string>();
  constructor(private frame: SourceFrame = { firstLine: 1, indent: 0 }) {}

  position(loc: Loc): { line: number; column: number } {
    const line = loc.line + this.frame.firstLine - 1;
    const column = loc.line === 1 ? loc.column + (this.frame.firstColumn ?? 1) : loc.column + 1 + this.frame.indent;
    return { line, column };
  }

  make(severity: Severity, code: string, message: string, span?: Span | null, fix?: string): Diagnostic {
    let place = { line: 0, column: 0, endLine: 0, endColumn: 0 };
    if (span) {
      const s = this.position(span.start);
      let e = this.position(span.end);
      if (e.line < s.line || (e.line === s.line && e.column < s.column)) e = s;
      place = { line: s.line, column: s.column, endLine: e.line, endColumn: e.column };
    }
    const d: Diagnostic = { severity, code, message, ...place };
    if (fix !== undefined) d.fix = fix;
    return d;
  }

  add(d: Diagnostic): Diagnostic {
    const key = `${d.severity}\u0000${d.code}\u0000${d.message}\u0000${d.line}\u0000${d.column}`;
    if (!this.seen.has(key)) {
      this.seen.add(key);
      this.list.push(d);
    }
    return d;
  }

  report(severity: Severity, code: string, message: string, span?: Span | null, fix?: string): Diagnostic {
    return this.add(this.make(severity, code, message, span, fix));
  }

  sorted(): Diagnostic[] {
    return this.list
      .map((d, i) => ({ d, i }))
      .sort((a, b) => a.d.line - b.d.line || a.d.column - b.d.column || a.i - b.i)
      .map((x) => x.d);
  }
}
