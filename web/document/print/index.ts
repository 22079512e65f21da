export { isPlainText, printComponent, printLiteral, printNode, printNumber, printSource, quote } from "./printer";
export type { PrintOptions } from "./printer";
