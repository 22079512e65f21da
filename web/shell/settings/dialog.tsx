// Settings outside the host: the same shell in a dialog over the page.

import { Dialog as BaseDialog } from "@base-ui-components/react/dialog";
import { X } from "lucide-react";
import { useStore } from "zustand";
import { dialogClasses } from "../kit/dialog";
import { Icon } from "../kit/icon";
import { SettingsShell, settingsWindowStore } from "../settings-window";

export function SettingsDialog() {
  const open = useStore(settingsWindowStore, (s) => s.open);
  return (
    <BaseDialog.Root open={open} onOpenChange={(next) => settingsWindowStore.setState({ open: next })}>
      <BaseDialog.Portal>
        <BaseDialog.Backdrop className={dialogClasses.BACKDROP} />
        <BaseDialog.Popup
          aria-label="Settings"
          className="fixed top-1/2 left-1/2 z-50 h-[min(600px,85vh)] w-[min(820px,92vw)] -translate-x-1/2 -translate-y-1/2 overflow-hidden rounded-xl border border-neutral-800 bg-neutral-950 shadow-2xl outline-none"
        >
          <BaseDialog.Close aria-label="Close" className="absolute top-3 right-3 z-10 text-neutral-400 hover:text-neutral-100">
            <Icon icon={X} />
          </BaseDialog.Close>
          <SettingsShell />
        </BaseDialog.Popup>
      </BaseDialog.Portal>
    </BaseDialog.Root>
  );
}
