// The text of a helper call for in-editor runs.

/** Name(arg, arg), each argument as JSON and undefined printed as undefined. */
export function helperCallText(name: string, args: unknown[]): string {
  return `${name}(${args.map((a) => (a === undefined ? "undefined" : JSON.stringify(a))).join(", ")})`;
}
