'use strict';
// The agent's tools, offered to the model as function declarations and carried out inside the
// working folder only. Each call is reported as a "tool" event (its label), then a "tool_result"
// event (a one-line summary); the plan also as a "todos" event.
const fs = require('fs');
const path = require('path');
const { MAX_FILES, TEXT_TYPES } = require('./workspace');
const { say } = require('./events');

const READ_CHARS = 60000;
const LIST_LIMIT = 400;
const GREP_MATCHES = 200;
const GREP_LINE_CHARS = 200;
const STATUSES = ['pending', 'in_progress', 'completed', 'failed'];

const str = (description) => ({ type: 'string', description });
const int = (description) => ({ type: 'integer', description });
const bool = (description) => ({ type: 'boolean', description });

const DECLARATIONS = [
  {
    name: 'update_todos',
    description: 'Set the plan as a short to-do list; it replaces the previous list. Mark items in_progress and completed as the work goes on.',
    parameters: {
      type: 'object',
      properties: {
        todos: {
          type: 'array',
          description: 'The whole list, in order.',
          items: {
            type: 'object',
            properties: {
              content: str('What to do, in a few words.'),
              status: { type: 'string', enum: STATUSES, description: 'pending, in_progress, completed or failed.' },
            },
            required: ['content', 'status'],
          },
        },
      },
      required: ['todos'],
    },
  },
  {
    name: 'write_file',
    description: 'Create a file, or replace the whole content of one. For a change to an existing file use str_replace instead.',
    parameters: {
      type: 'object',
      properties: {
        path: str('Path relative to the project folder, with forward slashes (for example "index.html" or "css/site.css").'),
        content: str('The complete text of the file.'),
      },
      required: ['path', 'content'],
    },
  },
  {
    name: 'read_file',
    description: 'Read a text file of the project folder, whole or a range of its lines.',
    parameters: {
      type: 'object',
      properties: {
        path: str('Path relative to the project folder.'),
        start_line: int('First line to read, counting from 1 (optional).'),
        end_line: int('Last line to read (optional).'),
      },
      required: ['path'],
    },
  },
  {
    name: 'str_replace',
    description: 'Replace one exact piece of text in a file. old_str must occur exactly once in the file, with its spaces and line breaks as they stand: give enough surrounding lines to make it unique. Everything else in the file stays as it is.',
    parameters: {
      type: 'object',
      properties: {
        path: str('Path relative to the project folder.'),
        old_str: str('The exact text to replace.'),
        new_str: str('The text to put in its place (empty to delete it).'),
      },
      required: ['path', 'old_str', 'new_str'],
    },
  },
  {
    name: 'list_files',
    description: 'List the files of the project folder (or of one of its folders), with their sizes.',
    parameters: {
      type: 'object',
      properties: { path: str('A folder relative to the project folder (optional; the whole project by default).') },
    },
  },
  {
    name: 'grep',
    description: 'Search the text files of the project for a text; answers each matching line as file:line: text.',
    parameters: {
      type: 'object',
      properties: {
        pattern: str('The text to look for (a regular expression when regex is true).'),
        path: str('A file or folder to search in (optional; the whole project by default).'),
        regex: bool('Read pattern as a JavaScript regular expression (optional).'),
        ignore_case: bool('Ignore letter case (optional).'),
      },
      required: ['pattern'],
    },
  },
];

const NAMES = DECLARATIONS.map((d) => d.name);

function cut(text, n) {
  const chars = Array.from(String(text));
  return chars.length > n ? chars.slice(0, n).join('') + '…' : chars.join('');
}

function isText(bytes) {
  return !bytes.includes(0);
}

// Files the studio keeps for itself in the folder: never written or changed by the agent.
function reserved(rel) {
  return rel.split('/').some((part) => part.startsWith('.zuvo'));
}

class Tools {
  constructor(ws, progress) {
    this.ws = ws;
    this.progress = progress;
    this.changed = new Set();  // files created or changed in this run, in order
    this.written = new Set();  // files written whole in this run (the limit counts these)
  }

  // Carries out one call of the model: reports it and answers the object the model is given.
  call(name, args) {
    const a = args && typeof args === 'object' && !Array.isArray(args) ? args : {};
    const handler = NAMES.includes(name) ? this[name] : null;
    if (!handler) {
      return this.report(`Unknown tool ${cut(name, 40)}`, {
        ok: false,
        summary: `Unknown tool ${cut(name, 40)}`,
        error: `There is no tool "${name}". The tools are: ${NAMES.join(', ')}.`,
      });
    }
    let out;
    try {
      out = handler.call(this, a);
    } catch (e) {
      out = { label: `${name}`, ok: false, summary: `${name} failed: ${e.message}`, error: e.message };
    }
    return this.report(out.label, out);
  }

  report(label, out) {
    this.progress.emit({ type: 'tool', label });
    say(label);
    if (out.todos) this.progress.emit({ type: 'todos', todos: out.todos });
    this.progress.emit({ type: 'tool_result', summary: out.summary, ok: out.ok });
    say(`  └ ${out.summary}`);
    const response = out.ok ? Object.assign({ ok: true }, out.response || {}) : { ok: false, error: out.error || out.summary };
    return { ok: out.ok, response };
  }

  fail(label, summary, error) {
    return { label, ok: false, summary, error: error || summary };
  }

  path(a, key = 'path') {
    return typeof a[key] === 'string' ? a[key] : '';
  }

  update_todos(a) {
    const label = 'Planning: to-do list';
    if (!Array.isArray(a.todos)) return this.fail(label, 'To-do list not given', 'todos must be a list of {content, status}');
    const todos = a.todos
      .filter((t) => t && typeof t === 'object' && typeof t.content === 'string' && t.content.trim())
      .slice(0, 50)
      .map((t) => ({ status: STATUSES.includes(t.status) ? t.status : 'pending', content: cut(t.content.trim(), 200) }));
    const done = todos.filter((t) => t.status === 'completed').length;
    return { label, ok: true, todos, summary: `Plan: ${todos.length} to-dos, ${done} done`, response: { todos: todos.length } };
  }

  write_file(a) {
    const given = this.path(a);
    const r = this.ws.resolve(given);
    if (!r.ok) return this.fail(`Refusing ${given || '(no path)'}`, `Refused ${given || '(no path)'}: ${r.why}`);
    const label = `Writing ${r.rel}`;
    if (reserved(r.rel)) return this.fail(label, `Refused ${r.rel}: the studio's own file`);
    if (typeof a.content !== 'string') return this.fail(label, `Could not write ${r.rel}: no content given`, 'content must be the text of the file');
    if (!this.written.has(r.rel) && this.written.size >= MAX_FILES) {
      return this.fail(label, `Could not write ${r.rel}: at most ${MAX_FILES} files per run`);
    }
    const w = this.ws.write(r.rel, a.content);
    if (!w.ok) return this.fail(label, `Could not write ${r.rel}: ${w.why}`);
    this.written.add(w.rel);
    this.changed.add(w.rel);
    return {
      label,
      ok: true,
      summary: `${w.created ? 'Created' : 'Updated'} ${w.rel} (${w.bytes} bytes)`,
      response: { path: w.rel, bytes: w.bytes, created: w.created },
    };
  }

  read_file(a) {
    const given = this.path(a);
    const r = this.ws.read(given);
    const label = `Reading ${r.rel || given || '(no path)'}`;
    if (!r.ok) return this.fail(label, `Could not read ${r.rel || given || '(no path)'}: ${r.why}`);
    if (!isText(r.bytes)) return this.fail(label, `Not read ${r.rel}: not a text file (${r.bytes.length} bytes)`);
    const lines = r.bytes.toString('utf8').split('\n');
    const total = lines[lines.length - 1] === '' ? lines.length - 1 : lines.length;
    const from = Number.isInteger(a.start_line) && a.start_line > 1 ? a.start_line : 1;
    const to = Number.isInteger(a.end_line) && a.end_line >= from ? Math.min(a.end_line, total) : total;
    let text = lines.slice(from - 1, to).join('\n');
    if (to === total && from === 1) text = r.bytes.toString('utf8');
    const chars = Array.from(text);
    const truncated = chars.length > READ_CHARS;
    if (truncated) text = chars.slice(0, READ_CHARS).join('');
    const response = { path: r.rel, content: text, total_lines: total, start_line: from, end_line: to };
    if (truncated) response.note = `Only the first ${READ_CHARS} characters; read further with start_line and end_line.`;
    return { label, ok: true, summary: `Read ${r.rel} (${total} lines)`, response };
  }

  str_replace(a) {
    const given = this.path(a);
    const r = this.ws.read(given);
    const label = `Editing ${r.rel || given || '(no path)'} (replacing text)`;
    if (!r.ok) return this.fail(label, `Could not edit ${r.rel || given || '(no path)'}: ${r.why}`);
    if (reserved(r.rel)) return this.fail(label, `Refused ${r.rel}: the studio's own file`);
    if (typeof a.old_str !== 'string' || !a.old_str) return this.fail(label, `Nothing to find in ${r.rel}`, 'old_str must be the exact text to replace');
    if (typeof a.new_str !== 'string') return this.fail(label, `No new text for ${r.rel}`, 'new_str must be text (empty to delete)');
    // On the bytes, so that the rest of the file stays exactly as it was.
    let oldB = Buffer.from(a.old_str, 'utf8');
    let newB = Buffer.from(a.new_str, 'utf8');
    let at = occurrences(r.bytes, oldB);
    if (!at.length && r.bytes.includes('\r\n') && !a.old_str.includes('\r')) {
      // The file ends its lines with CR LF; the model wrote LF.
      oldB = Buffer.from(a.old_str.replace(/\n/g, '\r\n'), 'utf8');
      newB = Buffer.from(a.new_str.replace(/\r?\n/g, '\r\n'), 'utf8');
      at = occurrences(r.bytes, oldB);
    }
    if (!at.length) {
      return this.fail(label, `No match in ${r.rel}: old_str not found`,
        `old_str was not found in ${r.rel}. Read the file and copy the text exactly, spaces and line breaks included.`);
    }
    if (at.length > 1) {
      return this.fail(label, `No single match in ${r.rel}: old_str found ${at.length} times`,
        `old_str occurs ${at.length} times in ${r.rel}. Include more surrounding text so that it matches once.`);
    }
    if (oldB.equals(newB)) return { label, ok: true, summary: `No change in ${r.rel}: the new text is the old one`, response: { path: r.rel, changed: false } };
    const out = Buffer.concat([r.bytes.subarray(0, at[0]), newB, r.bytes.subarray(at[0] + oldB.length)]);
    const w = this.ws.write(r.rel, out);
    if (!w.ok) return this.fail(label, `Could not edit ${r.rel}: ${w.why}`);
    this.changed.add(w.rel);
    const line = r.bytes.subarray(0, at[0]).toString('utf8').split('\n').length;
    return { label, ok: true, summary: `Replaced text in ${w.rel} (line ${line})`, response: { path: w.rel, line, changed: true } };
  }

  list_files(a) {
    const label = 'Reading the file list';
    const f = this.ws.resolveFolder(a.path);
    if (!f.ok) return this.fail(label, `Could not list ${this.path(a) || '(folder)'}: ${f.why}`);
    const files = this.ws.list(LIST_LIMIT, f.rel).map((rel) => {
      const r = this.ws.resolve(rel);
      let bytes = 0;
      try {
        bytes = fs.statSync(r.full).size;
      } catch (e) {
        /* gone meanwhile */
      }
      return { path: rel, bytes };
    });
    return { label, ok: true, summary: `Listed ${files.length} files`, response: { files } };
  }

  grep(a) {
    const pattern = typeof a.pattern === 'string' ? a.pattern : '';
    const label = `Searching (grep) for '${cut(pattern, 40)}'`;
    if (!pattern) return this.fail(label, 'grep: no pattern given');
    let test;
    if (a.regex === true) {
      let re;
      try {
        re = new RegExp(pattern, a.ignore_case === true ? 'i' : '');
      } catch (e) {
        return this.fail(label, `grep: not a regular expression: ${cut(e.message, 80)}`);
      }
      test = (line) => re.test(line);
    } else if (a.ignore_case === true) {
      const p = pattern.toLowerCase();
      test = (line) => line.toLowerCase().includes(p);
    } else {
      test = (line) => line.includes(pattern);
    }
    // A file or a folder to search in.
    let files;
    const given = this.path(a);
    if (given && !/^[./\\]*$/.test(given.trim())) {
      const r = this.ws.resolve(given);
      if (!r.ok) return this.fail(label, `grep: ${given}: ${r.why}`);
      const f = this.ws.resolveFolder(given);
      files = f.ok ? this.ws.list(LIST_LIMIT, f.rel) : [r.rel];
    } else {
      files = this.ws.list(LIST_LIMIT);
    }
    const matches = [];
    let count = 0;
    for (const rel of files) {
      if (!TEXT_TYPES.has(path.extname(rel).toLowerCase())) continue;
      const r = this.ws.read(rel);
      if (!r.ok || !isText(r.bytes)) continue;
      r.bytes.toString('utf8').split('\n').forEach((line, i) => {
        if (!test(line)) return;
        ++count;
        if (matches.length < GREP_MATCHES) matches.push(`${rel}:${i + 1}: ${cut(line.trim(), GREP_LINE_CHARS)}`);
      });
    }
    const response = { matches, count };
    if (count > matches.length) response.note = `Only the first ${GREP_MATCHES} of ${count} matches.`;
    return { label, ok: true, summary: `grep '${cut(pattern, 40)}': ${count} match(es)`, response };
  }
}

function occurrences(hay, needle) {
  const out = [];
  for (let i = hay.indexOf(needle); i >= 0 && out.length < 100; i = hay.indexOf(needle, i + needle.length)) out.push(i);
  return out;
}

module.exports = { Tools, DECLARATIONS, NAMES };
