// The shadcn kit: neutral surfaces, thin borders, small radii and a dark primary, on the theme's
// colour tokens (bg-primary, border-input …), each component in the design's TSX.

import type { Kit } from "./types";

const BUTTON = `const buttonVariant = {
  default: "bg-primary text-primary-foreground shadow-sm hover:bg-primary/90",
  secondary: "bg-secondary text-secondary-foreground shadow-sm hover:bg-secondary/80",
  outline: "border border-input bg-background shadow-sm hover:bg-accent hover:text-accent-foreground",
  ghost: "hover:bg-accent hover:text-accent-foreground",
  destructive: "bg-destructive text-white shadow-sm hover:bg-destructive/90",
  link: "text-primary underline-offset-4 hover:underline",
};
const buttonSize = {
  default: "h-9 px-4 py-2",
  sm: "h-8 px-3 text-xs",
  lg: "h-10 px-8",
  icon: "size-9",
};
export function Button({ children = "Button", variant = "default", size = "default", disabled = false, className = "" }: { children?: ReactNode; variant?: "default" | "secondary" | "outline" | "ghost" | "destructive" | "link"; size?: "default" | "sm" | "lg" | "icon"; disabled?: boolean; className?: string }) {
  return (
    <button type="button" disabled={disabled} className={cn("inline-flex items-center justify-center gap-2 whitespace-nowrap rounded-md text-sm font-medium transition-colors focus-visible:outline-none focus-visible:ring-1 focus-visible:ring-ring disabled:pointer-events-none disabled:opacity-50", buttonVariant[variant], buttonSize[size], className)}>
      {children}
    </button>
  );
}`;

const BADGE = `const badgeVariant = {
  default: "border-transparent bg-primary text-primary-foreground shadow-sm",
  secondary: "border-transparent bg-secondary text-secondary-foreground",
  outline: "border-border text-foreground",
  destructive: "border-transparent bg-destructive text-white shadow-sm",
};
export function Badge({ children = "Badge", variant = "default", className = "" }: { children?: ReactNode; variant?: "default" | "secondary" | "outline" | "destructive"; className?: string }) {
  return (
    <span className={cn("inline-flex items-center rounded-md border px-2.5 py-0.5 text-xs font-semibold transition-colors", badgeVariant[variant], className)}>
      {children}
    </span>
  );
}`;

const CARD = `export function Card({ title = "Card title", description = "A short line about what the card holds.", children, className = "" }: { title?: string; description?: string; children?: ReactNode; className?: string }) {
  return (
    <div className={cn("rounded-xl border border-border bg-card text-card-foreground shadow-sm", className)}>
      <div className="flex flex-col gap-1.5 p-6">
        <h3 className="font-semibold leading-none tracking-tight">{title}</h3>
        <p className="text-sm text-muted-foreground">{description}</p>
      </div>
      <div className="p-6 pt-0">{children}</div>
    </div>
  );
}`;

const INPUT = `export function Input({ placeholder = "Email", value = "", type = "text", disabled = false, className = "" }: { placeholder?: string; value?: string; type?: "text" | "email" | "password" | "search" | "number"; disabled?: boolean; className?: string }) {
  return (
    <input type={type} placeholder={placeholder} defaultValue={value} disabled={disabled} className={cn("flex h-9 w-full rounded-md border border-input bg-transparent px-3 py-1 text-sm shadow-sm transition-colors placeholder:text-muted-foreground focus-visible:outline-none focus-visible:ring-1 focus-visible:ring-ring disabled:cursor-not-allowed disabled:opacity-50", className)} />
  );
}`;

const SWITCH = `export function Switch({ checked = false, label = "", className = "" }: { checked?: boolean; label?: string; className?: string }) {
  return (
    <label className={cn("inline-flex items-center gap-2 text-sm font-medium", className)}>
      <span role="switch" aria-checked={checked} className={cn("inline-flex h-5 w-9 shrink-0 items-center rounded-full border-2 border-transparent shadow-sm transition-colors", checked ? "bg-primary" : "bg-input")}>
        <span className={cn("pointer-events-none block size-4 rounded-full bg-background shadow-lg ring-0 transition-transform", checked ? "translate-x-4" : "translate-x-0")} />
      </span>
      {label}
    </label>
  );
}`;

const CHECKBOX = `export function Checkbox({ checked = false, label = "Accept terms and conditions", className = "" }: { checked?: boolean; label?: string; className?: string }) {
  return (
    <label className={cn("inline-flex items-center gap-2 text-sm font-medium leading-none", className)}>
      <span role="checkbox" aria-checked={checked} className={cn("grid size-4 shrink-0 place-content-center rounded-sm border border-primary shadow", checked ? "bg-primary text-primary-foreground" : "bg-transparent")}>
        {checked && (
          <svg viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="3" strokeLinecap="round" strokeLinejoin="round" className="size-3.5">
            <path d="M20 6 9 17l-5-5" />
          </svg>
        )}
      </span>
      {label}
    </label>
  );
}`;

const TABS = `export function Tabs({ children, className = "" }: { children?: ReactNode; className?: string }) {
  return (
    <div role="tablist" className={cn("inline-flex h-9 items-center justify-center rounded-lg bg-muted p-1 text-muted-foreground", className)}>
      {children}
    </div>
  );
}`;

const TAB = `export function Tab({ label = "Tab", selected = false, className = "" }: { label?: string; selected?: boolean; className?: string }) {
  return (
    <button type="button" role="tab" aria-selected={selected} className={cn("inline-flex items-center justify-center whitespace-nowrap rounded-md px-3 py-1 text-sm font-medium transition-all", selected ? "bg-background text-foreground shadow" : "hover:text-foreground", className)}>
      {label}
    </button>
  );
}`;

const AVATAR = `export function Avatar({ src = "", alt = "", initials = "CN", className = "" }: { src?: string; alt?: string; initials?: string; className?: string }) {
  return (
    <span className={cn("relative flex size-10 shrink-0 overflow-hidden rounded-full", className)}>
      {src ? <img src={src} alt={alt} className="aspect-square size-full object-cover" /> : <span className="flex size-full items-center justify-center rounded-full bg-muted text-sm font-medium">{initials}</span>}
    </span>
  );
}`;

const SEPARATOR = `const separatorOrientation = {
  horizontal: "h-px w-full",
  vertical: "h-full w-px",
};
export function Separator({ orientation = "horizontal", className = "" }: { orientation?: "horizontal" | "vertical"; className?: string }) {
  return <div role="separator" aria-orientation={orientation} className={cn("shrink-0 bg-border", separatorOrientation[orientation], className)} />;
}`;

const TOOLTIP = `export function Tooltip({ children = "Hover", content = "Add to library", className = "" }: { children?: ReactNode; content?: string; className?: string }) {
  return (
    <span className="relative inline-flex flex-col items-center">
      <span role="tooltip" className={cn("absolute bottom-full mb-2 w-max rounded-md bg-primary px-3 py-1.5 text-xs text-primary-foreground", className)}>{content}</span>
      {children}
    </span>
  );
}`;

export const shadcn: Kit = {
  name: "shadcn",
  tokens: {
    "--color-background": "#ffffff",
    "--color-foreground": "#0a0a0a",
    "--color-card": "#ffffff",
    "--color-card-foreground": "#0a0a0a",
    "--color-primary": "#171717",
    "--color-primary-foreground": "#fafafa",
    "--color-secondary": "#f5f5f5",
    "--color-secondary-foreground": "#171717",
    "--color-muted": "#f5f5f5",
    "--color-muted-foreground": "#737373",
    "--color-accent": "#f5f5f5",
    "--color-accent-foreground": "#171717",
    "--color-destructive": "#dc2626",
    "--color-border": "#e5e5e5",
    "--color-input": "#e5e5e5",
    "--color-ring": "#a3a3a3",
  },
  dark: {
    "--color-background": "#0a0a0a",
    "--color-foreground": "#fafafa",
    "--color-card": "#171717",
    "--color-card-foreground": "#fafafa",
    "--color-primary": "#e5e5e5",
    "--color-primary-foreground": "#171717",
    "--color-secondary": "#262626",
    "--color-secondary-foreground": "#fafafa",
    "--color-muted": "#262626",
    "--color-muted-foreground": "#a3a3a3",
    "--color-accent": "#262626",
    "--color-accent-foreground": "#fafafa",
    "--color-destructive": "#b91c1c",
    "--color-border": "#2e2e2e",
    "--color-input": "#3a3a3a",
    "--color-ring": "#737373",
  },
  components: { Button: BUTTON, Badge: BADGE, Card: CARD, Input: INPUT, Switch: SWITCH, Checkbox: CHECKBOX, Tabs: TABS, Tab: TAB, Avatar: AVATAR, Separator: SEPARATOR, Tooltip: TOOLTIP },
};
