// The print worker as a test page drives it: the same design printed in a real worker and here.
import { writeDesign } from "../../../document/page";
import { twoFramesDocument } from "../../e2e/two-frames";

(window as unknown as Record<string, unknown>).plovikPrint = {
  async both() {
    const doc = twoFramesDocument();
    const worker = new Worker("/print-worker.js");
    const answer = await new Promise<unknown>((resolve, reject) => {
      worker.onmessage = (e) => resolve(e.data);
      worker.onerror = (e) => reject(new Error(e.message));
      worker.postMessage({ id: 7, doc });
    });
    worker.terminate();
    return { answer, here: (await writeDesign(doc)).html };
  },
};
