// The stand-in agent behind the real companion: claude-acp and codex-turn drive it, and it reaches
// the real stdio tool server (with no editor attached it answers that no app is connected).
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { after, test } from 'node:test';

const sidecars = process.env.PLOVIK_SIDECARS;
const bin = new URL('./bin/', import.meta.url).pathname;
const home = mkdtempSync(join(tmpdir(), 'plovik-stand-in-'));
after(() => rmSync(home, { recursive: true, force: true }));

let scenarios = 0;
function scenario(turns) {
  const path = join(home, `scenario-${++scenarios}.json`);
  writeFileSync(path, JSON.stringify({ turns }));
  return path;
}
const logOf = (path) => readFileSync(`${path}.log`, 'utf8').trim().split('\n').map((l) => JSON.parse(l));

// The companion with one subcommand; its output read a line at a time, each wait bounded.
function companion(args, scenarioPath) {
  const child = spawn(sidecars, args, {
    env: {
      ...process.env,
      HOME: home,
      PATH: `${bin}:${process.env.PATH}`,
      CLAUDE_CODE_EXECUTABLE: join(bin, 'claude'),
      PLOVIK_STAND_IN_SCENARIO: scenarioPath,
      // Nothing listens on port 1, so the tool server never reaches a running editor.
      PLOVIK_MCP_PORT: '1',
    },
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (d) => (stderr += d));
  const lines = createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  return {
    send: (value) => child.stdin.write(`${typeof value === 'string' ? value : JSON.stringify(value)}\n`),
    end: () => child.stdin.end(),
    async next() {
      let timer;
      const timeout = new Promise((_, reject) => (timer = setTimeout(() => reject(new Error(`no output in time; stderr: ${stderr}`)), 30000)));
      try {
        const { value, done } = await Promise.race([lines.next(), timeout]);
        return done ? undefined : JSON.parse(value);
      } finally {
        clearTimeout(timer);
      }
    },
    async until(test) {
      const seen = [];
      for (;;) {
        const message = await this.next();
        if (message === undefined) return seen;
        seen.push(message);
        if (test(message)) return seen;
      }
    },
    exited,
    stderr: () => stderr,
  };
}

const rpc = (id, method, params) => ({ jsonrpc: '2.0', id, method, params });
const answerTo = (id) => (m) => m.id === id && !('method' in m);
const updates = (seen) => seen.filter((m) => m.method === 'session/update').map((m) => m.params.update);

test('as Claude Code it calls execute on the tool server, asks permission, and crashes when told', async () => {
  const path = scenario([
    { steps: [{ say: 'Recolouring the heading.' }, { execute: { input: 'await setFill("h1", "red")' } }] },
    { steps: [{ ask: true }, { execute: { input: 'await remove("h1")' } }] },
    { steps: [{ say: 'half way' }, { crash: true }] },
  ]);
  const c = companion(['claude-acp'], path);
  c.send(rpc(1, 'initialize', { protocolVersion: 1, clientCapabilities: {} }));
  await c.until(answerTo(1));
  const server = { type: 'stdio', command: sidecars, args: ['mcp-stdio'], env: { PLOVIK_MCP_AGENT: 'chat-1' }, alwaysLoad: true };
  c.send(rpc(2, 'session/new', { cwd: home, mcpServers: [], _meta: { claudeCode: { options: { tools: [], mcpServers: { plovik: server }, allowedTools: ['mcp__plovik__search', 'mcp__plovik__execute'] } }, systemPrompt: 'preamble' } }));
  const { sessionId } = (await c.until(answerTo(2))).at(-1).result;

  c.send(rpc(3, 'session/prompt', { sessionId, prompt: [{ type: 'text', text: 'Make the heading red' }] }));
  const first = await c.until(answerTo(3));
  assert.equal(first.at(-1).result.stopReason, 'end_turn');
  const [said, call, done] = updates(first);
  assert.equal(said.content.text, 'Recolouring the heading.');
  assert.equal(call.sessionUpdate, 'tool_call');
  assert.deepEqual(call.rawInput, { input: 'await setFill("h1", "red")' });
  assert.equal(done.sessionUpdate, 'tool_call_update');
  assert.match(done.content[0].content.text, /"appConnected":false/);
  assert.equal(logOf(path)[0].prompt, 'Make the heading red');

  c.send(rpc(4, 'session/prompt', { sessionId, prompt: [{ type: 'text', text: 'Remove it' }] }));
  const [ask] = (await c.until((m) => m.method === 'session/request_permission')).slice(-1);
  c.send({ jsonrpc: '2.0', id: ask.id, result: { outcome: { outcome: 'selected', optionId: 'reject' } } });
  const second = await c.until(answerTo(4));
  const denied = updates(second).find((u) => u.sessionUpdate === 'tool_call_update');
  assert.equal(denied.status, 'failed');
  assert.equal(denied.content[0].content.text, 'The user denied this tool call.');

  c.send(rpc(5, 'session/prompt', { sessionId, prompt: [{ type: 'text', text: 'Go on' }] }));
  assert.equal(await c.exited, 1);
  assert.match(c.stderr(), /Claude Code stopped in the middle of a turn \(exit code 1\)/);
});

test('as Codex it answers one turn with its events, and exits 2 without completing when told', async () => {
  const path = scenario([
    { steps: [{ think: 'a heading' }, { execute: { input: 'await setFill("h1", "red")' } }, { say: 'Done.' }] },
    { steps: [{ say: 'stopping' }, { exit: 2 }] },
  ]);
  const args = ['codex-turn', 'exec', '--json', '--skip-git-repo-check', '--sandbox', 'read-only', '--cd', home,
    '-c', `mcp_servers.plovik.command=${JSON.stringify(sidecars)}`, '-c', 'mcp_servers.plovik.args=["mcp-stdio"]',
    '-c', 'mcp_servers.plovik.env={ "PLOVIK_MCP_AGENT" = "chat-2" }', '-'];
  const first = companion(args, path);
  first.send({ prompt: 'Make the heading red' });
  const events = await first.until(() => false);
  assert.equal(await first.exited, 0);
  assert.deepEqual(events.map((e) => e.type), ['thread.started', 'turn.started', 'item.completed', 'item.started', 'item.completed', 'item.completed', 'turn.completed']);
  const call = events[4].item;
  assert.equal(call.type, 'mcp_tool_call');
  assert.match(call.result.content[0].text, /"appConnected":false/);
  assert.equal(logOf(path)[0].prompt, 'Make the heading red');

  const second = companion([...args.slice(0, -1), 'resume', events[0].thread_id, '-'], path);
  second.send({ prompt: 'And again' });
  const rest = await second.until(() => false);
  assert.equal(await second.exited, 2);
  assert.deepEqual(rest.map((e) => e.type), ['thread.started', 'turn.started', 'item.completed']);
  assert.equal(rest[0].thread_id, events[0].thread_id);
});
