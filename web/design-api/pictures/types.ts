// What the screenshot and file-export helpers ask of the host that draws designs.

import type { DesignDocument } from "../../document/model";
import type { RenderHealth } from "./health";

/** One thing to draw: a whole screen (no node), or a layer cut from its screen's picture. */
export interface ShotTarget {
  key: string;
  /** The canvas item (screen) that shows it. */
  item: string;
  node: string | null;
}

/** A box in CSS pixels from the top left of the target's screen. */
export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface Picture {
  /** Base64 PNG. */
  data: string;
  width: number;
  height: number;
}

export interface FileTarget extends ShotTarget {
  /** The layer's label, for the file name of a layer. */
  label: string;
}

export interface FileExport {
  doc: DesignDocument;
  targets: FileTarget[];
  format: "png" | "jpg" | "pdf" | "svg";
  /** Ignored for SVG, which has no scale. */
  scale: 1 | 2 | 3;
  page?: { width: number; height: number; name?: string };
  /** The absolute folder, already checked. */
  folder: string;
}

export interface ExportedFile {
  path: string;
  mimeType: string;
  size: number;
}

export interface PictureHost {
  /** Why this host cannot draw, or null when it can. */
  noRender(): string | null;
  health: RenderHealth;
  /** The boxes of the targets on their screens; a target that is not drawn has none. */
  measure(doc: DesignDocument, targets: readonly ShotTarget[]): Promise<Map<string, Box>>;
  /** One render of the targets at one scale; a target without a picture has none. */
  render(doc: DesignDocument, targets: readonly ShotTarget[], scale: number): Promise<Map<string, Picture>>;
  /** The folder files go into, checked, or a failure that says why not. */
  exportFolder(path: string | undefined): Promise<string>;
  exportFiles(request: FileExport): Promise<ExportedFile[]>;
}

/** What lays designs out for measuring without drawing them (a hidden canvas). */
export interface Measurer {
  measure(doc: DesignDocument, targets: readonly ShotTarget[]): Promise<Map<string, Box>>;
}
