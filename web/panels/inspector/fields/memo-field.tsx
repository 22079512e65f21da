// A field drawn again only when what it shows changes. The sections build their fields' callbacks afresh at
// every render, so a scrub step would draw every field of the panel (and every menu and popover in them); here
// the callbacks are passed on as stable functions that call the newest ones, and the other props are compared
// by value: equal lists of options or equal token values made anew count as the same.

import { memo, useRef, type ComponentType } from "react";

type Props = Record<string, unknown>;

const isPlainObject = (v: unknown): v is Props =>
  typeof v === "object" && v !== null && Object.getPrototypeOf(v) === Object.prototype && !("$$typeof" in v);

interface Element {
  $$typeof: symbol;
  type: unknown;
  key: string | null;
  props: Props;
}

const isElement = (v: unknown): v is Element => typeof v === "object" && v !== null && typeof (v as Element).$$typeof === "symbol";

function sameMembers(a: Props, b: Props, depth: number): boolean {
  const keys = Object.keys(a);
  if (keys.length !== Object.keys(b).length) return false;
  return keys.every((k) => Object.hasOwn(b, k) && sameShown(a[k], b[k], depth));
}

/**
 * Equal as shown: the same value, or lists, plain objects and elements (an icon, a label) of equal members, a few
 * levels down. Callbacks inside them count only when they are the same functions.
 */
export function sameShown(a: unknown, b: unknown, depth = 3): boolean {
  if (Object.is(a, b)) return true;
  if (depth === 0) return false;
  if (Array.isArray(a) && Array.isArray(b)) return a.length === b.length && a.every((x, i) => sameShown(x, b[i], depth - 1));
  if (isElement(a) && isElement(b)) return a.$$typeof === b.$$typeof && a.type === b.type && a.key === b.key && sameMembers(a.props, b.props, depth - 1);
  return isPlainObject(a) && isPlainObject(b) && sameMembers(a, b, depth - 1);
}

function sameProps(a: Props, b: Props, drawnBy: ReadonlySet<string>): boolean {
  const keys = Object.keys(a);
  if (keys.length !== Object.keys(b).length) return false;
  for (const k of keys) {
    if (!Object.hasOwn(b, k)) return false;
    const x = a[k];
    const y = b[k];
    // Stable stand-ins compare equal; a callback coming or going does not.
    if ((typeof x === "function" || typeof y === "function") && !drawnBy.has(k)) {
      if (typeof x !== typeof y) return false;
      continue;
    }
    if (!sameShown(x, y)) return false;
  }
  return true;
}

/**
 * `Field` drawn again only when a prop other than a callback changes; its callbacks always call the newest ones.
 * Callbacks it calls while drawing (`drawnBy`) are passed as they are and compared as values.
 */
export function memoField<P extends object>(Field: ComponentType<P>, name: string, drawnBy: readonly (keyof P & string)[] = []): ComponentType<P> {
  const readWhileDrawing = new Set<string>(drawnBy);
  const Inner = memo(Field as ComponentType<Props>, (a, b) => sameProps(a, b, readWhileDrawing));
  function Outer(props: P) {
    const latest = useRef(props as Props);
    latest.current = props as Props;
    const standIns = useRef(new Map<string, (...args: unknown[]) => unknown>());
    const passed: Props = {};
    for (const [key, value] of Object.entries(props as Props)) {
      if (typeof value !== "function" || readWhileDrawing.has(key)) {
        passed[key] = value;
        continue;
      }
      let standIn = standIns.current.get(key);
      if (!standIn) {
        standIn = (...args: unknown[]) => (latest.current[key] as (...a: unknown[]) => unknown)(...args);
        standIns.current.set(key, standIn);
      }
      passed[key] = standIn;
    }
    return <Inner {...passed} />;
  }
  Outer.displayName = name;
  return Outer as ComponentType<P>;
}
