// The history labels of the shape operations, apart from the operations themselves so that the commands can name
// them before paper.js is loaded.
export type CombineOperation = "union" | "subtract" | "intersect" | "exclude" | "flatten";

export const COMBINE_LABELS: Record<CombineOperation, string> = {
  union: "Union", subtract: "Subtract", intersect: "Intersect", exclude: "Exclude", flatten: "Flatten",
};
export const OUTLINE_STROKE_LABEL = "Outline stroke";
