#!/usr/bin/env node
// Fake coding agent for tests. Command line as the real agent's:
//   cli.js run <task> --dir D --progress-file P --provider X [--model M]
// FAKE_AGENT_SCENARIO names a JSON file {"log": path?, "attempts": [[step, ...], ...]}.
// Each launch appends {argv, cwd, env, pid} as one line to the log and plays the steps of
// attempt N (N = launches logged before it; the last list repeats). Steps:
//   {"event": {...}}        one progress line          {"raw": "text"}   text as is
//   {"hex": "ff fe"}         raw bytes to the progress file
//   {"print": "line"}        stdout line               {"stdout": "t"}   stdout text as is
//   {"stdout_hex": "ff 0a"}  raw bytes to stdout
//   {"stderr": "line"}       stderr line
//   {"write": "rel", "content": "..", "mtime_offset": s}   file under --dir
//   {"delete": "rel"}        {"sleep": ms}              {"wait_for": path}
//   {"ignore_sigterm": true} {"hang": true}             {"exit": code}
'use strict';
const fs = require('fs');
const path = require('path');

const argv = process.argv.slice(2);
const opt = {};
for (let i = 2; i + 1 < argv.length; i += 2) opt[argv[i]] = argv[i + 1];

const scenarioPath = process.env.FAKE_AGENT_SCENARIO;
if (!scenarioPath) {
  fs.writeSync(2, 'fake agent: FAKE_AGENT_SCENARIO not set\n');
  process.exit(70);
}
const scenario = JSON.parse(fs.readFileSync(scenarioPath, 'utf8'));
const logPath = scenario.log || scenarioPath + '.log';
let n = 0;
try {
  n = fs.readFileSync(logPath, 'utf8').split('\n').filter(Boolean).length;
} catch (e) { /* first launch */ }
fs.appendFileSync(logPath, JSON.stringify({
  argv: process.argv.slice(1), cwd: process.cwd(), env: process.env, pid: process.pid,
}) + '\n');

const attempts = scenario.attempts || [[]];
const steps = attempts[Math.min(n, attempts.length - 1)] || [];
const pf = opt['--progress-file'];
const dir = opt['--dir'];

function sleep(ms) { return new Promise((r) => setTimeout(r, ms)); }

async function play() {
  for (const s of steps) {
    if ('event' in s) fs.appendFileSync(pf, JSON.stringify(s.event) + '\n');
    else if ('raw' in s) fs.appendFileSync(pf, s.raw);
    else if ('hex' in s) fs.appendFileSync(pf, Buffer.from(s.hex.replace(/\s+/g, ''), 'hex'));
    else if ('print' in s) fs.writeSync(1, s.print + '\n');
    else if ('stdout' in s) fs.writeSync(1, s.stdout);
    else if ('stdout_hex' in s) fs.writeSync(1, Buffer.from(s.stdout_hex.replace(/\s+/g, ''), 'hex'));
    else if ('stderr' in s) fs.writeSync(2, s.stderr + '\n');
    else if ('write' in s) {
      const p = path.join(dir, s.write);
      fs.mkdirSync(path.dirname(p), { recursive: true });
      fs.writeFileSync(p, s.content || '');
      if (s.mtime_offset) {
        const t = Date.now() / 1000 + s.mtime_offset;
        fs.utimesSync(p, t, t);
      }
    } else if ('delete' in s) fs.rmSync(path.join(dir, s.delete), { force: true });
    else if ('sleep' in s) await sleep(s.sleep);
    else if ('wait_for' in s) { while (!fs.existsSync(s.wait_for)) await sleep(10); }
    else if ('ignore_sigterm' in s) process.on('SIGTERM', () => {});
    else if ('hang' in s) { setInterval(() => {}, 1000); return; }
    else if ('exit' in s) process.exit(s.exit);
  }
}

play().catch((e) => { fs.writeSync(2, String(e) + '\n'); process.exit(71); });
