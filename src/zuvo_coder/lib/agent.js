'use strict';
// One run: plan the work with the model, ask it for the files, write them inside the working
// folder and report every step as a progress event.
const { Model, ModelError } = require('./model');
const { Workspace, MAX_FILES } = require('./workspace');
const { endpoint, caFile } = require('./endpoint');
const { say } = require('./events');

const DEFAULT_MODEL = 'gemini-3.5-flash-lite';

const SYSTEM = [
  'You are ZUVO Coder, a careful senior web developer working as a coding agent inside ONE project folder.',
  'Every path you give is relative to that folder and uses forward slashes. Never give an absolute path and never use "..": anything outside the folder is refused.',
  'Write complete, working files with real content (no placeholders, no lorem ipsum).',
  'Answer with exactly one JSON object and nothing else: no markdown, no code fences.',
].join('\n');

function describeFolder(context) {
  if (!context.length) return 'The project folder is empty.';
  const lines = ['The project folder already holds these files:'];
  for (const f of context) {
    if (f.content === null) lines.push(`--- ${f.path} (${f.size} bytes, not shown) ---`);
    else lines.push(`--- FILE: ${f.path} ---`, f.content, `--- END OF ${f.path} ---`);
  }
  return lines.join('\n');
}

function planPrompt(task, context) {
  return [
    'STEP 1 of 2 — PLAN.',
    '',
    'TASK:',
    task,
    '',
    describeFolder(context),
    '',
    'Plan the work. Reply with JSON of exactly this shape:',
    '{"summary": "<one line: what you will build or change>", "steps": ["<short step>", "..."], "files": ["<relative path of each file to create or change>", "..."]}',
  ].join('\n');
}

function filesPrompt(task, context, plan) {
  return [
    'STEP 2 of 2 — FILES.',
    '',
    'TASK:',
    task,
    '',
    'YOUR PLAN:',
    JSON.stringify(plan),
    '',
    describeFolder(context),
    '',
    'Now write the files. Reply with JSON of exactly this shape:',
    '{"files": [{"path": "<relative path>", "content": "<the complete text of the file>"}], "summary": "<two short lines: what was done and which files>"}',
    'Give each file whole, not as a diff. Leave out files that need no change.',
  ].join('\n');
}

function texts(list) {
  return Array.isArray(list) ? list.filter((s) => typeof s === 'string' && s.trim()).map((s) => s.trim()) : [];
}

async function runAgent(opts, progress) {
  const provider = opts.provider || 'gemini';
  const modelName = opts.model || process.env.ZUVO_CODER_MODEL || DEFAULT_MODEL;
  progress.emit({ type: 'started', provider, model: modelName });
  say(`ZUVO Coder: ${provider} / ${modelName}`);

  const fail = (message) => {
    progress.emit({ type: 'error', message });
    say(`ZUVO Coder: ${message}`);
    return 1;
  };
  if (provider !== 'gemini') return fail(`Provider "${provider}" is not supported by ZUVO Coder (use gemini)`);
  const key = process.env.GEMINI_API_KEY || '';
  if (!key) return fail('GEMINI_API_KEY nahi mili — pehle model ki API key set karo');
  const base = endpoint('gemini_rest');
  if (!base) return fail('Model service address missing (endpoint gemini_rest)');

  let ws;
  try {
    ws = new Workspace(opts.dir);
  } catch (e) {
    return fail(`Working folder not usable: ${e.code || e.message}`);
  }
  const timeoutS = Number(process.env.ZUVO_CODER_TIMEOUT_S) || 180;
  let model;
  try {
    model = new Model({ base, model: modelName, key, caFile: caFile(), timeoutMs: timeoutS * 1000 });
  } catch (e) {
    return fail(e.message);
  }

  try {
    // 1. The plan.
    const before = ws.context();
    progress.emit({ type: 'tool', label: 'Planning the work' });
    const plan = await model.askJson(SYSTEM, planPrompt(opts.task, before));
    const planned = texts(plan.files);
    const steps = texts(plan.steps);
    const summary = typeof plan.summary === 'string' ? plan.summary.trim() : '';
    progress.emit({ type: 'tool_result', summary: `Plan ready: ${planned.length} file(s)${summary ? ' — ' + summary : ''}`, ok: true });
    const todos = [{ status: 'completed', content: 'Plan the work' }];
    for (const s of steps) todos.push({ status: 'pending', content: s });
    for (const f of planned) todos.push({ status: 'pending', content: `Write ${f}` });
    progress.emit({ type: 'todos', todos });
    say(`ZUVO Coder: plan — ${summary || planned.join(', ') || 'no summary'}`);

    // 2. The files.
    progress.emit({ type: 'tool', label: `Generating code for ${planned.length || 'the'} file(s)` });
    const answer = await model.askJson(SYSTEM, filesPrompt(opts.task, before, { summary, steps, files: planned }));
    const files = Array.isArray(answer.files) ? answer.files : null;
    if (!files) throw new ModelError('Model answer held no "files" list');
    progress.emit({ type: 'tool_result', summary: `Code received: ${files.length} file(s)`, ok: true });

    // 3. Writing, inside the folder only.
    const head = [{ status: 'completed', content: 'Plan the work' }, { status: 'completed', content: 'Generate the code' }];
    const items = files.slice(0, MAX_FILES).map((f) => ({
      status: 'pending',
      content: `Write ${f && typeof f.path === 'string' ? f.path : '?'}`,
    }));
    if (files.length > MAX_FILES) progress.emit({ type: 'notice', text: `Only the first ${MAX_FILES} files are written` });
    const done = [];
    const refused = [];
    files.slice(0, MAX_FILES).forEach((f, i) => {
      const given = f && typeof f.path === 'string' ? f.path : '';
      const r = ws.resolve(given);
      if (!r.ok) {
        progress.emit({ type: 'tool', label: `Refusing ${given || '(no path)'}` });
        progress.emit({ type: 'tool_result', summary: `Refused ${given || '(no path)'}: ${r.why}`, ok: false });
        progress.emit({ type: 'notice', text: `Path refused, nothing written: ${given || '(no path)'} (${r.why})` });
        say(`ZUVO Coder: refused ${given || '(no path)'} — ${r.why}`);
        refused.push(given);
        items[i].status = 'failed';
        progress.emit({ type: 'todos', todos: head.concat(items) });
        return;
      }
      progress.emit({ type: 'tool', label: `Writing ${r.rel}` });
      const w = ws.write(r.rel, f.content);
      if (w.ok) {
        progress.emit({ type: 'tool_result', summary: `${w.created ? 'Created' : 'Updated'} ${w.rel} (${w.bytes} bytes)`, ok: true });
        say(`ZUVO Coder: wrote ${w.rel} (${w.bytes} bytes)`);
        done.push(w.rel);
        items[i].status = 'completed';
      } else {
        progress.emit({ type: 'tool_result', summary: `Could not write ${r.rel}: ${w.why}`, ok: false });
        say(`ZUVO Coder: could not write ${r.rel} — ${w.why}`);
        items[i].status = 'failed';
      }
      progress.emit({ type: 'todos', todos: head.concat(items) });
    });

    if (!done.length) {
      if (!files.length && before.length) {
        progress.emit({ type: 'done', summary: 'Koi change zaroori nahi tha — files jaisi thi waisi hain.' });
        return 0;
      }
      if (refused.length) return fail(`No file written: every path was refused (${refused.join(', ')})`);
      return fail(files.length ? 'No file could be written' : 'Model ne koi file nahi di');
    }
    const closing = typeof answer.summary === 'string' && answer.summary.trim()
      ? answer.summary.trim()
      : `Website ready! Files: ${done.join(', ')}`;
    progress.emit({ type: 'done', summary: closing });
    say(`ZUVO Coder: done — ${done.length} file(s)`);
    return 0;
  } catch (e) {
    if (e instanceof ModelError) return fail(e.message);
    return fail(`ZUVO Coder failed: ${e && e.message ? e.message : String(e)}`);
  }
}

module.exports = { runAgent, DEFAULT_MODEL };
