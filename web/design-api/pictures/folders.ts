// Where an agent's files may go: a folder given by an agent resolves in the Downloads folder or
// lies inside the home folder, has no hidden part and no link on the way.

export interface FolderBases {
  home: string;
  downloads: string;
}

export class FolderRefused extends Error {
  constructor(message: string) {
    super(message);
    this.name = "FolderRefused";
  }
}

const WAY = 'Pass a folder inside Downloads or your home folder, such as Export(screen, "png", "Exports") for Downloads/Exports.';

const trimEnd = (path: string) => (path.length > 1 ? path.replace(/\/+$/, "") : path);
const inside = (path: string, base: string) => path === base || path.startsWith(`${trimEnd(base)}/`);

/** The absolute folder a path names, with the base it lies in; refused with the reason when it may not be used. */
export function resolveFolder(path: string | undefined, bases: FolderBases): { folder: string; base: string } {
  const home = trimEnd(bases.home);
  const downloads = trimEnd(bases.downloads);
  if (path === undefined) return { folder: downloads, base: downloads };
  const refuse = (why: string) => new FolderRefused(`Export: the folder "${path}" cannot be used: ${why}. ${WAY}`);
  if (path.includes("\0")) throw refuse("it holds a NUL character");
  const given = path.trim();
  const absolute = given === "~" ? home : given.startsWith("~/") ? `${home}/${given.slice(2)}` : given.startsWith("/") ? given : `${downloads}/${given}`;
  const parts = absolute.split("/").filter((p) => p !== "" && p !== ".");
  if (parts.includes("..")) throw refuse("it goes up with “..”");
  const folder = `/${parts.join("/")}`;
  const base = inside(folder, downloads) ? downloads : inside(folder, home) ? home : null;
  if (base === null) throw refuse("it is outside your home folder and your Downloads folder");
  const below = folder.slice(base.length).split("/").filter(Boolean);
  const hidden = below.find((p) => p.startsWith("."));
  if (hidden) throw refuse(`“${hidden}” is a hidden folder`);
  return { folder, base };
}

/** Refuses a folder when a part of it below its base is a link (which could lead anywhere). */
export async function refuseLinks(folder: string, base: string, isLink: (path: string) => Promise<boolean | null>): Promise<void> {
  let at = trimEnd(base);
  for (const part of folder.slice(at.length).split("/").filter(Boolean)) {
    at = `${at}/${part}`;
    const link = await isLink(at);
    if (link === null) return; // Missing from here on: the export makes the folders.
    if (link) throw new FolderRefused(`Export: the folder "${folder}" cannot be used: “${at}” is a link. ${WAY}`);
  }
}
