// The paper sizes offered for frames, in CSS pixels at 96 per inch.

export interface PaperSize {
  name: "A4" | "A5" | "Letter";
  label: string;
  width: number;
  height: number;
}

export const PAPER_SIZES: readonly PaperSize[] = [
  { name: "A4", label: "A4", width: 794, height: 1123 },
  { name: "A5", label: "A5", width: 559, height: 794 },
  { name: "Letter", label: "US Letter", width: 816, height: 1056 },
];
