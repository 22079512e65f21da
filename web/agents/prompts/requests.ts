// The ready-made requests of the composer's "make a design from this".

export const REBUILD_RULE =
  "Build it as a new frame on the canvas, in empty space, that looks the same: flex and grid layout instead of absolute positions, real text, theme tokens for the colours and the type, and components for the parts that repeat.";

const withAlso = (lines: string[], also: string) => {
  const request = lines.join("\n");
  const extra = also.trim();
  return extra ? `${request}\n\nAlso: ${extra}` : request;
};

export function designFromWebPage(url: string, also = ""): string {
  return withAlso(
    [
      `Make a new design from the web page at ${url}.`,
      `First import the page as a reference with ImportWebPage({ url: ${JSON.stringify(url)}, width: 1440 }).`,
      `Then rebuild it cleanly. ${REBUILD_RULE}`,
      "Keep the reference screen beside it so I can compare them.",
    ],
    also,
  );
}

export function designFromScreenshot(also = ""): string {
  return withAlso(["Make a new design from the attached screenshot.", REBUILD_RULE], also);
}
