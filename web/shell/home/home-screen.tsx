import { FolderOpen, Plus } from "lucide-react";
import { appVersion } from "../env";
import { Button } from "../kit/button";
import { Icon } from "../kit/icon";
import { toasts } from "../kit/toasts";
import { notAvailable, service } from "../services";
import { RecoveredDesigns } from "./recovered-designs";

export const HOME_TEXTS = {
  title: (version: string) => `Plovik ${version}`,
  create: "Create",
  newDesign: "New design",
  openLocalFile: "Open local file",
  openFailed: "Could not open the design",
} as const;

function newDesign(): void {
  const create = service("newDesignTab");
  if (!create) return notAvailable("Making designs");
  create();
}

function openLocalFile(): void {
  const open = service("pickAndOpenDesign");
  if (!open) return notAvailable("Opening files");
  open().catch((error) => toasts.error(HOME_TEXTS.openFailed, error));
}

/** The Home tab: where a window starts, with the ways to make or open a design and what a crash left unsaved. */
export function HomeScreen() {
  return (
    <div className="flex min-h-0 flex-1">
      <aside className="flex w-56 shrink-0 flex-col gap-1 border-r border-neutral-800 p-3">
        <Button variant="ghost" size="sm" className="justify-start" onClick={openLocalFile}>
          <Icon icon={FolderOpen} />
          {HOME_TEXTS.openLocalFile}
        </Button>
      </aside>
      <div className="flex min-w-0 flex-1 flex-col gap-6 overflow-y-auto p-6">
        <header className="flex items-center justify-between gap-4">
          <h1 className="text-lg font-semibold text-neutral-100">{HOME_TEXTS.title(appVersion)}</h1>
          <div role="group" aria-label={HOME_TEXTS.create} className="flex gap-2">
            <Button size="sm" onClick={newDesign}>
              <Icon icon={Plus} />
              {HOME_TEXTS.newDesign}
            </Button>
          </div>
        </header>
        <RecoveredDesigns />
      </div>
    </div>
  );
}
