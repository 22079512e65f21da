import type { ReactNode } from "react";
import { X } from "lucide-react";
import { Dialog as BaseDialog } from "@base-ui-components/react/dialog";
import { Icon } from "./icon";

const BACKDROP = "fixed inset-0 z-40 bg-black/60";
const POPUP_FRAME =
  "fixed inset-0 z-50 flex flex-col gap-3 bg-neutral-900 p-5 text-neutral-100 outline-none sm:inset-auto sm:top-1/2 sm:left-1/2 sm:-translate-x-1/2 sm:-translate-y-1/2 sm:rounded-xl sm:border sm:border-neutral-800 sm:shadow-2xl";
const POPUP_WIDTH = "sm:w-[28rem] sm:max-w-[calc(100vw-2rem)]";
const POPUP = `${POPUP_FRAME} ${POPUP_WIDTH}`;

export interface DialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: ReactNode;
  description?: ReactNode;
  children?: ReactNode;
  /** Width classes for screens past the small breakpoint, in place of the usual 28rem. */
  width?: string;
}

/** A dialog with its title, description and close button; on small screens it fills the screen. */
export function Dialog({ open, onOpenChange, title, description, children, width }: DialogProps) {
  return (
    <BaseDialog.Root open={open} onOpenChange={(next) => onOpenChange(next)}>
      <BaseDialog.Portal>
        <BaseDialog.Backdrop className={BACKDROP} />
        <BaseDialog.Popup className={width ? `${POPUP_FRAME} ${width}` : POPUP}>
          <div className="flex items-start justify-between gap-4">
            <BaseDialog.Title className="text-base font-semibold">{title}</BaseDialog.Title>
            <BaseDialog.Close aria-label="Close" className="text-neutral-400 hover:text-neutral-100">
              <Icon icon={X} />
            </BaseDialog.Close>
          </div>
          {description ? <BaseDialog.Description className="text-sm text-neutral-400">{description}</BaseDialog.Description> : null}
          {children}
        </BaseDialog.Popup>
      </BaseDialog.Portal>
    </BaseDialog.Root>
  );
}

export const dialogClasses = { BACKDROP, POPUP };
