import { cloneElement, isValidElement, useState, type ReactElement, type ReactNode } from "react";
import { AlertDialog } from "@base-ui-components/react/alert-dialog";
import { Button, buttonClass, type ButtonProps } from "./button";
import { dialogClasses } from "./dialog";
import { toasts } from "./toasts";

interface AlertProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: ReactNode;
  description: ReactNode;
  cancelVariant: "ghost" | "outline";
  confirmLabel: ReactNode;
  confirmVariant: "destructive" | "default";
  onConfirm: () => void;
}

function Alert({ open, onOpenChange, title, description, cancelVariant, confirmLabel, confirmVariant, onConfirm }: AlertProps) {
  return (
    <AlertDialog.Root open={open} onOpenChange={(next) => onOpenChange(next)}>
      <AlertDialog.Portal>
        <AlertDialog.Backdrop className={dialogClasses.BACKDROP} />
        <AlertDialog.Popup className={dialogClasses.POPUP}>
          <AlertDialog.Title className="text-base font-semibold">{title}</AlertDialog.Title>
          <AlertDialog.Description className="text-sm text-neutral-400">{description}</AlertDialog.Description>
          <div className="mt-2 flex justify-end gap-2">
            <AlertDialog.Close className={buttonClass(cancelVariant, "sm")}>Cancel</AlertDialog.Close>
            <Button variant={confirmVariant} size="sm" onClick={onConfirm}>
              {confirmLabel}
            </Button>
          </div>
        </AlertDialog.Popup>
      </AlertDialog.Portal>
    </AlertDialog.Root>
  );
}

export interface ConfirmActionProps {
  title: ReactNode;
  description: ReactNode;
  confirmLabel: string;
  busyLabel: string;
  doneMessage?: string;
  failureMessage: string;
  trigger?: ReactElement<{ onClick?: () => void; disabled?: boolean; children?: ReactNode }>;
  onConfirm: () => Promise<unknown> | unknown;
}

/** A small outline button (or the given trigger) that asks before it runs a destructive action. */
export function ConfirmAction({ title, description, confirmLabel, busyLabel, doneMessage, failureMessage, trigger, onConfirm }: ConfirmActionProps) {
  const [open, setOpen] = useState(false);
  const [busy, setBusy] = useState(false);
  const confirm = async () => {
    setOpen(false);
    setBusy(true);
    try {
      await onConfirm();
      if (doneMessage) toasts.info(doneMessage);
    } catch (error) {
      toasts.error(failureMessage, error);
    } finally {
      setBusy(false);
    }
  };
  const opener = () => setOpen(true);
  const button =
    trigger && isValidElement(trigger) ? (
      cloneElement(trigger, { onClick: opener, disabled: busy, ...(busy ? { children: busyLabel } : {}) })
    ) : (
      <Button variant="outline" size="sm" onClick={opener} disabled={busy}>
        {busy ? busyLabel : confirmLabel}
      </Button>
    );
  return (
    <>
      {button}
      <Alert open={open} onOpenChange={setOpen} title={title} description={description} cancelVariant="ghost" confirmLabel={confirmLabel} confirmVariant="destructive" onConfirm={() => void confirm()} />
    </>
  );
}

export interface ConfirmButtonProps extends Omit<ButtonProps, "title"> {
  title: ReactNode;
  description: ReactNode;
  confirm: ReactNode;
  danger?: boolean;
  onConfirm: () => void;
}

export function ConfirmButton({ title, description, confirm, danger, onConfirm, ...button }: ConfirmButtonProps) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <Button {...button} onClick={() => setOpen(true)} />
      <Alert
        open={open}
        onOpenChange={setOpen}
        title={title}
        description={description}
        cancelVariant="outline"
        confirmLabel={confirm}
        confirmVariant={danger ? "destructive" : "default"}
        onConfirm={() => {
          setOpen(false);
          onConfirm();
        }}
      />
    </>
  );
}
