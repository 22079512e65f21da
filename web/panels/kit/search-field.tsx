// The search field at the top of a panel's list.

export function PanelSearch({ label, value, onChange }: { label: string; value: string; onChange(value: string): void }) {
  return (
    <input
      type="search"
      aria-label={label}
      placeholder={label}
      value={value}
      spellCheck={false}
      onChange={(e) => onChange(e.target.value)}
      className="h-7 w-full rounded bg-neutral-800 px-2 text-xs text-neutral-100 outline-none placeholder:text-neutral-500"
    />
  );
}
