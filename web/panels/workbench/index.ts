export { WorkbenchDialog } from "./workbench-dialog";
export { closeWorkbench, openWorkbench, workbench } from "./state";
