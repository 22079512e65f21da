import { X } from "lucide-react";
import { cn } from "./cn";
import { useToasts } from "./hooks";
import { Icon } from "./icon";
import { closeToast, MAX_TOASTS, type ToastType } from "./toasts";

const TONE: Record<ToastType, string> = {
  info: "border-neutral-700",
  success: "border-emerald-700",
  loading: "border-neutral-700",
  warning: "border-amber-700",
  error: "border-red-700",
};

/** The toasts, newest at the bottom of the bottom-right corner. */
export function Toaster() {
  const shown = useToasts().slice(-MAX_TOASTS);
  return (
    <section aria-label="Notifications" className="pointer-events-none fixed right-4 bottom-4 z-50 flex w-80 flex-col gap-2">
      {shown.map((toast) => (
        <div
          key={toast.id}
          role={toast.type === "error" ? "alert" : "status"}
          data-toast-id={toast.id}
          data-type={toast.type}
          className={cn("pointer-events-auto flex items-start gap-2 rounded-lg border bg-neutral-900 px-3 py-2 text-sm text-neutral-100 shadow-lg", TONE[toast.type])}
        >
          <span className="min-w-0 flex-1 break-words">
            {toast.title}
            {toast.detail ? <span className="mt-0.5 block whitespace-pre-line text-xs text-neutral-400">{toast.detail}</span> : null}
          </span>
          {toast.action ? (
            <button
              type="button"
              className="shrink-0 text-xs font-medium text-sky-400 hover:underline"
              onClick={() => {
                toast.action?.run();
                closeToast(toast.id);
              }}
            >
              {toast.action.label}
            </button>
          ) : null}
          <button type="button" aria-label="Close" className="shrink-0 text-neutral-400 hover:text-neutral-100" onClick={() => closeToast(toast.id)}>
            <Icon icon={X} />
          </button>
        </div>
      ))}
    </section>
  );
}
