// The utility-class engine: Tailwind CSS classes read into style properties and written back.

import { loadTailwind, type Compiler, type DesignSystem } from "./tailwind";
import { ThemeValues, themeValues } from "./theme-values";
import { ClassEngine } from "./types";
import { EngineWriting } from "./engine-writing";

export async function createClassEngine(themeCss: string): Promise<ClassEngine> {
  const { design, compiler } = await loadTailwind(themeCss);
  layoutKept();
  return new Engine(design, compiler, themeValues(themeCss, design));
}

class Engine extends EngineWriting implements ClassEngine {
  // The compiler builds incrementally: it keeps every class it was given.
  readonly seen = new Set<string>();
  sheet: string | undefined = undefined;
  css(classes: readonly string[]): string {
    let fresh = this.sheet === undefined;
    for (const c of classes) if (!this.seen.has(c)) (this.seen.add(c), (fresh = true));
    if (fresh) this.sheet = this.compiler.build([...this.seen]);
    return this.sheet!;
  }
}

/**
 * One blank engine made the way every engine is, with an empty theme and no compiler, kept for as long as the module
 * is: V8 keeps an object layout only while some object has it, so when the last engine went, the next one got a new
 * layout and all code made fast for engines was thrown away and made again. It holds nothing read or worked out.
 */
let layout: Engine | undefined;
function layoutKept() {
  layout ??= new Engine(null as unknown as DesignSystem, null as unknown as Compiler, new ThemeValues(NO_DESIGN));
}
const NO_DESIGN = { theme: { entries: () => [] } } as unknown as DesignSystem;

/** Every class name and variant name a theme offers. */
export async function tailwindNames(themeCss: string): Promise<{ classes: string[]; variants: string[] }> {
  const { design } = await loadTailwind(themeCss);
  const classes = design.getClassList().map(([name]) => name);
  const variants: string[] = [];
  for (const v of design.getVariants()) {
    if (v.values.length) for (const value of v.values) variants.push(`${v.name}${v.hasDash ? "-" : ""}${value}`);
    else variants.push(v.name);
  }
  return { classes, variants };
}

const engines = new Map<string, Promise<ClassEngine>>();

/** One engine per theme style sheet, kept for reuse; a theme that fails to build is not kept. */
export function classEngineFor(themeCss: string): Promise<ClassEngine> {
  let engine = engines.get(themeCss);
  if (!engine) {
    engine = createClassEngine(themeCss);
    engines.set(themeCss, engine);
    engine.catch(() => engines.delete(themeCss));
  }
  return engine;
}
