// The class checks of the design lint: classes that do nothing, theme values that do not exist,
// and classes that follow the window instead of the canvas frame.
import { tailwindNames, type ClassEngine } from "../class-engine";
import type { Diagnostic, Severity } from "../model";
import { Suggester } from "./suggest";

export interface ClassFinding {
  severity: Severity;
  code: string;
  message: string;
  fix?: string;
}

const NAMESPACES: [string, string][] = [
  ["backdrop-blur", "--blur"], ["rounded", "--radius"], ["shadow", "--shadow"], ["tracking", "--tracking"],
  ["leading", "--leading"], ["blur", "--blur"], ["aspect", "--aspect"], ["font", "--font"],
  ...["bg", "text", "border", "outline", "ring", "fill", "stroke", "decoration", "accent", "caret", "from", "via", "to", "divide"].map(
    (k): [string, string] => [k, "--color"],
  ),
];

function namespaceOf(root: string): string | undefined {
  const r = root.replace(/^-/, "");
  return NAMESPACES.find(([key]) => r === key || r.startsWith(key + "-"))?.[1];
}

/** A class split at the ":" that stand outside brackets and parentheses: the variants and the utility. */
export function splitVariants(cls: string): { variants: string[]; base: string } {
  const parts: string[] = [];
  let depth = 0;
  let start = 0;
  for (let i = 0; i < cls.length; i++) {
    const c = cls[i];
    if (c === "[" || c === "(") depth++;
    else if ((c === "]" || c === ")") && depth > 0) depth--;
    else if (c === ":" && depth === 0) {
      parts.push(cls.slice(start, i));
      start = i + 1;
    }
  }
  parts.push(cls.slice(start));
  const base = parts.pop()!;
  return { variants: parts, base };
}

const withVariants = (variants: string[], base: string) => [...variants, base].join(":");

const VIEWPORT_UNIT = /(?:^|[^\w-])-?(?:\d*\.)?\d+(?:[sld]?v(?:h|w|i|b|min|max))(?![\w-])/;
const SCREEN_SUFFIX = /^(.+?)-(screen|dvh|svh|lvh|dvw|svw|lvw)$/;

type Candidate = {
  kind: string;
  root?: string;
  value?: { kind: string; value?: string } | null;
};

/** Class checks over one engine, each class judged once. */
/** Rules about the window that only matter for elements inside a frame. */
const FRAME_ONLY = new Set(["lint/screen-unit", "lint/fixed"]);

export class ClassChecker {
  private verdicts = new Map<string, ClassFinding[]>();
  private names?: Promise<{ classes: Suggester; variants: Suggester }>;
  private declared: Set<string>;

  constructor(private engine: ClassEngine, private themeText: string) {
    this.declared = new Set([...themeText.matchAll(/(--[\w-]+)\s*:/g)].map((m) => m[1]));
  }

  private knownNames() {
    this.names ??= tailwindNames(this.themeText).then((n) => ({ classes: new Suggester(n.classes), variants: new Suggester(n.variants) }));
    return this.names;
  }

  /** The findings of one class; the window-size rules only hold for classes inside a frame. */
  async check(cls: string, inFrame = true): Promise<ClassFinding[]> {
    const key = `${inFrame ? "frame" : "free"}:${cls}`;
    let hit = this.verdicts.get(key);
    if (!hit) {
      const all = await this.judge(cls);
      hit = inFrame ? all : all.filter((f) => !FRAME_ONLY.has(f.code));
      this.verdicts.set(key, hit);
    }
    return hit;
  }

  /** The diagnostics of a class list, in order, without a place (the document check places them). */
  async lint(classes: readonly string[], options: { inFrame: boolean }): Promise<Diagnostic[]> {
    const out: Diagnostic[] = [];
    for (const cls of classes) {
      if (cls.trim() === "") continue;
      for (const f of await this.check(cls, options.inFrame)) {
        const d: Diagnostic = { severity: f.severity, code: f.code, message: f.message, line: 0, column: 0, endLine: 0, endColumn: 0 };
        if (f.fix !== undefined) d.fix = f.fix;
        out.push(d);
      }
    }
    return out;
  }

  private isVariant(variant: string): boolean {
    return this.engine.classify(`${variant}:block`).known;
  }

  private async judge(cls: string): Promise<ClassFinding[]> {
    if (/^(group|peer)(\/[\w-]+)?$/.test(cls)) return [];
    const rec = this.engine.classify(cls);
    const { variants, base } = splitVariants(cls);
    if (!rec.known) return [await this.unknown(cls, variants, base, rec.candidate as Candidate | null)];
    const out: ClassFinding[] = [];
    out.push(...this.viewportVariants(cls, variants, base));
    const decls = rec.declarations;
    if (decls.some((d) => VIEWPORT_UNIT.test(d.value))) {
      const m = SCREEN_SUFFIX.exec(base);
      const full = m ? withVariants(variants, `${m[1]}-full`) : undefined;
      if (full && this.engine.classify(full).known) {
        out.push({ severity: "warning", code: "lint/screen-unit", message: `\`${cls}\` uses the window size, not the frame. Use \`${full}\` or a fixed size.`, fix: full });
      } else {
        out.push({ severity: "warning", code: "lint/screen-unit", message: `\`${cls}\` uses the window size, not the frame. Use \`%\` or a fixed size.` });
      }
    }
    if (decls.some((d) => d.property === "position" && d.value.trim() === "fixed")) {
      const f: ClassFinding = {
        severity: "warning",
        code: "lint/fixed",
        message: `\`${cls}\` places the element against the window, not the frame. Use \`absolute\` in a \`relative\` parent.`,
      };
      if (base === "fixed") f.fix = withVariants(variants, "absolute");
      out.push(f);
    }
    out.push(...this.unknownVars(cls, base));
    return out;
  }

  private async unknown(cls: string, variants: string[], base: string, candidate: Candidate | null): Promise<ClassFinding> {
    const names = await this.knownNames();
    if (candidate && candidate.kind === "functional" && candidate.value?.kind === "named" && candidate.value.value) {
      const value = candidate.value.value;
      let message = `\`${cls}\` names \`${value}\`, which is not in the theme.`;
      const close = names.classes.suggest(base);
      if (close) {
        const fix = withVariants(variants, close);
        return { severity: "warning", code: "lint/unknown-token", message: `${message} Did you mean \`${fix}\`?`, fix };
      }
      const root = candidate.root ?? "";
      const ns = namespaceOf(root);
      if (root.replace(/^-/, "") === "text") message += ` Add \`--text-${value}\` (a text size) or \`--color-${value}\` to the theme, or use another value.`;
      else if (ns) message += ` Add \`${ns}-${value}\` to the theme, or use another value.`;
      return { severity: "warning", code: "lint/unknown-token", message };
    }
    const badVariant = variants.find((v) => !this.isVariant(v));
    if (badVariant !== undefined) {
      const message = `\`${cls}\` uses \`${badVariant}:\`, which is not a Tailwind variant.`;
      const close = names.variants.suggest(badVariant);
      if (close) {
        const fix = withVariants(variants.map((v) => (v === badVariant ? close : v)), base);
        return { severity: "info", code: "lint/unknown-class", message: `${message} Did you mean \`${fix}\`?`, fix };
      }
      return { severity: "info", code: "lint/unknown-class", message };
    }
    const message = `\`${cls}\` is not a Tailwind class, so it does nothing on the canvas.`;
    const close = names.classes.suggest(base);
    if (close) {
      const fix = withVariants(variants, close);
      return { severity: "info", code: "lint/unknown-class", message: `${message} Did you mean \`${fix}\`?`, fix };
    }
    return { severity: "info", code: "lint/unknown-class", message: `${message} Remove it, or keep it for your own CSS.` };
  }

  private containerFor(width: string): string | undefined {
    const w = width.replace(/\s+/g, "");
    return this.engine.namespace("--container").find((e) => (this.engine.token(`--container-${e.key}`) ?? e.value).replace(/\s+/g, "") === w)?.key;
  }

  private viewportVariants(cls: string, variants: string[], base: string): ClassFinding[] {
    const out: ClassFinding[] = [];
    const breakpoint = (name: string) => this.engine.token(`--breakpoint-${name}`);
    variants.forEach((v, i) => {
      let fixed: string | undefined;
      let windowOnly = false;
      const m = /^(min|max)-(.+)$/.exec(v);
      if (breakpoint(v) !== undefined) {
        const width = breakpoint(v)!;
        const size = this.containerFor(width);
        fixed = size ? `@${size}` : `@min-[${width}]`;
      } else if (m) {
        const [, side, name] = m;
        const arbitrary = /^\[(.+)\]$/.exec(name);
        if (arbitrary) fixed = `@${side}-[${arbitrary[1]}]`;
        else if (breakpoint(name) !== undefined) {
          const width = breakpoint(name)!;
          const size = this.containerFor(width);
          fixed = size ? `@${side}-${size}` : `@${side}-[${width}]`;
        } else windowOnly = true;
      } else if (v === "portrait" || v === "landscape") windowOnly = true;
      if (fixed) {
        const fix = withVariants(variants.map((x, j) => (j === i ? fixed! : x)), base);
        out.push({ severity: "warning", code: "lint/viewport-variant", message: `\`${cls}\` follows the window width, not the frame. Use \`${fix}\`.`, fix });
      } else if (windowOnly) {
        out.push({ severity: "warning", code: "lint/viewport-variant", message: `\`${cls}\` follows the window, not the frame. Use a container variant such as \`@3xl:\`.` });
      }
    });
    return out;
  }

  private unknownVars(cls: string, base: string): ClassFinding[] {
    const out: ClassFinding[] = [];
    const arbitrary = [...base.matchAll(/\[([^\]]*)\]|\(([^)]*(?:\([^)]*\)[^)]*)*)\)/g)].map((m) => m[1] ?? m[2]).join(" ");
    const names = new Set<string>();
    for (const m of arbitrary.matchAll(/var\(\s*(--[\w-]+)/g)) names.add(m[1]);
    // Tailwind's shorthand `bg-(--brand)` stands for var(--brand).
    for (const m of base.matchAll(/\((--[\w-]+)\)/g)) names.add(m[1]);
    for (const name of names) {
      if (name.startsWith("--tw-") || this.declared.has(name) || this.engine.token(name) !== undefined) continue;
      out.push({ severity: "warning", code: "lint/unknown-token", message: `\`${cls}\` uses \`${name}\`, which is not in the theme. Add it to the theme.` });
    }
    return out;
  }
}

export function asDiagnostic(f: ClassFinding, nodeId: string | undefined, component: string): Diagnostic {
  const d: Diagnostic = { severity: f.severity, code: f.code, message: f.message, line: 0, column: 0, endLine: 0, endColumn: 0 };
  if (f.fix !== undefined) d.fix = f.fix;
  if (nodeId !== undefined) d.nodeId = nodeId;
  d.component = component;
  return d;
}
