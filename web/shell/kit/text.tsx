import { createElement, type ElementType, type HTMLAttributes } from "react";
import { cn } from "./cn";

export type TextSize = "1" | "2" | "3";

const TEXT: Record<TextSize, string> = { "1": "text-xs", "2": "text-sm", "3": "text-base" };
const HEADING: Record<TextSize, string> = { "1": "text-lg", "2": "text-base", "3": "text-sm" };

interface TypeProps extends HTMLAttributes<HTMLElement> {
  size?: TextSize;
  as?: ElementType;
}

export function Text({ size = "2", as = "span", className, ...rest }: TypeProps) {
  return createElement(as, { className: cn(TEXT[size], className), ...rest });
}

export function Heading({ size = "3", as = "h2", className, ...rest }: TypeProps) {
  return createElement(as, { className: cn("font-heading font-semibold text-neutral-100", HEADING[size], className), ...rest });
}
