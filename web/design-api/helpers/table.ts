// Every helper of an execute snippet, with the declaration agents read. The skill document
// "api.d.ts" is printed from this table, and the runtime checks argument counts against it.

export interface HelperRow {
  name: string;
  /** The declaration(s), without the leading "declare function ". */
  forms: string[];
  doc: string;
}

/** The types the declarations use, printed ahead of them. */
export const API_PREAMBLE = `// The helpers of an execute snippet. Every helper is already in scope: nothing is imported.
// A target is an id, a layer name (its data-name), or the value a helper returned (a Ref).

/** What a helper that makes something returns; usable wherever an id is. */
interface Ref { id: string; kind: string; name: string }
type Target = string | Ref;
/** Keeps the result for later calls under this name. */
interface Named { as?: string }
interface TsxOptions { autofix?: boolean }
interface Fix { layer: string; replace?: string; add: string }
interface Finding { findingId: string; id?: string; severity: "error" | "warning" | "info"; code: string; message: string; fix?: Fix }
type Part = "fill" | "border" | "radius" | "effects" | "text" | "layout" | "padding" | "size";
interface Round { id: string; round: string; name: string; screen: string; prompt: string; status: "open" | "accepted"; accepted?: number; options: Array<{ option: number; component: string }> }
interface ScreenshotOptions { scale?: number; widths?: number[]; compare?: boolean; state?: "hover" | "focus" | "active" | "disabled" }

/** The id of the current page. */
declare const page: string;
/** The call's named TSX blocks (//@tsx Name lines). */
declare const tsx: Readonly<Record<string, string>>;
/** console.log, info, debug, warn and error print lines like Print. */
declare const console: { log(...values: unknown[]): void; info(...values: unknown[]): void; debug(...values: unknown[]): void; warn(...values: unknown[]): void; error(...values: unknown[]): void };
`;

const ACCOUNT = "file: string, ...rest: unknown[]";

export const HELPERS: readonly HelperRow[] = [
  // Reading
  { name: "Tree", forms: ["Tree(target?: Target, options?: { depth?: number }): string"], doc: "The design as indented text: pages, screens, components and layers with their ids." },
  { name: "Get", forms: ["Get(target: Target, options?: { depth?: number; bounds?: false }): object", "Get(target: Target, options: { depth?: number; bounds: true | \"all\" }): Promise<object>"], doc: "One thing as data: a layer, a screen, a component or a page; with bounds its measured box on the page (await it), and with \"all\" the boxes of every layer under it." },
  { name: "Search", forms: ["Search(query: string, options?: { kinds?: string[]; limit?: number; cursor?: string; scope?: string; compact?: boolean }): { query: string; hits: Array<{ kind: string; id: string; title: string; score?: number; actions?: string[]; subtitle?: string; path?: string; snippet?: string; count?: number; ids?: string[]; bounds?: { x: number; y: number; width: number; height: number }; pairs?: Array<{ display: string; body: string; mono?: string; style?: string }>; sections?: string[] }>; total: number; facets: Record<string, number>; cursor?: string; hints: string[]; didYouMean: string[] }"], doc: "Searches the design's layers, screens, components, instances, pages and tokens, the skill documents, style presets, templates, fonts, icons, logos and the app's places: words, \"quoted phrases\", fields (name: text: class: kind: of: in: similar:), colours (\"blue\", \"#2563eb\") and sizes (\"wider than 1000\"); 20 hits a page, with a cursor for more. A query with a size reads measured boxes, so await it: await Search(\"buttons wider than 200\")." },
  { name: "Find", forms: ["Find(selector: string): Array<{ id: string; kind: string; name: string; path: string }>", "Find(scope: Target, selector: string): Array<{ id: string; kind: string; name: string; path: string }>"], doc: "Layers that match a CSS-like selector (tags, .classes, #ids, [attr], :contains(\"…\"), component names, plain layer names)." },
  // Making screens and pages
  { name: "AddScreen", forms: ["AddScreen(name: string, tsx: string, options?: { page?: string; x?: number; y?: number; width?: number; height?: number; paper?: \"A4\" | \"A5\" | \"Letter\"; modes?: Record<string, string>; screenshot?: boolean | ScreenshotOptions } & Named & TsxOptions): Ref & { component: string; item: string; root: string; page: string; note?: string }"], doc: "Makes a screen: a component named after `name`, its root read from the TSX, placed on a canvas page." },
  { name: "AddScreens", forms: ["AddScreens(screens: Array<{ name: string; tsx: string; width?: number; height?: number; paper?: \"A4\" | \"A5\" | \"Letter\"; modes?: Record<string, string> }>, options?: { page?: string; gap?: number; screenshot?: boolean | ScreenshotOptions } & TsxOptions): Ref[]"], doc: "Several screens in one row, 100 px apart by default, placed as one block." },
  { name: "Place", forms: ["Place(component: string, options?: { page?: string; x?: number; y?: number; width?: number; height?: number; props?: Record<string, string | number | boolean> } & Named): Ref & { component: string; item: string }"], doc: "Places another screen of an existing component." },
  { name: "AddPage", forms: ["AddPage(name: string, options?: { kind?: \"canvas\" | \"components\" } & Named): Ref"], doc: "Adds a canvas page, or the design's one components page." },
  { name: "FindEmptySpace", forms: ["FindEmptySpace(options?: { page?: string; width?: number; height?: number; near?: Target; direction?: \"right\" | \"left\" | \"down\" | \"up\"; gap?: number }): { x: number; y: number }"], doc: "A free spot on a page for a box of that size." },
  { name: "Define", forms: ["Define(source: string, options?: Named & TsxOptions): string[]"], doc: "Defines or redefines every `export function` component of the TSX source." },
  { name: "MakeComponent", forms: ["MakeComponent(target: Target, name: string, options?: Named): Ref & { instance: string }"], doc: "Turns a layer into a new component and leaves an instance of it in its place." },
  { name: "DefineProp", forms: ["DefineProp(component: Target, prop: string, value: string | number | boolean, options?: { options?: string[] }): void"], doc: "Adds or changes a prop with its type taken from the default (a variant when `options` are given); an existing prop keeps its type." },
  { name: "Patch", forms: ["Patch(component: Target, find: string, replace: string, options?: { all?: boolean }): string[]"], doc: "Find and replace in the component's printed TSX (as Get shows it), then defines it again; find must occur once unless `all` is true." },
  { name: "AddVariant", forms: ["AddVariant(component: Target, prop: string, value: string, classes: string): { prop: string; options: string[] }"], doc: "Adds a variant value with its classes to a variant prop, made when missing; a new prop's classes go on the component's root." },
  // Changing layers
  { name: "Insert", forms: ["Insert(parent: Target, tsx: string, options?: { index?: number; screenshot?: boolean | ScreenshotOptions } & Named & TsxOptions): Ref & { parent: string }"], doc: "Inserts TSX into a layer (at `index`, else at the end)." },
  { name: "Replace", forms: ["Replace(target: Target, tsx: string, options?: { force?: boolean } & Named & TsxOptions): Ref"], doc: "Replaces a layer (or a screen's or component's root) by new TSX, keeping its id." },
  { name: "Update", forms: ["Update(target: Target, changes: object): void"], doc: "Changes a layer, a screen, a page or a component: classes (merged), className (exact), attrs, text, name, tag, props, x, y, width, height, modes." },
  { name: "Move", forms: ["Move(target: Target, parent?: Target, index?: number): void"], doc: "Moves a layer into another parent, a screen to another page, or a page to another position." },
  { name: "Copy", forms: ["Copy(target: Target, parent?: Target, options?: { index?: number } & Named): Ref"], doc: "Copies a layer (with new ids) after itself or into a parent, or a screen to a free spot on its page or another page." },
  { name: "AddState", forms: ["AddState(screen: Target, state: string, changes?: Record<string, object>, options?: Named): Ref"], doc: "Copies a screen beside it as the component {Screen}{State} and applies Update changes to its layers by data-name." },
  { name: "AddTooltip", forms: ["AddTooltip(target: Target, text: string, options?: { side?: \"top\" | \"bottom\" | \"left\" | \"right\"; gap?: number; className?: string; name?: string } & Named): Promise<Ref & { parent: string }>"], doc: "A tooltip layer (role tooltip) on a side of the target, `gap` px away (top and 8 by default): placed in the screen's root from the target's measured box, the root becoming `relative` when it is not positioned; where nothing measures, inside the target by classes." },
  { name: "Delete", forms: ["Delete(targets: Target | Target[], options?: { force?: boolean }): void"], doc: "Removes layers, screens, pages or unused components; `force: true` allows a large change." },
  { name: "Archive", forms: ["Archive(targets: Target | Target[]): { page: string; screens: string[] }"], doc: "Moves screens to the Archive page, made when missing." },
  // Proposals
  { name: "ProposeOptions", forms: ["ProposeOptions(screen: Target, options: { prompt: string; options: Array<string | { tsx: string }>; name?: string } & TsxOptions): Round"], doc: "A round of alternative versions of a screen beside it: one component per option, shown side by side; the screen itself does not change." },
  { name: "Rounds", forms: ["Rounds(screen?: Target): Round[]"], doc: "The rounds of a screen, or of the design, oldest first." },
  { name: "AcceptOption", forms: ["AcceptOption(round: string | Round, option: number): Ref & { component: string; root: string }"], doc: "Puts an option into its screen (the screen's root becomes the option's TSX) and marks the round accepted." },
  // Icons, logos, photos, templates and kits
  { name: "ListTemplates", forms: ["ListTemplates(options?: { kind?: \"website\" | \"app\" | \"mobile\" | \"slides\"; query?: string }): Array<{ id: string; name: string; summary: string; kind: string; tags: string[] }>"], doc: "The built-in templates, filtered by kind and by a word in their id, name, summary or tags." },
  { name: "InsertTemplate", forms: ["InsertTemplate(id: string, options?: { page?: string; x?: number; y?: number } & Named): Ref & { screens: string[]; components: string[]; renamed: Record<string, string> }"], doc: "Copies a template's screens and components onto a canvas page (components whose names are taken get a number); the tokens and fonts it uses that the design lacks come with it." },
  { name: "InsertIcon", forms: ["InsertIcon(parent: Target, name: string, options?: { className?: string; name?: string; index?: number } & Named): Promise<Ref & { parent: string }>"], doc: "Inserts a Lucide icon's SVG (a name such as \"arrow-right\"; class \"size-6\" by default). In TSX, <Icon name=\"arrow-right\" className=\"size-5\" /> does the same." },
  { name: "InsertLogo", forms: ["InsertLogo(parent: Target, brand: string | { title: string }, options?: { theme?: \"light\" | \"dark\"; wordmark?: boolean; className?: string; name?: string; index?: number } & Named): Promise<Ref & { parent: string }>"], doc: "Inserts a brand logo from the svgl service as inline SVG: the light or dark version, mark or wordmark, class \"h-8 w-auto\" by default, labelled with the brand." },
  { name: "SearchLogos", forms: ["SearchLogos(query: string, options?: { limit?: number }): Promise<Array<{ id: string; title: string; category: string[]; light: boolean; dark: boolean; wordmark: boolean; url?: string }>>"], doc: "Brand logos by name from the svgl service, 8 by default (1 to 30)." },
  { name: "SearchPhotos", forms: ["SearchPhotos(query: string, options?: { count?: number; orientation?: \"landscape\" | \"portrait\" | \"square\" }): Promise<Array<{ url: string; license: string; credit: string; title: string; width?: number; height?: number; thumbnail?: string; page?: string; source?: string }>>"], doc: "Openly licensed photos for commercial use, 6 by default (1 to 20); give the credit where the photo is used." },
  { name: "UseKit", forms: ["UseKit(kit: \"shadcn\" | \"heroui\", options?: { only?: string[] }): string[]"], doc: "Defines a kit's components (Button, Badge, Card, Input, Switch, Checkbox, Tabs, Tab, Avatar, Separator, Tooltip) and the tokens they use that the theme lacks; components the design has already stay. Answers the names defined." },
  { name: "GenerateImage", forms: ["GenerateImage(prompt: string, options?: { kind?: \"photo\" | \"logo\"; width?: number; height?: number }): Promise<string>"], doc: "A photo or logo made by Codex on a Mac, answered as its address; not on this host." },
  { name: "TraceImage", forms: ["TraceImage(image: Target | string, options?: { threshold?: number; detail?: number; smoothness?: number; colour?: string; invert?: boolean; replace?: boolean; name?: string; className?: string; parent?: Target; turnpolicy?: \"minority\" | \"majority\" | \"black\" | \"white\" | \"left\" | \"right\" | \"random\"; opttolerance?: number; longcurve?: boolean; upscale?: number } & Named): Promise<Ref>"], doc: "Traces a PNG, JPEG, WebP or GIF image into an SVG layer beside it (or in its place with replace: true); needs the tracer on a Mac, not on this host." },
  // Checks
  { name: "Lint", forms: ["Lint(targets?: Target | Target[] | { layout?: boolean }, options?: { layout?: boolean }): Promise<Finding[]>"], doc: "The design lint for the layers under the targets (else the whole design) and an external-image check; findings carry ids and fixes." },
  { name: "CheckAccessibility", forms: ["CheckAccessibility(targets?: Target | Target[], options?: { level?: \"AA\" | \"AAA\" }): Promise<Finding[]>"], doc: "Text contrast, missing alt text and tap target sizes, for the current page's screens by default." },
  { name: "ApplyFix", forms: ["ApplyFix(findings: string | Finding | Fix | Array<string | Finding | Fix>): Promise<string[]>"], doc: "Applies the class change of findings of this call, or of findings found again by id." },
  // Styles and tokens
  { name: "CopyStyle", forms: ["CopyStyle(from: Target, to: Target | Target[], options?: { parts?: Part | Part[] }): Promise<string[]>"], doc: "Writes the source's style of the chosen parts (default fill, border, radius, effects, text) into each target's classes; answers the changed ids." },
  { name: "MatchStyle", forms: ["MatchStyle(targets: Target[], options?: { parts?: Part | Part[] }): Promise<Record<string, { from: string; changed: string[] }>>"], doc: "Per part, the style most of the layers share is written into the others." },
  { name: "AuditTokens", forms: ["AuditTokens(scope?: Target | Target[] | { apply?: boolean; min?: number }, options?: { apply?: boolean; min?: number }): Array<{ kind: string; value: string; token: string | null; new: boolean; key: string; uses: number; layers: string[]; rewrites: Array<{ from: string; to: string }> }>"], doc: "Repeated arbitrary colours, text sizes, radii and spacings in classes, each with the token or scale step to use; with apply the new tokens are added and the classes rewritten." },
  { name: "GetStyle", forms: ["GetStyle(): Array<{ name: string; summary: string; bestFor: string }>", "GetStyle(name: string): { name: string; summary: string; bestFor: string; tokens: Record<string, string>; modes: { dark: Record<string, string> }; fonts: { display: string; body: string; mono: string }; accents: string[]; guidance: string }"], doc: "The visual style presets, or one of them with the tokens to set (fonts, palette, radii) and its dark mode." },
  { name: "GetTokens", forms: ["GetTokens(): { tokens: Record<string, string>; modes: Record<string, Record<string, Record<string, string>>>; fonts: string[] }"], doc: "The theme: its tokens, the tokens of each mode and the font families." },
  { name: "SetTokens", forms: ["SetTokens(values: Record<string, string | null>, options?: { mode?: string }): void"], doc: "Sets tokens (\"--color-accent\": \"#2563eb\") or removes them (null), for the base or a mode such as \"dark\"." },
  { name: "ImportTokens", forms: ["ImportTokens(css: string, options?: { darkMode?: string }): { tokens: number; dark: number }"], doc: "The custom properties of a CSS text as tokens: :root, html and @theme to the base; .dark, [data-theme=\"dark\"] and the dark colour-scheme media query to the dark mode." },
  // Code
  { name: "Export", forms: ["Export(targets: Target | Target[], format: \"tsx\" | \"expo\", path?: string): string | { files: Array<{ path: string; code: string }>; skipped: string[] }", "Export(targets: Target | Target[], format: \"png\" | \"jpg\" | \"pdf\" | \"svg\", path?: string, options?: { scale?: number; page?: \"A4\" | \"A5\" | \"Letter\" | { width: number; height: number } }): Promise<{ folder: string; files: string[] } | null>"], doc: "Screens or components as code, as the result: \"tsx\" prints their components and the components they use (dependencies first); \"expo\" writes each screen of @expo/ui SwiftUI controls as the three files of an Expo screen and lists the layers that had no match. \"png\", \"jpg\", \"pdf\" and \"svg\" write files after the call (screens at scale 1, 2 or 3, SVG without a scale; other layers only as PNG) into `path`, a folder inside Downloads (the default) or the home folder; `page` sets a PDF's paper; the result's exports list them." },
  // Pictures
  { name: "Screenshot", forms: ["Screenshot(targets: Target | Target[], options?: ScreenshotOptions): void"], doc: "Pictures of screens or layers, drawn after the call and returned with the result: `scale` 0.25 to 4, `widths` (1 to 4 screen widths from 120 to 4000 px), `compare` (before and after this call), `state` (the hover, focus, active or disabled classes applied). At most 4 images per call; each width and each side of a compare is one." },
  { name: "CompareShot", forms: ["CompareShot(targets: Target | Target[], options?: { scale?: number; widths?: number[]; state?: \"hover\" | \"focus\" | \"active\" | \"disabled\" }): void"], doc: "A picture of the targets before this call and one after it." },
  // The editor
  { name: "Select", forms: ["Select(targets: Target | Target[], options?: { zoom?: boolean }): { selected: string[] }"], doc: "Selects the targets on the canvas after the call; Select([]) clears." },
  { name: "GetAppState", forms: ["GetAppState(): Promise<object>"], doc: "The page, pages, components, host and capabilities of the app." },
  { name: "ReadSkill", forms: ["ReadSkill(path?: string): string"], doc: "A skill document; \"api.d.ts\" is this text." },
  { name: "LinkTo", forms: ["LinkTo(place: string): { place: string; title: string; where: string; mac: string; ios: string; web: string; use: string }"], doc: "Links into the app for a place (\"home\", \"settings/agents\", \"templates\" …) or \"design/<file id>\", with the advice on which link to give." },
  { name: "Print", forms: ["Print(...values: unknown[]): void"], doc: "Prints one line for the agent." },
  // What this host has not got
  { name: "UploadImage", forms: ["UploadImage(source: string): Promise<string>"], doc: "Stores an image in the account's image storage and answers its address; needs a Plovik account." },
  { name: "ImportWebPage", forms: ["ImportWebPage(url: string | object, options?: Named): Promise<object>"], doc: "Captures a web page as a new screen." },
  { name: "ImportHTML", forms: ["ImportHTML(html: string | object, options?: Named): Promise<object>"], doc: "HTML as a new screen." },
  { name: "ImportFile", forms: ["ImportFile(file: string, options?: { format?: string; name?: string; page?: string } & Named): Promise<object>"], doc: "A .fig, .pen or SVG file as a new screen." },
  { name: "ImportSimulator", forms: ["ImportSimulator(options?: object & Named): Promise<object>"], doc: "The iOS Simulator's screen (on a Mac)." },
  { name: "ImportSafari", forms: ["ImportSafari(options?: object & Named): Promise<object>"], doc: "The front Safari tab (on a Mac)." },
  { name: "OpenProject", forms: ["OpenProject(path: string): Promise<{ opened: string }>"], doc: "Opens a code project tab." },
  { name: "GetErrors", forms: ["GetErrors(options?: { limit?: number; since?: string; runtime?: string }): Promise<object[]>"], doc: "Recent errors of the account's apps; needs a Plovik account." },
  { name: "ResolveError", forms: ["ResolveError(id: string): Promise<object>"], doc: "Marks an error resolved; needs a Plovik account." },
  { name: "ArchiveDesign", forms: [`ArchiveDesign(${ACCOUNT}): Promise<object>`], doc: "Account-wide design management: on the hosted server." },
  { name: "UnarchiveDesign", forms: [`UnarchiveDesign(${ACCOUNT}): Promise<object>`], doc: "Account-wide design management: on the hosted server." },
  { name: "RenameDesign", forms: [`RenameDesign(${ACCOUNT}): Promise<object>`], doc: "Account-wide design management: on the hosted server." },
  { name: "DuplicateDesign", forms: [`DuplicateDesign(${ACCOUNT}): Promise<object>`], doc: "Account-wide design management: on the hosted server." },
  { name: "ShareDesign", forms: [`ShareDesign(${ACCOUNT}): Promise<object>`], doc: "Account-wide design management: on the hosted server." },
  { name: "ListVersions", forms: [`ListVersions(${ACCOUNT}): Promise<object>`], doc: "Account-wide design management: on the hosted server." },
  { name: "RestoreVersion", forms: [`RestoreVersion(${ACCOUNT}): Promise<object>`], doc: "Account-wide design management: on the hosted server." },
  { name: "ListComments", forms: ["ListComments(options?: { resolved?: boolean }): Promise<object[]>"], doc: "The design's comment threads (designs on Plovik only)." },
  { name: "AddComment", forms: ["AddComment(target: Target | { page?: string; x: number; y: number }, text: string): Promise<object>"], doc: "A comment pinned on a layer or screen, or at a point." },
  { name: "ReplyToComment", forms: ["ReplyToComment(id: string, text: string): Promise<object>"], doc: "A reply to a comment." },
  { name: "ResolveComment", forms: ["ResolveComment(id: string, resolved?: boolean): Promise<object>"], doc: "Resolves or reopens a comment." },
  // The run's history
  { name: "Commit", forms: ["Commit(name?: string): void"], doc: "A checkpoint inside this call; a failing call falls back to the last one." },
  { name: "Undo", forms: ["Undo(count?: number): { undone: string[] }"], doc: "Undoes whole earlier execute calls." },
  { name: "Redo", forms: ["Redo(count?: number): { redone: string[] }"], doc: "Does undone execute calls again." },
  { name: "RevertTo", forms: ["RevertTo(name: string): { reverted: string }"], doc: "Goes back to a named checkpoint of this or an earlier call." },
  { name: "AllowLargeChange", forms: ["AllowLargeChange(): void"], doc: "Lets this call remove screens or change more than 200 existing layers." },
  { name: "DryRun", forms: ["DryRun(): void"], doc: "Runs the call without applying anything." },
];

export type HelperName = string;

/** The skill document "api.d.ts", printed from the table. */
export function printApi(rows: readonly HelperRow[] = HELPERS): string {
  const lines = [API_PREAMBLE];
  for (const row of rows) {
    lines.push(`/** ${row.doc} */`);
    for (const form of row.forms) lines.push(`declare function ${form};`);
  }
  return `${lines.join("\n")}\n`;
}
