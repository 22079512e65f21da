import type { ReactNode, Ref } from "react";
import type { LucideIcon } from "lucide-react";
import { Icon } from "../../shell/kit/icon";
import { WithTooltip } from "../../shell/kit/tooltip";
import { cn } from "../../shell/kit/cn";

export interface RailButtonProps {
  label: string;
  tooltip: string;
  icon: LucideIcon;
  onClick: () => void;
  /** Absent for a button that is no toggle. */
  pressed?: boolean;
  /** Drawn in the accent colour while pressed. */
  accent?: boolean;
  disabled?: boolean;
  ref?: Ref<HTMLButtonElement>;
  onPointerDown?: (event: React.PointerEvent<HTMLButtonElement>) => void;
  onPointerUp?: () => void;
  onPointerLeave?: () => void;
  onPointerCancel?: () => void;
  onContextMenu?: (event: React.MouseEvent<HTMLButtonElement>) => void;
  children?: ReactNode;
}

/**
 * An icon button of the rail with its tooltip on the right. A disabled one stays focusable and
 * hoverable (aria-disabled) so its tooltip can still say why it does nothing.
 */
export function RailButton({ label, tooltip, icon, onClick, pressed, accent, disabled = false, ref, children, ...pointer }: RailButtonProps) {
  return (
    <WithTooltip side="right" label={tooltip}>
      <button
        ref={ref}
        type="button"
        aria-label={label}
        aria-pressed={pressed}
        aria-disabled={disabled || undefined}
        data-accent={pressed && accent ? "" : undefined}
        onClick={() => {
          if (!disabled) onClick();
        }}
        {...pointer}
        className={cn(
          "relative flex size-8 shrink-0 items-center justify-center rounded-md text-neutral-300 outline-none hover:bg-neutral-800 hover:text-neutral-100 focus-visible:ring-2 focus-visible:ring-sky-500",
          pressed && "bg-neutral-800 text-neutral-100",
          pressed && accent && "bg-sky-600 text-white hover:bg-sky-500",
          disabled && "opacity-40 hover:bg-transparent",
        )}
      >
        <Icon icon={icon} size={16} />
        {children}
      </button>
    </WithTooltip>
  );
}

export const RailSeparator = () => <div role="separator" aria-orientation="horizontal" className="my-1 h-px w-6 shrink-0 bg-neutral-700" />;
