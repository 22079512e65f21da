// Loading Tailwind CSS for a theme style sheet, entirely in memory so it runs in the browser too.
import postcss, { type Root } from "postcss";
import { __unstable__loadDesignSystem, compile } from "tailwindcss";
import indexCss from "tailwindcss/index.css?raw";
import preflightCss from "tailwindcss/preflight.css?raw";
import themeCssText from "tailwindcss/theme.css?raw";
import utilitiesCss from "tailwindcss/utilities.css?raw";

export type DesignSystem = Awaited<ReturnType<typeof __unstable__loadDesignSystem>>;
export type Compiler = Awaited<ReturnType<typeof compile>>;

const SHEETS: Record<string, string> = {
  tailwindcss: indexCss,
  "tailwindcss/index.css": indexCss,
  "tailwindcss/theme": themeCssText,
  "tailwindcss/theme.css": themeCssText,
  "tailwindcss/preflight": preflightCss,
  "tailwindcss/preflight.css": preflightCss,
  "tailwindcss/utilities": utilitiesCss,
  "tailwindcss/utilities.css": utilitiesCss,
};

async function loadStylesheet(id: string, base: string) {
  const content = SHEETS[id];
  if (content === undefined) throw new Error(`A Plovik theme can import only Tailwind itself, not ${JSON.stringify(id)}.`);
  return { path: id, base, content };
}

async function loadModule(): Promise<never> {
  throw new Error("A Plovik theme cannot load plugins or configuration files.");
}

/** The theme text with Tailwind CSS imported in front unless it imports it already. */
export function withTailwindImport(themeCss: string): string {
  return /@import\s+(["'])tailwindcss\1/.test(themeCss) ? themeCss : `@import "tailwindcss";\n${themeCss}`;
}

/** Refuses every import but Tailwind's own sheets, also those the compiler would leave to the browser. */
function checkImports(css: string) {
  let root: Root;
  try {
    root = postcss.parse(css);
  } catch {
    return; // the compiler reports its own parse error
  }
  root.walkAtRules(/^import$/i, (rule) => {
    const m = /^\s*(?:url\(\s*)?(?:"([^"]*)"|'([^']*)'|([^\s)"']+))/.exec(rule.params);
    const path = m ? (m[1] ?? m[2] ?? m[3]) : rule.params.trim();
    if (SHEETS[path] === undefined) throw new Error(`A Plovik theme can import only Tailwind itself, not ${JSON.stringify(path)}.`);
  });
}

export async function loadTailwind(themeCss: string): Promise<{ design: DesignSystem; compiler: Compiler }> {
  const css = withTailwindImport(themeCss);
  checkImports(css);
  const [design, compiler] = await Promise.all([
    __unstable__loadDesignSystem(css, { base: "/", loadStylesheet, loadModule }),
    compile(css, { base: "/", loadStylesheet, loadModule }),
  ]);
  return { design, compiler };
}
