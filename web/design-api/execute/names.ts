// Names a snippet may not use, with the sentence that tells the agent what to use instead, and the
// engine's own globals that it may.

const DOM = "There is no DOM here: the design is a tree of TSX nodes. Read it with Tree(), Find() and Get(), and change it with Insert(), Update() and Replace(). The current page id is `page`.";
const WINDOW = "There is no window here: snippets run on the design model, not in a browser. Read the design with Tree(), Find() and Get().";
const STORAGE = "There is no storage here. A bare assignment such as `hero = Insert(...)` (no const or let) keeps a value for the next execute call.";
const NETWORK = "Snippets have no network access. Use UploadImage(url) to bring in an image InsertIcon(parent, name) for an icon and InsertLogo(parent, brand) for a brand logo.";
const PROCESS = "Snippets cannot reach the process that runs them.";
const MODULES = "Snippets cannot load modules: every helper is already in scope.";

export const BLOCKED_HINTS: Readonly<Record<string, string>> = Object.freeze({
  document: DOM,
  window: WINDOW,
  localStorage: STORAGE, sessionStorage: STORAGE, indexedDB: STORAGE, globalThis: STORAGE, global: STORAGE, self: STORAGE,
  fetch: NETWORK, XMLHttpRequest: NETWORK, WebSocket: NETWORK, EventSource: NETWORK,
  process: PROCESS, Bun: PROCESS, Deno: PROCESS,
  require: MODULES, module: MODULES,
});

export const isBlocked = (name: string) => Object.hasOwn(BLOCKED_HINTS, name);

// The globals of the snippet engine that do no harm. `Function` and `eval` are left out on purpose:
// code made from text escapes the static check.
export const HARMLESS_GLOBALS: ReadonlySet<string> = new Set([
  "Object", "Array", "String", "Number", "Boolean", "Symbol", "BigInt", "Math", "JSON", "Date", "RegExp",
  "Map", "Set", "WeakMap", "WeakSet", "WeakRef", "Promise", "Reflect", "Proxy",
  "Error", "TypeError", "RangeError", "SyntaxError", "ReferenceError", "EvalError", "URIError", "AggregateError",
  "ArrayBuffer", "DataView", "Uint8Array", "Int8Array", "Uint16Array", "Int16Array", "Uint32Array", "Int32Array",
  "Float32Array", "Float64Array", "Uint8ClampedArray", "BigInt64Array", "BigUint64Array",
  "parseInt", "parseFloat", "isNaN", "isFinite", "encodeURIComponent", "decodeURIComponent", "encodeURI", "decodeURI",
  "escape", "unescape",
]);

export const ALWAYS_DEFINED: ReadonlySet<string> = new Set(["arguments", "undefined", "NaN", "Infinity"]);
