import { toasts } from "./kit/toasts";
import { notAvailable, service } from "./services";

/** Accepts files dropped anywhere on the window; surfaces that handle a drop themselves stop it first. */
export function installFileDropTarget(): () => void {
  const hasFiles = (event: DragEvent) => event.dataTransfer?.types.includes("Files") === true;
  const onOver = (event: DragEvent) => {
    if (!hasFiles(event)) return;
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = "copy";
  };
  const onDrop = (event: DragEvent) => {
    if (!hasFiles(event)) return;
    event.preventDefault();
    const files = [...(event.dataTransfer?.files ?? [])];
    if (files.length === 0) return;
    const open = service("openDroppedFiles");
    if (!open) {
      toasts.info("Opening dropped files is not available yet.");
      return;
    }
    Promise.resolve()
      .then(() => open(files))
      .catch((error) => toasts.error("Could not open the dropped files", error));
  };
  window.addEventListener("dragover", onOver);
  window.addEventListener("drop", onDrop);
  return () => {
    window.removeEventListener("dragover", onOver);
    window.removeEventListener("drop", onDrop);
  };
}

export { notAvailable };
