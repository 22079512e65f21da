import type { HTMLAttributes } from "react";
import { cn } from "./cn";

export type BadgeVariant = "default" | "secondary" | "outline" | "info" | "success" | "warning" | "error" | "destructive";
export type BadgeSize = "sm" | "default" | "lg";

const VARIANTS: Record<BadgeVariant, string> = {
  default: "bg-neutral-100 text-neutral-900",
  secondary: "bg-neutral-800 text-neutral-200",
  outline: "border border-neutral-700 text-neutral-300",
  info: "bg-sky-950 text-sky-300",
  success: "bg-emerald-950 text-emerald-300",
  warning: "bg-amber-950 text-amber-300",
  error: "bg-red-950 text-red-300",
  destructive: "bg-red-600 text-white",
};

const SIZES: Record<BadgeSize, string> = { sm: "h-4 px-1 text-[10px]", default: "h-5 px-1.5 text-xs", lg: "h-6 px-2 text-sm" };

export interface BadgeProps extends HTMLAttributes<HTMLSpanElement> {
  variant?: BadgeVariant;
  size?: BadgeSize;
}

export function Badge({ variant = "default", size = "default", className, ...rest }: BadgeProps) {
  return <span data-variant={variant} className={cn("inline-flex items-center rounded font-medium whitespace-nowrap", VARIANTS[variant], SIZES[size], className)} {...rest} />;
}
