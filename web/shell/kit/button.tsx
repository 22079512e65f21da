import type { ButtonHTMLAttributes, Ref } from "react";
import { cn } from "./cn";

export type ButtonVariant = "default" | "outline" | "secondary" | "ghost" | "link" | "destructive" | "destructive-outline";
export type ButtonSize = "xs" | "sm" | "default" | "lg" | "xl" | "icon-xs" | "icon-sm" | "icon" | "icon-lg" | "icon-xl";

const VARIANTS: Record<ButtonVariant, string> = {
  default: "bg-neutral-100 text-neutral-900 hover:bg-white",
  outline: "border border-neutral-700 bg-transparent text-neutral-100 hover:bg-neutral-800",
  secondary: "bg-neutral-800 text-neutral-100 hover:bg-neutral-700",
  ghost: "bg-transparent text-neutral-200 hover:bg-neutral-800",
  link: "bg-transparent text-sky-400 underline-offset-4 hover:underline",
  destructive: "bg-red-600 text-white hover:bg-red-500",
  "destructive-outline": "border border-red-700 bg-transparent text-red-400 hover:bg-red-950",
};

const SIZES: Record<ButtonSize, string> = {
  xs: "h-6 px-2 text-xs gap-1",
  sm: "h-7 px-2.5 text-xs gap-1.5",
  default: "h-8 px-3 text-sm gap-2",
  lg: "h-9 px-4 text-sm gap-2",
  xl: "h-11 px-5 text-base gap-2",
  "icon-xs": "size-6",
  "icon-sm": "size-7",
  icon: "size-8",
  "icon-lg": "size-9",
  "icon-xl": "size-11",
};

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant;
  size?: ButtonSize;
  ref?: Ref<HTMLButtonElement>;
}

export function buttonClass(variant: ButtonVariant = "default", size: ButtonSize = "default", extra?: string): string {
  return cn(
    "inline-flex shrink-0 items-center justify-center rounded-md font-medium whitespace-nowrap outline-none transition-colors",
    "focus-visible:ring-2 focus-visible:ring-sky-500 disabled:pointer-events-none disabled:opacity-50",
    VARIANTS[variant],
    SIZES[size],
    extra,
  );
}

export function Button({ variant = "default", size = "default", className, type = "button", ...rest }: ButtonProps) {
  return <button type={type} data-variant={variant} data-size={size} className={buttonClass(variant, size, className)} {...rest} />;
}
