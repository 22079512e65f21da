import { notYet } from "./texts";

/** Stands where a panel of a later part of the editor goes, saying so rather than showing made-up content. */
export function Pending({ title, className = "px-3 py-2" }: { title: string; className?: string }) {
  return <p className={`text-xs text-neutral-500 ${className}`}>{notYet(title)}</p>;
}
