import { describe, expect, it } from "vitest";
import { createTransport } from "@sentry/browser";
import { initErrorReporting, reportError, setReportingUser, type TracedRouter } from "./report";

const router: TracedRouter = { state: { matches: [] }, subscribe: () => () => {} };

describe("crash reporting", () => {
  it("starts only with an address, and sends scrubbed events with the record's fingerprint", async () => {
    expect(initErrorReporting(router, "")).toBe(false);
    expect(initErrorReporting(router, "not an address")).toBe(false);
    const sent: string[] = [];
    const transport = (options: Parameters<typeof createTransport>[0]) =>
      createTransport(options, async (request) => {
        sent.push(typeof request.body === "string" ? request.body : new TextDecoder().decode(request.body));
        return { statusCode: 200 };
      });
    expect(initErrorReporting(router, "https://public@o1.ingest.example.com/2", transport as never)).toBe(true);
    expect(initErrorReporting(router, "https://public@o1.ingest.example.com/2")).toBe(false);
    setReportingUser("user-7");
    const error = new Error("Upload failed for ada@example.com with Bearer abcdefgh12345678");
    const record = reportError(error, { mechanism: "host_bridge", tags: { command: "save" }, context: { token: "?token=secret1" } })!;
    reportError("plain text failure");
    await new Promise((r) => setTimeout(r, 50));
    const events = sent.map((body) => JSON.parse(body.split("\n")[2]));
    expect(events).toHaveLength(2);
    const [first, second] = events;
    expect(first.exception.values[0].value).toBe("Upload failed for [email] with Bearer [redacted]");
    expect(first.exception.values[0].mechanism).toMatchObject({ type: "host_bridge", handled: false });
    expect(first.tags).toMatchObject({ mechanism: "host_bridge", command: "save", runtime: "web" });
    expect(first.fingerprint).toEqual([record.fingerprint]);
    expect(first.contexts.plovik).toEqual({ command: "save", token: "?token=[redacted]" });
    expect(first.user).toEqual({ id: "user-7" });
    expect(first.release).toBe("plovik@0.0.1-122");
    expect(second.message).toBe("Error: plain text failure");
    expect(second.tags.mechanism).toBe("handled");
  });
});
