import type { HTMLAttributes, InputHTMLAttributes, Ref } from "react";
import { Input as BaseInput } from "@base-ui-components/react/input";
import { cn } from "./cn";

export interface InputProps extends InputHTMLAttributes<HTMLInputElement> {
  invalid?: boolean;
  ref?: Ref<HTMLInputElement>;
}

/** A text field inside a bordered control; `invalid` marks it for assistive technology and styling. */
export function Input({ invalid, className, ...rest }: InputProps) {
  return (
    <span data-invalid={invalid ? "" : undefined} className="flex h-8 items-center rounded-md border border-neutral-700 bg-neutral-900 px-2 focus-within:border-sky-500 data-[invalid]:border-red-500">
      <BaseInput aria-invalid={invalid || undefined} className={cn("w-full min-w-0 bg-transparent text-sm text-neutral-100 outline-none placeholder:text-neutral-500", className)} {...rest} />
    </span>
  );
}

export function CompactInput({ className, ...rest }: InputProps) {
  return <BaseInput className={cn("h-6 w-full min-w-0 rounded bg-neutral-800/70 px-1.5 text-xs text-neutral-200 outline-none focus:ring-1 focus:ring-sky-500", className)} {...rest} />;
}

export function CompactFieldGroup({ className, ...rest }: HTMLAttributes<HTMLDivElement>) {
  return <div className={cn("flex h-7 items-center gap-1 rounded bg-neutral-800/70 px-1.5 text-xs text-neutral-200", className)} {...rest} />;
}
