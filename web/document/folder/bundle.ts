// The folder bundle: a design folder's files wrapped in one JSON text.
import { readDesign, writeDesign } from "../page";
import { classSorter } from "../page/write";
import { filesMap, joinFiles, type FolderFiles } from "./join";
import { splitDocument } from "./split";

export const FOLDER_BUNDLE_TYPE = "application/vnd.plovik.folder+json";

export function bundleOfFiles(files: FolderFiles): string {
  return JSON.stringify({ format: "plovik-folder", version: 1, files: Object.fromEntries(filesMap(files)) });
}

/** The files of a bundle; throws when the text is not one. */
export function filesOfBundle(json: string): Map<string, string> {
  const fail = () => new Error("This is not a Plovik design folder.");
  let value: unknown;
  try {
    value = JSON.parse(json);
  } catch {
    throw fail();
  }
  const v = value as { format?: unknown; version?: unknown; files?: unknown };
  if (!v || typeof v !== "object" || v.format !== "plovik-folder" || v.version !== 1 || !v.files || typeof v.files !== "object" || Array.isArray(v.files)) {
    throw fail();
  }
  const files = new Map<string, string>();
  for (const [name, text] of Object.entries(v.files as Record<string, unknown>)) {
    if (typeof text !== "string") throw fail();
    files.set(name, text);
  }
  return files;
}

/** The bundle of a design page. */
export async function folderBundleOfHTML(html: string): Promise<string> {
  const { doc } = readDesign(html);
  return bundleOfFiles(splitDocument(doc, { sortClasses: await classSorter(doc) }));
}

/** The design page of a bundle; fails on the first error in its files. */
export async function folderBundleHTML(json: string): Promise<string> {
  const { doc, diagnostics } = joinFiles(filesOfBundle(json));
  const error = diagnostics.find((d) => d.severity === "error");
  if (error) throw new Error(`The design folder has an error: ${error.message} (line ${error.line})`);
  return (await writeDesign(doc)).html;
}
