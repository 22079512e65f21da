// The implementations of the helpers, one for each row of the helper table.

import { checkpointHelpers } from "../execute/checkpoints";
import { printLine } from "../execute/shorten";
import type { RunState } from "../execute/state";
import { appState, readSkill, select, unavailable, UNAVAILABLE, type AppHost } from "./app";
import { remove, update } from "./change";
import { auditTokens } from "./audit";
import { applyFix, checkAccessibility, lint } from "./checks";
import { define, defineProp, makeComponent } from "./define";
import { addState, copy, move, replace } from "./edit";
import { exportCode } from "./export";
import { exportFiles, isFileFormat } from "./export-files";
import { compareShot, screenshot, withScreenshot } from "./screenshot";
import { find } from "./find";
import { addScreen, insert } from "./make";
import { addPage, addScreens, archive, findSpace, place } from "./place";
import { getThing, treeText } from "./read";
import { copyStyle, matchStyle } from "./style";
import { getTokens, importTokens, setTokens } from "./tokens";
import { addVariant, patch } from "./patch";
import { addTooltip } from "./tooltip";
import { getStyle, linkTo } from "./lookups";
import { search } from "./search";
import { acceptOption, proposeOptions, rounds } from "./rounds";
import { insertIcon } from "./insert-icon";
import { insertLogo, searchLogos } from "./logos";
import { generateImage, searchPhotos, traceImage } from "./media";
import { useKit } from "./kits";
import { insertTemplate, listTemplates } from "./templates";

type Helper = (...args: never[]) => unknown;

/** The snippet's helpers for one call, by name. */
export function helperFunctions(state: RunState, host: AppHost): Record<string, (...args: unknown[]) => unknown> {
  const fns: Record<string, Helper> = {
    Tree: (target?: unknown, options?: unknown) => treeText(state, target, options),
    Get: (target: unknown, options?: unknown) => getThing(state, host, target, options),
    Search: (query: unknown, options?: unknown) => search(state, host, query, options),
    Find: (a: unknown, b?: unknown) => find(state, a, b),
    AddScreen: (name: unknown, tsx: unknown, options?: unknown) => withScreenshot(state, host, "AddScreen", options, (o) => addScreen(state, name, tsx, o)),
    AddScreens: (screens: unknown, options?: unknown) => withScreenshot(state, host, "AddScreens", options, (o) => addScreens(state, screens, o)),
    Place: (component: unknown, options?: unknown) => place(state, component, options),
    AddPage: (name: unknown, options?: unknown) => addPage(state, name, options),
    FindEmptySpace: (options?: unknown) => findSpace(state, options),
    Define: (source: unknown, options?: unknown) => define(state, source, options),
    MakeComponent: (target: unknown, name: unknown) => makeComponent(state, target, name),
    DefineProp: (component: unknown, prop: unknown, value: unknown, options?: unknown) => defineProp(state, component, prop, value, options),
    Insert: (parent: unknown, tsx: unknown, options?: unknown) => withScreenshot(state, host, "Insert", options, (o) => insert(state, parent, tsx, o)),
    Replace: (target: unknown, tsx: unknown, options?: unknown) => replace(state, target, tsx, options),
    Update: (target: unknown, changes: unknown) => update(state, target, changes),
    Move: (target: unknown, parent?: unknown, index?: unknown) => move(state, target, parent, index),
    Copy: (target: unknown, parent?: unknown, options?: unknown) => copy(state, target, parent, options),
    AddState: (screen: unknown, name: unknown, changes?: unknown) => addState(state, screen, name, changes),
    Patch: (component: unknown, find: unknown, replace: unknown, options?: unknown) => patch(state, component, find, replace, options),
    AddVariant: (component: unknown, prop: unknown, value: unknown, classes: unknown) => addVariant(state, component, prop, value, classes),
    AddTooltip: (target: unknown, text: unknown, options?: unknown) => addTooltip(state, host, target, text, options),
    GetStyle: (name?: unknown) => getStyle(state, name),
    LinkTo: (place: unknown) => linkTo(place),
    ProposeOptions: (screen: unknown, options?: unknown) => proposeOptions(state, screen, options),
    Rounds: (screen?: unknown) => rounds(state, screen),
    AcceptOption: (round: unknown, option: unknown) => acceptOption(state, round, option),
    Delete: (targets: unknown, options?: unknown) => remove(state, targets, options),
    Archive: (targets: unknown) => archive(state, targets),
    CopyStyle: (from: unknown, to: unknown, options?: unknown) => copyStyle(state, from, to, options),
    MatchStyle: (targets: unknown, options?: unknown) => matchStyle(state, targets, options),
    Lint: (targets?: unknown, options?: unknown) => lint(state, host, targets, options),
    CheckAccessibility: (targets?: unknown, options?: unknown) => checkAccessibility(state, host, targets, options),
    ApplyFix: (findings: unknown) => applyFix(state, host, findings),
    AuditTokens: (scope?: unknown, options?: unknown) => auditTokens(state, scope, options),
    GetTokens: () => getTokens(state),
    SetTokens: (values: unknown, options?: unknown) => setTokens(state, values, options),
    ImportTokens: (css: unknown, options?: unknown) => importTokens(state, css, options),
    Select: (targets: unknown, options?: unknown) => select(state, targets, options),
    GetAppState: () => appState(state, host),
    ReadSkill: (path?: unknown) => readSkill(path),
    Export: (targets: unknown, format: unknown, path?: unknown, options?: unknown) =>
      isFileFormat(format) ? exportFiles(state, host, targets, format, path, options) : exportCode(state, targets, format, path, options),
    Screenshot: (targets: unknown, options?: unknown) => screenshot(state, host, targets, options),
    CompareShot: (targets: unknown, options?: unknown) => compareShot(state, host, targets, options),
    ListTemplates: (options?: unknown) => listTemplates(options),
    InsertTemplate: (id: unknown, options?: unknown) => insertTemplate(state, id, options),
    InsertIcon: (parent: unknown, name: unknown, options?: unknown) => insertIcon(state, parent, name, options),
    InsertLogo: (parent: unknown, brand: unknown, options?: unknown) => insertLogo(state, parent, brand, options),
    SearchLogos: (query: unknown, options?: unknown) => searchLogos(state, query, options),
    SearchPhotos: (query: unknown, options?: unknown) => searchPhotos(state, query, options),
    UseKit: (kit: unknown, options?: unknown) => useKit(state, kit, options),
    GenerateImage: (prompt: unknown, options?: unknown) => generateImage(prompt, options),
    TraceImage: (image: unknown, options?: unknown) => traceImage(state, image, options),
    Print: (...values: unknown[]) => void state.prints.push(printLine(values)),
    ...(checkpointHelpers(state) as Record<string, Helper>),
  };
  for (const name of Object.keys(UNAVAILABLE)) fns[name] = unavailable(name, host);
  return fns as Record<string, (...args: unknown[]) => unknown>;
}
