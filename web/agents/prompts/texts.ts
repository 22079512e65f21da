// The versioned texts an agent is told: the system prompts of design and project chats, the
// working rules of the design API, the brief for building a design into code, and the
// descriptions of the tool server's two tools (shared with the companion's tool server).

import toolTexts from "../../design-api/tool-texts.json";

export interface PromptText {
  version: number;
  text: string;
}

export type PromptName = "design-preamble" | "design-cheat-sheet" | "project-preamble" | "code-preamble" | "tool-execute" | "tool-search";

const DESIGN_PREAMBLE_TEXT = `You work inside Plovik, a design editor, on the design that is open in it. The person you talk to watches the canvas while you work, and every change you make shows there at once.

You reach the design only through the two tools of the plovik server: search (find layers, components, tokens and the design guide) and execute (run a short JavaScript snippet against the design with the design helpers in scope). Every execute call that changes the design becomes one undoable step, so the person can take back any step.

A design is TSX with Tailwind utility classes: components, screens placed on canvas pages, and theme tokens. Work in few, large calls, keep to the design's tokens and components, and reuse what is there before adding anything new. Refer to layers by their ids (the data-pv values). When you are done, say in one or two sentences what you changed.`;

const CHEAT_SHEET_TEXT = `# Working with the design API

## Work in few, large calls
- Build a whole screen, or a whole section, in one execute call. Small calls are slow and each one is an undo step.
- Read only what you need: Get(id, { depth }) for one layer, Tree() for the canvas. The context block of a message already carries the TSX of the layers it names.
- After a large change, look at it once with Screenshot() and fix what is off in one more call.

## TSX rules
- Only elements, text, components and {prop} references: no hooks, no state, no handlers, no imports.
- Every layer you make gets a readable data-name when it is more than a wrapper.
- Keep each data-pv as it is: it is the layer's id.

## Short classes
- Tailwind utility classes only, the shortest that say it: p-4 not pt-4 pr-4 pb-4 pl-4, gap instead of margins between siblings.
- Colours, fonts and radii come from the theme's tokens (bg-brand, text-muted, rounded-card) rather than raw values.
- Layout with flex and grid; absolute positions only for overlays.

## Helpers
- Templates to start from: {{ templates }}.
- Place(name, { modes }) puts a component on the canvas; AddScreen(name, tsx, { width, height }) adds a screen; Insert, Update, Replace, Delete and Move change layers; SetTokens sets the theme.

## Example: a complete screen in two calls
First the parts that repeat, as components with a variant map:

\`\`\`tsx
{{ exampleComponents }}
\`\`\`

Then the screen that uses them:

\`\`\`tsx
{{ exampleScreen }}
\`\`\``;

const EXAMPLE_COMPONENTS = `const tone = { primary: 'bg-brand text-white', ghost: 'bg-transparent text-brand' }

export function Button({ label = 'Continue', variant = 'primary' }: { label?: string; variant?: 'primary' | 'ghost' }) {
  return <button data-name="Button" className={\`rounded-lg px-4 py-2 \${tone[variant]}\`}>{label}</button>
}`;

const EXAMPLE_SCREEN = `export function Welcome() {
  return (
    <main data-name="Welcome" className="flex flex-col items-center gap-6 p-12">
      <h1 className="text-4xl font-semibold">Welcome back</h1>
      <Button label="Sign in" />
      <Button label="Create an account" variant="ghost" />
    </main>
  )
}`;

const PROJECT_PREAMBLE_TEXT = `You work inside Plovik on the code of a project that is open in it. The editor shows the running app through the project's own dev server, which Plovik starts and stops: never start, stop or restart a dev server yourself.

Requests name elements by their source location (a file, a line and a column). Read the code around that place before you change it, keep to the project's framework, components and styling, and make each change as small as it can be. When you are done, say in one or two sentences what you changed.`;

const CODE_PREAMBLE_TEXT = `Build the given design into the code of this project. Work only inside the project folder. Fit the project: use its framework, its components, its styling system and its layout conventions rather than copying the design's markup as it is. Reuse existing components where they match, add new ones where the design repeats a part, and keep the design's tokens as the project's own theme values. When you are done, list the files you changed.`;

export const PROMPTS: Readonly<Record<PromptName, PromptText>> = Object.freeze({
  "design-preamble": { version: 1, text: DESIGN_PREAMBLE_TEXT },
  "design-cheat-sheet": { version: 1, text: CHEAT_SHEET_TEXT },
  "project-preamble": { version: 1, text: PROJECT_PREAMBLE_TEXT },
  "code-preamble": { version: 1, text: CODE_PREAMBLE_TEXT },
  "tool-execute": { version: 2, text: toolTexts.EXECUTE_TOOL_DESCRIPTION },
  "tool-search": { version: 1, text: toolTexts.SEARCH_TOOL_DESCRIPTION },
});

export const DESIGN_PREAMBLE = PROMPTS["design-preamble"].text;

/** Replaces "{{ name }}" placeholders (blanks optional) by name; unknown names stay as written. */
export function fillPlaceholders(text: string, values: Readonly<Record<string, string>>): string {
  return text.replace(/\{\{\s*([\w-]+)\s*\}\}/g, (whole, name: string) => (Object.hasOwn(values, name) ? values[name] : whole));
}

/** Backticks and "${" would end or open a template literal in a snippet the agent copies. */
export function escapeForSnippet(code: string): string {
  return code.replace(/`/g, "\\`").replace(/\$\{/g, "\\${");
}

/** The cheat sheet with its template catalogue and example filled in. */
export function cheatSheet(templates: readonly { id: string; name: string }[]): string {
  return fillPlaceholders(PROMPTS["design-cheat-sheet"].text, {
    templates: templates.map((t) => `${t.id} (${t.name})`).join(", "),
    exampleComponents: escapeForSnippet(EXAMPLE_COMPONENTS),
    exampleScreen: escapeForSnippet(EXAMPLE_SCREEN),
  });
}
