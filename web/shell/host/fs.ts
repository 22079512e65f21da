import { Channel, invoke } from "./core";

/** The status of a file or folder; times are Dates, or null where the system keeps none. */
export interface FileInfo {
  isFile: boolean;
  isDirectory: boolean;
  isSymlink: boolean;
  size: number;
  mtime: Date | null;
  atime: Date | null;
  birthtime: Date | null;
  readonly: boolean;
  mode: number;
}

export interface DirEntry {
  name: string;
  isFile: boolean;
  isDirectory: boolean;
  isSymlink: boolean;
}

export interface WriteFileOptions {
  append?: boolean;
  /** Creates the file when missing (the default). */
  create?: boolean;
  /** Fails when the file exists already. */
  createNew?: boolean;
  mode?: number;
}

export interface OpenOptions extends WriteFileOptions {
  read?: boolean;
  write?: boolean;
  truncate?: boolean;
}

export enum SeekMode {
  Start = 0,
  Current = 1,
  End = 2,
}

export interface WatchEvent {
  type: string;
  paths: string[];
}

export interface WatchOptions {
  recursive?: boolean;
  /** Quiet time after the last change before one event reports the whole burst; 500 ms by default. */
  delayMs?: number;
}

type RawInfo = Omit<FileInfo, "mtime" | "atime" | "birthtime"> & { mtime: number | null; atime: number | null; birthtime: number | null };

function toDate(ms: number | null): Date | null {
  return typeof ms === "number" ? new Date(ms) : null;
}

function toInfo(raw: RawInfo): FileInfo {
  return {
    isFile: raw.isFile,
    isDirectory: raw.isDirectory,
    isSymlink: raw.isSymlink,
    size: raw.size,
    mtime: toDate(raw.mtime),
    atime: toDate(raw.atime),
    birthtime: toDate(raw.birthtime),
    readonly: raw.readonly,
    mode: raw.mode,
  };
}

/** Bytes travel as Base64: a JSON list of numbers would be several times larger. */
export function toBase64(bytes: Uint8Array): string {
  let text = "";
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) text += String.fromCharCode(...bytes.subarray(i, i + chunk));
  return btoa(text);
}

function encode(data: Uint8Array | string): string | { base64: string } {
  return typeof data === "string" ? data : { base64: toBase64(data) };
}

export async function readFile(path: string): Promise<Uint8Array> {
  return new Uint8Array(await invoke<ArrayBuffer>("plugin:fs|read_file", { path }));
}

export function readTextFile(path: string): Promise<string> {
  return invoke<string>("plugin:fs|read_text_file", { path });
}

/** Replaces the file as a whole (unless appending); a failed write leaves the old content in place. */
export function writeFile(path: string, data: Uint8Array | string, options: WriteFileOptions = {}): Promise<void> {
  return invoke("plugin:fs|write_file", { path, data: encode(data), options });
}

export function writeTextFile(path: string, text: string, options: WriteFileOptions = {}): Promise<void> {
  return writeFile(path, text, options);
}

export function exists(path: string): Promise<boolean> {
  return invoke<boolean>("plugin:fs|exists", { path });
}

export async function stat(path: string): Promise<FileInfo> {
  return toInfo(await invoke<RawInfo>("plugin:fs|stat", { path }));
}

export function readDir(path: string): Promise<DirEntry[]> {
  return invoke<DirEntry[]>("plugin:fs|read_dir", { path });
}

export function mkdir(path: string, options: { recursive?: boolean; mode?: number } = {}): Promise<void> {
  return invoke("plugin:fs|mkdir", { path, options });
}

export function remove(path: string, options: { recursive?: boolean } = {}): Promise<void> {
  return invoke("plugin:fs|remove", { path, options });
}

export interface RenameOptions {
  /** Refuses, changing nothing, when something already has the new name. */
  noReplace?: boolean;
}

/** How the host ends the error of a rename refused because the new name is taken. */
export const RENAME_TARGET_EXISTS = ": the target already exists.";

export function rename(oldPath: string, newPath: string, options: RenameOptions = {}): Promise<void> {
  return invoke("plugin:fs|rename", { oldPath, newPath, options });
}

/** Whether a rename failed because the new name is taken. */
export function isTargetTaken(error: unknown): boolean {
  const text = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  return text.endsWith(RENAME_TARGET_EXISTS);
}

export function copyFile(fromPath: string, toPath: string): Promise<void> {
  return invoke("plugin:fs|copy_file", { fromPath, toPath });
}

/** An open file, read and written from a moving position. */
export class FileHandle {
  constructor(readonly rid: number) {}

  /** Fills `buffer` from the current position; null at the end of the file. */
  async read(buffer: Uint8Array): Promise<number | null> {
    const got = new Uint8Array(await invoke<ArrayBuffer>("plugin:fs|read", { rid: this.rid, len: buffer.byteLength }));
    if (got.byteLength === 0 && buffer.byteLength > 0) return null;
    buffer.set(got);
    return got.byteLength;
  }

  write(data: Uint8Array | string): Promise<number> {
    return invoke<number>("plugin:fs|write", { rid: this.rid, data: encode(data) });
  }

  seek(offset: number, whence: SeekMode = SeekMode.Start): Promise<number> {
    return invoke<number>("plugin:fs|seek", { rid: this.rid, offset, whence });
  }

  async stat(): Promise<FileInfo> {
    return toInfo(await invoke<RawInfo>("plugin:fs|fstat", { rid: this.rid }));
  }

  close(): Promise<void> {
    return invoke("plugin:resources|close", { rid: this.rid });
  }
}

export async function open(path: string, options: OpenOptions = { read: true }): Promise<FileHandle> {
  return new FileHandle(await invoke<number>("plugin:fs|open", { path, options }));
}

/** Watches files or folders; answers the function that stops watching. */
export async function watch(paths: string | string[], onEvent: (event: WatchEvent) => void, options: WatchOptions = {}): Promise<() => Promise<void>> {
  const channel = new Channel<WatchEvent>(onEvent);
  const rid = await invoke<number>("plugin:fs|watch", { paths: Array.isArray(paths) ? paths : [paths], options, onEvent: channel });
  let stopped = false;
  return async () => {
    if (stopped) return;
    stopped = true;
    await invoke("plugin:fs|unwatch", { rid });
  };
}
