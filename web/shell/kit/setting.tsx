import { useId, type ReactNode } from "react";
import { Switch } from "@base-ui-components/react/switch";
import { Badge } from "./badge";
import { cn } from "./cn";

export function SettingSection({ title, children }: { title: string; children: ReactNode }) {
  const id = useId();
  return (
    <section aria-labelledby={id} className="flex flex-col gap-2">
      <h3 id={id} className="text-xs font-semibold text-neutral-400">
        {title}
      </h3>
      <div className="flex flex-col divide-y divide-neutral-800 rounded-lg border border-neutral-800">{children}</div>
    </section>
  );
}

export interface SettingRowProps {
  label: ReactNode;
  description?: ReactNode;
  control?: ReactNode | ((ids: { descriptionId?: string }) => ReactNode);
  /** A label element, so that a click anywhere on the row toggles its control. */
  asLabel?: boolean;
  macOnly?: boolean;
}

export function SettingRow({ label, description, control, asLabel, macOnly }: SettingRowProps) {
  const descriptionId = useId();
  const Row = asLabel ? "label" : "div";
  const rendered = typeof control === "function" ? control({ descriptionId: description ? descriptionId : undefined }) : control;
  return (
    <Row data-mac-only={macOnly ? "" : undefined} className={cn("flex items-center justify-between gap-4 px-3 py-2.5", asLabel && "cursor-pointer")}>
      <span className="flex min-w-0 flex-col gap-0.5">
        <span className="text-sm text-neutral-100">{label}</span>
        {description ? (
          <span id={descriptionId} className="text-xs text-neutral-400">
            {description}
          </span>
        ) : null}
      </span>
      {rendered ? <span className="shrink-0">{rendered}</span> : null}
    </Row>
  );
}

export function SwitchRow({ label, description, checked, onCheckedChange, disabled }: { label: string; description?: string; checked: boolean; onCheckedChange: (next: boolean) => void; disabled?: boolean }) {
  return (
    <SettingRow
      label={label}
      description={description}
      control={({ descriptionId }) => (
        <Switch.Root
          aria-label={label}
          aria-describedby={descriptionId}
          checked={checked}
          disabled={disabled}
          onCheckedChange={(next) => onCheckedChange(next)}
          className="relative inline-flex h-5 w-9 rounded-full bg-neutral-700 transition-colors data-[checked]:bg-sky-600"
        >
          <Switch.Thumb className="block size-4 translate-x-0.5 translate-y-0.5 rounded-full bg-white transition-transform data-[checked]:translate-x-4.5" />
        </Switch.Root>
      )}
    />
  );
}

/** A row for a feature of the desktop app, shown in the browser build instead of its control. */
export function MacOnlyRow({ label, description }: { label: ReactNode; description?: ReactNode }) {
  return <SettingRow label={label} description={description} macOnly control={<Badge variant="outline">In the Mac app</Badge>} />;
}
