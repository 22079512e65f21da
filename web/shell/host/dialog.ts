import { invoke } from "./core";

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  directory?: boolean;
  multiple?: boolean;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export type MessageButtons = "Ok" | "OkCancel" | "YesNo" | "YesNoCancel" | { ok?: string; cancel?: string; no?: string };

export interface MessageOptions {
  title?: string;
  kind?: "info" | "warning" | "error";
  buttons?: MessageButtons;
  okButtonLabel?: string;
  cancelButtonLabel?: string;
}

/** The chosen path (a list with `multiple`), or null when the person cancels. */
export function open(options: OpenDialogOptions & { multiple: true }): Promise<string[] | null>;
export function open(options?: OpenDialogOptions): Promise<string | null>;
export function open(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return invoke("plugin:dialog|open", { options });
}

export function save(options: SaveDialogOptions = {}): Promise<string | null> {
  return invoke("plugin:dialog|save", { options });
}

/** Answers the label of the button that was pressed, or null when the box was dismissed. */
export function message(text: string, options: MessageOptions = {}): Promise<string | null> {
  return invoke("plugin:dialog|message", { message: text, ...options });
}

/** One folder, picked with a title; null when cancelled. */
export function pickFolder(title: string): Promise<string | null> {
  return open({ title, directory: true, multiple: false });
}
