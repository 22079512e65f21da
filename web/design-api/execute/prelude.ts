// The code that runs first inside the snippet engine: it builds the snippet's scope from the
// configuration the page sends, and carries helper calls and their answers as JSON texts.

export const PRELUDE_NAME = "plovik-sandbox.js";
export const SNIPPET_NAME = "plovik-snippet.js";
/** The wrapper's own lines before the snippet's first line. */
export const WRAPPER_LINES = 1;

export function snippetWrapper(code: string): string {
  return `(async function (__scope__) { with (__scope__) {\n${code}\n} })`;
}

export const PRELUDE = String.raw`
(function () {
  "use strict";
  const hostCall = globalThis.__plovikCall;
  const hostDone = globalThis.__plovikDone;
  delete globalThis.__plovikCall;
  delete globalThis.__plovikDone;
  const UNDEF = "\u0000undefined", REF = "\u0000ref";
  const refProto = {
    toString() { return this.id; },
    valueOf() { return this.id; },
    [Symbol.toPrimitive]() { return this.id; },
  };
  const pending = new Map();
  let finished = false;
  const errorClasses = { Error, TypeError, RangeError, SyntaxError, ReferenceError, EvalError, URIError };

  function walk(v, seen) {
    if (v === undefined) return { [UNDEF]: 1 };
    if (v === null || typeof v !== "object") return typeof v === "bigint" ? String(v) : v;
    if (seen.has(v)) throw new TypeError("The value refers to itself, so it cannot be passed on");
    seen.add(v);
    try {
      if (Array.isArray(v)) return v.map((x) => (typeof x === "function" || typeof x === "symbol" ? null : walk(x, seen)));
      if (v instanceof Map) { const o = {}; for (const [k, x] of v) o[String(k)] = walk(x, seen); return o; }
      if (v instanceof Set) return [...v].map((x) => walk(x, seen));
      if (typeof v.toJSON === "function" && Object.getPrototypeOf(v) !== refProto) return walk(v.toJSON(), seen);
      const o = {};
      for (const k of Object.keys(v)) {
        const x = v[k];
        if (typeof x === "function" || typeof x === "symbol") continue;
        o[k] = walk(x, seen);
      }
      if (Object.getPrototypeOf(v) === refProto) o[REF] = 1;
      return o;
    } finally { seen.delete(v); }
  }
  const encode = (v) => JSON.stringify(walk(v, new Set()));
  function revive(v) {
    if (v === null || typeof v !== "object") return v;
    if (Array.isArray(v)) return v.map(revive);
    const keys = Object.keys(v);
    if (keys.length === 1 && keys[0] === UNDEF) return undefined;
    const isRef = REF in v && typeof v.id === "string";
    const o = isRef ? Object.create(refProto) : {};
    for (const k of keys) if (k !== REF) o[k] = revive(v[k]);
    return o;
  }
  function makeError(e) {
    const C = Object.hasOwn(errorClasses, e.name) ? errorClasses[e.name] : Error;
    const error = new C(e.message);
    if (C === Error && typeof e.name === "string" && e.name) error.name = e.name;
    return error;
  }
  function answer(text) {
    const kind = text[0], rest = text.slice(1);
    if (kind === "v") return revive(JSON.parse(rest));
    if (kind === "e") throw makeError(JSON.parse(rest));
    const id = Number(rest);
    return new Promise((resolve, reject) => pending.set(id, { resolve, reject }));
  }
  const proxied = (name) => function (...args) { return answer(hostCall(name, encode(args))); };

  globalThis.__plovikStart = function start(configJson, body) {
    const cfg = JSON.parse(configJson);
    const scope = Object.create(null);
    for (const name of cfg.functions) scope[name] = proxied(name);
    for (const obj of Object.keys(cfg.objects)) {
      const o = {};
      for (const m of cfg.objects[obj]) o[m] = proxied(obj + "." + m);
      scope[obj] = Object.freeze(o);
    }
    const data = revive(cfg.data);
    for (const k of Object.keys(data)) scope[k] = data[k];
    const globals = revive(cfg.globals);
    const hints = cfg.hints;
    const blocked = (k) => Object.hasOwn(hints, k);
    const proxy = new Proxy(globals, {
      has(t, k) {
        if (typeof k !== "string") return false;
        return k in scope || blocked(k) || Object.hasOwn(t, k) || !(k in globalThis);
      },
      get(t, k) {
        if (typeof k !== "string") return undefined;
        if (k in scope) return scope[k];
        if (blocked(k)) throw new ReferenceError(k + " is not available in execute. " + hints[k]);
        if (Object.hasOwn(t, k)) return t[k];
        if (k in globalThis) return globalThis[k];
        throw new ReferenceError(k + " is not defined");
      },
      set(t, k, v) {
        if (typeof k !== "string") return false;
        if (blocked(k)) throw new TypeError(k + " cannot be set in execute. " + hints[k]);
        if (k in scope) { scope[k] = v; return true; }
        t[k] = v;
        return true;
      },
    });
    const finish = (reply) => {
      if (finished) return;
      finished = true;
      let globalsJson;
      try { globalsJson = encode(globals); } catch (e) { globalsJson = "{}"; }
      hostDone(reply, globalsJson);
    };
    body(proxy).then(
      (value) => { try { finish("v" + encode(value)); } catch (e) { finish("e" + JSON.stringify({ name: "TypeError", message: String(e && e.message) })); } },
      (error) => {
        const isObject = error !== null && typeof error === "object";
        const name = isObject && typeof error.name === "string" ? error.name : undefined;
        const message = isObject && "message" in error ? String(error.message) : String(error);
        const stack = isObject && typeof error.stack === "string" ? error.stack : "";
        finish("e" + JSON.stringify({ name, message, stack }));
      },
    );
  };
  globalThis.__plovikSettle = function settle(id, text) {
    const p = pending.get(id);
    if (!p || finished) return;
    pending.delete(id);
    try { p.resolve(answer(text)); } catch (e) { p.reject(e); }
  };
  globalThis.__plovikFirstLine = function firstLine() { return 1; };
})();
`;
