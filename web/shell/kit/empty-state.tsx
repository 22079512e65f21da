import type { LucideIcon } from "lucide-react";
import type { ReactNode } from "react";
import { Link } from "@tanstack/react-router";
import { buttonClass } from "./button";
import { Icon } from "./icon";

/** A page with nothing to show yet: its title, text, own buttons and the way back home. */
export function EmptyState({ icon, title, text, children }: { icon?: LucideIcon; title: string; text: string; children?: ReactNode }) {
  return (
    <div className="flex h-full flex-1 flex-col items-center justify-center gap-3 p-8 text-center">
      {icon ? <Icon icon={icon} size={28} className="text-neutral-500" /> : null}
      <h1 className="text-lg font-semibold text-neutral-100">{title}</h1>
      <p className="max-w-md text-sm text-neutral-400">{text}</p>
      {children ? <div className="flex flex-wrap justify-center gap-2">{children}</div> : null}
      <Link to="/" className={buttonClass("link", "sm")}>
        Back to Home
      </Link>
    </div>
  );
}
