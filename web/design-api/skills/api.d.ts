// The helpers of an execute snippet. Every helper is already in scope: nothing is imported.
// A target is an id, a layer name (its data-name), or the value a helper returned (a Ref).

/** What a helper that makes something returns; usable wherever an id is. */
interface Ref { id: string; kind: string; name: string }
type Target = string | Ref;
/** Keeps the result for later calls under this name. */
interface Named { as?: string }
interface TsxOptions { autofix?: boolean }
interface ScreenshotOptions { scale?: number; widths?: number[]; compare?: boolean; state?: "hover" | "focus" | "active" | "disabled" }

/** The id of the current page. */
declare const page: string;
/** The call's named TSX blocks (//@tsx Name lines). */
declare const tsx: Readonly<Record<string, string>>;

/** The design as indented text: pages, screens, components and layers with their ids. */
declare function Tree(target?: Target, options?: { depth?: number }): string;
/** One thing as data: a layer, a screen, a component or a page. */
declare function Get(target: Target, options?: { depth?: number; bounds?: boolean | "all" }): object;
/** Makes a screen: a component named after `name`, its root read from the TSX, placed on a canvas page. */
declare function AddScreen(name: string, tsx: string, options?: { page?: string; x?: number; y?: number; width?: number; height?: number; paper?: "A4" | "A5" | "Letter"; modes?: Record<string, string>; screenshot?: boolean | ScreenshotOptions } & Named & TsxOptions): Ref & { component: string; item: string; root: string; page: string; note?: string };
/** Inserts TSX into a layer (at `index`, else at the end). */
declare function Insert(parent: Target, tsx: string, options?: { index?: number; screenshot?: boolean | ScreenshotOptions } & Named & TsxOptions): Ref & { parent: string };
/** Changes a layer, a screen, a page or a component: classes (merged), className (exact), attrs, text, name, tag, props, x, y, width, height, modes. */
declare function Update(target: Target, changes: object): void;
/** Removes layers, screens, pages or unused components; `force: true` allows a large change. */
declare function Delete(targets: Target | Target[], options?: { force?: boolean }): void;
/** Prints one line for the agent. */
declare function Print(...values: unknown[]): void;

/** A checkpoint inside this call; a failing call falls back to the last one. */
declare function Commit(name?: string): void;
/** Undoes whole earlier execute calls. */
declare function Undo(count?: number): { undone: string[] };
/** Does undone execute calls again. */
declare function Redo(count?: number): { redone: string[] };
/** Goes back to a named checkpoint of this or an earlier call. */
declare function RevertTo(name: string): { reverted: string };
/** Lets this call remove screens or change more than 200 existing layers. */
declare function AllowLargeChange(): void;
/** Runs the call without applying anything. */
declare function DryRun(): void;
