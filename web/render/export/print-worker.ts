// The print worker: writes design pages off the main thread, one answer per request id.

import type { DesignDocument } from "../../document/model";
import { writeDesign } from "../../document/page";

export interface PrintRequest {
  id: number;
  doc: DesignDocument;
}

export type PrintAnswer = { id: number; html: string } | { id: number; error: string };

const scope = self as unknown as { onmessage: ((e: MessageEvent<PrintRequest>) => void) | null; postMessage: (answer: PrintAnswer) => void };

scope.onmessage = (event) => {
  const { id, doc } = event.data;
  writeDesign(doc).then(
    ({ html }) => scope.postMessage({ id, html }),
    (error: unknown) => scope.postMessage({ id, error: error instanceof Error ? error.message : String(error) }),
  );
};
