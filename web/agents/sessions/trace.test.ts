import { describe, expect, it, vi } from "vitest";
import type { ShellEvent } from "../../shell/host/shell";
import { createTraceSink, TRACE_ARGS, type TraceSpawn } from "./trace";

function fakeSpawn() {
  const processes: { args: string[]; lines: string[]; emit: (e: ShellEvent) => void; kill: ReturnType<typeof vi.fn>; failWrites: boolean }[] = [];
  const spawn: TraceSpawn = async (args, onEvent) => {
    const p = { args, lines: [] as string[], emit: onEvent, kill: vi.fn(async () => undefined), failWrites: false };
    processes.push(p);
    return {
      write: async (data: string) => {
        if (p.failWrites) throw new Error("broken pipe");
        p.lines.push(data);
      },
      kill: p.kill,
    };
  };
  return { spawn, processes };
}

describe("trace sink", () => {
  it("starts one agent-trace on first use, writes a JSON line per event in order, and starts again after it closed", async () => {
    const { spawn, processes } = fakeSpawn();
    const sink = createTraceSink(spawn);
    expect(sink.write({ type: "start", turn: "t1" })).toBe(true);
    expect(sink.write({ type: "end", turn: "t1" })).toBe(true);
    await vi.waitFor(() => expect(processes[0]?.lines).toHaveLength(2));
    expect(processes).toHaveLength(1);
    expect(processes[0].args).toEqual([...TRACE_ARGS]);
    expect(processes[0].lines).toEqual(['{"type":"start","turn":"t1"}\n', '{"type":"end","turn":"t1"}\n']);
    processes[0].emit({ event: "terminated", code: 0, signal: null });
    sink.write({ type: "score", name: "turn-rating", value: 1 });
    await vi.waitFor(() => expect(processes[1]?.lines).toHaveLength(1));
  });

  it("drops a process that cannot take a line, and takes no lines outside the host", async () => {
    const { spawn, processes } = fakeSpawn();
    const sink = createTraceSink(spawn);
    sink.write({ type: "start" });
    await vi.waitFor(() => expect(processes[0]?.lines).toHaveLength(1));
    processes[0].failWrites = true;
    sink.write({ type: "update" });
    await vi.waitFor(() => expect(processes[0].kill).toHaveBeenCalled());
    sink.write({ type: "end" });
    await vi.waitFor(() => expect(processes[1]?.lines).toEqual(['{"type":"end"}\n']));
    expect(createTraceSink(null).write({ type: "start" })).toBe(false);
  });
});
