import { invoke } from "./core";

/** `label` names the copy for the caller's logs; only the text reaches the clipboard. */
export function writeText(text: string, label?: string): Promise<void> {
  return invoke("plugin:clipboard-manager|write_text", { label: label ?? null, text });
}

/** Puts HTML on the clipboard, with `altText` for applications that paste plain text. */
export function writeHtml(html: string, altText?: string): Promise<void> {
  return invoke("plugin:clipboard-manager|write_html", { html, altText: altText ?? null });
}

export function readText(): Promise<string> {
  return invoke<string>("plugin:clipboard-manager|read_text");
}
