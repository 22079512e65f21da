export { bundleOfFiles, filesOfBundle, FOLDER_BUNDLE_TYPE, folderBundleHTML, folderBundleOfHTML } from "./bundle";
export {
  checkFolder, folderExportName, isDesignFolder, listDesignFolders, readFolderDesign, readFolderFiles, workspaceFiles, writeFolderDesign,
} from "./fs";
export type { FolderCheck, FolderEntry, FolderFS } from "./fs";
export { joinFiles } from "./join";
export type { FolderDiagnostic, FolderFiles, JoinResult } from "./join";
export { componentFileNames, splitDocument } from "./split";
export type { DesignMeta } from "./split";
