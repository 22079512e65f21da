// The heroui kit: soft filled surfaces, generous radii and a blue primary, on the theme's colour
// and radius tokens (bg-primary, bg-default-100, rounded-medium …), each component in the design's TSX.

import type { Kit } from "./types";

const BUTTON = `const buttonColor = {
  primary: "bg-primary text-primary-foreground",
  default: "bg-default text-default-foreground",
  secondary: "bg-secondary text-secondary-foreground",
  success: "bg-success text-success-foreground",
  danger: "bg-danger text-danger-foreground",
};
const buttonVariant = {
  solid: "",
  bordered: "border-2 border-default bg-transparent! text-foreground!",
  flat: "bg-default-100! text-default-foreground!",
  light: "bg-transparent! text-foreground! hover:bg-default-100!",
};
const buttonSize = {
  sm: "h-8 min-w-16 gap-2 rounded-small px-3 text-xs",
  md: "h-10 min-w-20 gap-2 rounded-medium px-4 text-sm",
  lg: "h-12 min-w-24 gap-3 rounded-large px-6 text-base",
};
export function Button({ children = "Button", color = "primary", variant = "solid", size = "md", disabled = false, className = "" }: { children?: ReactNode; color?: "primary" | "default" | "secondary" | "success" | "danger"; variant?: "solid" | "bordered" | "flat" | "light"; size?: "sm" | "md" | "lg"; disabled?: boolean; className?: string }) {
  return (
    <button type="button" disabled={disabled} className={cn("inline-flex items-center justify-center whitespace-nowrap font-normal subpixel-antialiased transition-transform active:scale-[0.97] hover:opacity-90 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-focus disabled:pointer-events-none disabled:opacity-50", buttonColor[color], buttonVariant[variant], buttonSize[size], className)}>
      {children}
    </button>
  );
}`;

const BADGE = `const badgeColor = {
  primary: "bg-primary text-primary-foreground",
  default: "bg-default text-default-foreground",
  success: "bg-success text-success-foreground",
  warning: "bg-warning text-warning-foreground",
  danger: "bg-danger text-danger-foreground",
};
export function Badge({ children = "New", color = "primary", className = "" }: { children?: ReactNode; color?: "primary" | "default" | "success" | "warning" | "danger"; className?: string }) {
  return (
    <span className={cn("inline-flex h-6 min-w-6 items-center justify-center rounded-full px-2 text-xs font-medium", badgeColor[color], className)}>
      {children}
    </span>
  );
}`;

const CARD = `export function Card({ title = "Card title", description = "A short line about what the card holds.", children, className = "" }: { title?: string; description?: string; children?: ReactNode; className?: string }) {
  return (
    <div className={cn("flex flex-col overflow-hidden rounded-large bg-content1 text-foreground shadow-medium", className)}>
      <div className="flex flex-col items-start gap-1 p-3">
        <h4 className="text-large font-bold">{title}</h4>
        <p className="text-small text-default-500">{description}</p>
      </div>
      <div className="px-3 pb-3">{children}</div>
    </div>
  );
}`;

const INPUT = `export function Input({ label = "Email", placeholder = "you@example.com", value = "", type = "text", disabled = false, className = "" }: { label?: string; placeholder?: string; value?: string; type?: "text" | "email" | "password" | "search" | "number"; disabled?: boolean; className?: string }) {
  return (
    <label className={cn("flex w-full flex-col gap-1.5 rounded-medium bg-default-100 px-3 py-2 shadow-small transition-colors hover:bg-default-200", className)}>
      <span className="text-small font-medium text-default-600">{label}</span>
      <input type={type} placeholder={placeholder} defaultValue={value} disabled={disabled} className="w-full bg-transparent text-small text-foreground outline-none placeholder:text-default-400 disabled:cursor-not-allowed" />
    </label>
  );
}`;

const SWITCH = `export function Switch({ checked = false, label = "", className = "" }: { checked?: boolean; label?: string; className?: string }) {
  return (
    <label className={cn("inline-flex items-center gap-2 text-medium text-foreground", className)}>
      <span role="switch" aria-checked={checked} className={cn("inline-flex h-7 w-12 shrink-0 items-center rounded-full px-1 transition-colors", checked ? "bg-primary" : "bg-default-200")}>
        <span className={cn("block size-5 rounded-full bg-white shadow-small transition-transform", checked ? "translate-x-5" : "translate-x-0")} />
      </span>
      {label}
    </label>
  );
}`;

const CHECKBOX = `export function Checkbox({ checked = false, label = "Remember me", className = "" }: { checked?: boolean; label?: string; className?: string }) {
  return (
    <label className={cn("inline-flex items-center gap-2 text-medium text-foreground", className)}>
      <span role="checkbox" aria-checked={checked} className={cn("grid size-5 shrink-0 place-content-center rounded-small border-2 transition-colors", checked ? "border-primary bg-primary text-primary-foreground" : "border-default")}>
        {checked && (
          <svg viewBox="0 0 17 18" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round" className="size-3">
            <polyline points="1 9 7 14 15 4" />
          </svg>
        )}
      </span>
      {label}
    </label>
  );
}`;

const TABS = `export function Tabs({ children, className = "" }: { children?: ReactNode; className?: string }) {
  return (
    <div role="tablist" className={cn("inline-flex h-fit items-center gap-2 rounded-medium bg-default-100 p-1", className)}>
      {children}
    </div>
  );
}`;

const TAB = `export function Tab({ label = "Tab", selected = false, className = "" }: { label?: string; selected?: boolean; className?: string }) {
  return (
    <button type="button" role="tab" aria-selected={selected} className={cn("flex h-8 items-center justify-center rounded-small px-3 text-small transition-opacity", selected ? "bg-background text-default-foreground shadow-small" : "text-default-500 hover:opacity-60", className)}>
      {label}
    </button>
  );
}`;

const AVATAR = `export function Avatar({ src = "", alt = "", name = "JR", className = "" }: { src?: string; alt?: string; name?: string; className?: string }) {
  return (
    <span className={cn("relative inline-flex size-10 shrink-0 items-center justify-center overflow-hidden rounded-full bg-default text-small text-default-foreground ring-2 ring-default ring-offset-2 ring-offset-background", className)}>
      {src ? <img src={src} alt={alt} className="size-full object-cover" /> : <span className="font-normal">{name}</span>}
    </span>
  );
}`;

const SEPARATOR = `const separatorOrientation = {
  horizontal: "h-divider w-full",
  vertical: "h-full w-divider",
};
export function Separator({ orientation = "horizontal", className = "" }: { orientation?: "horizontal" | "vertical"; className?: string }) {
  return <hr role="separator" aria-orientation={orientation} className={cn("shrink-0 border-none bg-divider", separatorOrientation[orientation], className)} />;
}`;

const TOOLTIP = `export function Tooltip({ children = "Hover me", content = "I am a tooltip", className = "" }: { children?: ReactNode; content?: string; className?: string }) {
  return (
    <span className="relative inline-flex flex-col items-center">
      <span role="tooltip" className={cn("absolute bottom-full mb-2 w-max rounded-medium bg-content1 px-2.5 py-1 text-small text-foreground shadow-medium", className)}>{content}</span>
      {children}
    </span>
  );
}`;

export const heroui: Kit = {
  name: "heroui",
  tokens: {
    "--color-background": "#ffffff",
    "--color-foreground": "#11181c",
    "--color-content1": "#ffffff",
    "--color-divider": "rgb(17 17 17 / 0.15)",
    "--color-focus": "#006fee",
    "--color-default": "#d4d4d8",
    "--color-default-foreground": "#000000",
    "--color-default-100": "#f4f4f5",
    "--color-default-200": "#e4e4e7",
    "--color-default-400": "#a1a1aa",
    "--color-default-500": "#71717a",
    "--color-default-600": "#52525b",
    "--color-primary": "#006fee",
    "--color-primary-foreground": "#ffffff",
    "--color-secondary": "#7828c8",
    "--color-secondary-foreground": "#ffffff",
    "--color-success": "#17c964",
    "--color-success-foreground": "#000000",
    "--color-warning": "#f5a524",
    "--color-warning-foreground": "#000000",
    "--color-danger": "#f31260",
    "--color-danger-foreground": "#ffffff",
    "--radius-small": "8px",
    "--radius-medium": "12px",
    "--radius-large": "14px",
    "--shadow-small": "0px 0px 5px 0px rgb(0 0 0 / 0.02), 0px 2px 10px 0px rgb(0 0 0 / 0.06), 0px 0px 1px 0px rgb(0 0 0 / 0.3)",
    "--shadow-medium": "0px 0px 15px 0px rgb(0 0 0 / 0.03), 0px 2px 30px 0px rgb(0 0 0 / 0.08), 0px 0px 1px 0px rgb(0 0 0 / 0.3)",
    "--text-small": "0.875rem",
    "--text-medium": "1rem",
    "--text-large": "1.125rem",
    "--spacing-divider": "1px",
  },
  dark: {
    "--color-background": "#000000",
    "--color-foreground": "#ecedee",
    "--color-content1": "#18181b",
    "--color-divider": "rgb(255 255 255 / 0.15)",
    "--color-default": "#3f3f46",
    "--color-default-foreground": "#ffffff",
    "--color-default-100": "#27272a",
    "--color-default-200": "#3f3f46",
    "--color-default-400": "#71717a",
    "--color-default-500": "#a1a1aa",
    "--color-default-600": "#d4d4d8",
    "--color-secondary": "#9353d3",
    "--shadow-small": "0px 0px 5px 0px rgb(0 0 0 / 0.05), 0px 2px 10px 0px rgb(0 0 0 / 0.2), inset 0px 0px 1px 0px rgb(255 255 255 / 0.15)",
    "--shadow-medium": "0px 0px 15px 0px rgb(0 0 0 / 0.06), 0px 2px 30px 0px rgb(0 0 0 / 0.22), inset 0px 0px 1px 0px rgb(255 255 255 / 0.15)",
  },
  components: { Button: BUTTON, Badge: BADGE, Card: CARD, Input: INPUT, Switch: SWITCH, Checkbox: CHECKBOX, Tabs: TABS, Tab: TAB, Avatar: AVATAR, Separator: SEPARATOR, Tooltip: TOOLTIP },
};
