// The text of an execute call: the snippet, an optional dry-run mark and named TSX blocks.

const BLOCK_LINE = /^\/\/@tsx ([A-Za-z_$][\w$]*)$/;
const DRY_RUN = "//@dry-run";

export interface SplitSource {
  code: string;
  blocks: Map<string, string>;
  dryRun: boolean;
}

export function splitSource(source: string): SplitSource {
  const lines = source.split("\n");
  const first = lines.findIndex((l) => BLOCK_LINE.test(l));
  const codeLines = first < 0 ? lines : lines.slice(0, first);
  const blocks = new Map<string, string>();
  if (first >= 0) {
    let name = BLOCK_LINE.exec(lines[first])![1];
    let body: string[] = [];
    for (const line of lines.slice(first + 1)) {
      const m = BLOCK_LINE.exec(line);
      if (m) {
        blocks.set(name, body.join("\n"));
        name = m[1];
        body = [];
      } else body.push(line);
    }
    blocks.set(name, body.join("\n"));
  }
  let code = codeLines.join("\n");
  let dryRun = false;
  const trimmed = code.trimEnd();
  if (trimmed === DRY_RUN || trimmed.endsWith(`\n${DRY_RUN}`)) {
    dryRun = true;
    code = trimmed.slice(0, Math.max(0, trimmed.length - DRY_RUN.length - 1));
  }
  return { code, blocks, dryRun };
}

export function joinExecuteSource(snippet: string, blocks: Record<string, string> = {}, options: { dryRun?: boolean } = {}): string {
  const parts = [snippet + (options.dryRun ? `\n${DRY_RUN}` : "")];
  for (const [name, block] of Object.entries(blocks)) {
    if (!/^[A-Za-z_$][\w$]*$/.test(name)) throw new Error(`tsx block "${name}": a block name is a JavaScript identifier, such as Hero`);
    if (block.split("\n").some((l) => BLOCK_LINE.test(l))) throw new Error(`tsx block ${name} has a line that starts a block: //@tsx`);
    parts.push(`//@tsx ${name}\n${block}`);
  }
  return parts.join("\n");
}
