export { LayersPanel, LAYER_MIME } from "./layers-panel";
export { BulkRenameDialog } from "./bulk-rename-dialog";
