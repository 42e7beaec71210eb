'use strict';
// The working folder: the only place the agent writes. Paths from the model are relative to it;
// one that leaves it (absolute, "..", a drive, a link pointing out) is refused, never written.
const fs = require('fs');
const path = require('path');

const MAX_FILES = 80;
const MAX_FILE_BYTES = 2 * 1024 * 1024;
const CONTEXT_BYTES = 300 * 1024;
const TEXT_TYPES = new Set([
  '.html', '.htm', '.css', '.js', '.mjs', '.cjs', '.json', '.md', '.txt', '.svg', '.xml', '.ts',
  '.tsx', '.jsx', '.py', '.yml', '.yaml', '.toml', '.csv', '.webmanifest',
]);

function inside(root, p) {
  const rel = path.relative(root, p);
  return rel === '' || (!rel.startsWith('..') && !path.isAbsolute(rel));
}

class Workspace {
  constructor(dir) {
    fs.mkdirSync(dir, { recursive: true });
    this.root = fs.realpathSync(dir);
  }

  // {ok, rel, full} for a path inside the folder; {ok: false, why} otherwise.
  resolve(given) {
    if (typeof given !== 'string' || !given.trim()) return { ok: false, why: 'empty path' };
    if (given.includes('\0')) return { ok: false, why: 'path holds a NUL character' };
    const p = given.trim().replace(/\\/g, '/');
    if (p.startsWith('/') || /^[a-zA-Z]:/.test(p) || p.startsWith('~')) {
      return { ok: false, why: 'absolute path, outside the working folder' };
    }
    const parts = p.split('/').filter((s) => s !== '' && s !== '.');
    if (parts.includes('..')) return { ok: false, why: 'the path leaves the working folder' };
    if (!parts.length) return { ok: false, why: 'empty path' };
    // Folders on the way that exist already must not lead elsewhere (a link pointing out).
    let at = this.root;
    for (const part of parts.slice(0, -1)) {
      at = path.join(at, part);
      let st;
      try {
        st = fs.lstatSync(at);
      } catch (e) {
        break;  // the rest is made fresh, inside
      }
      if (st.isSymbolicLink()) {
        let real;
        try {
          real = fs.realpathSync(at);
        } catch (e) {
          return { ok: false, why: 'a folder on the path is a broken link' };
        }
        if (!inside(this.root, real)) return { ok: false, why: 'a folder on the path links outside the working folder' };
        st = fs.statSync(at);
      }
      if (!st.isDirectory()) return { ok: false, why: `"${path.relative(this.root, at)}" is a file, not a folder` };
    }
    return { ok: true, rel: parts.join('/'), full: path.join(this.root, ...parts) };
  }

  // Writes one whole file (temporary file, then rename). {ok, created, bytes} or {ok: false, why}.
  write(given, content) {
    const r = this.resolve(given);
    if (!r.ok) return r;
    if (typeof content !== 'string') return { ok: false, rel: r.rel, why: 'no file content given' };
    const bytes = Buffer.byteLength(content, 'utf8');
    if (bytes > MAX_FILE_BYTES) return { ok: false, rel: r.rel, why: `file too large (${bytes} bytes)` };
    const parent = path.dirname(r.full);
    let tmp = '';
    try {
      fs.mkdirSync(parent, { recursive: true });
      if (!inside(this.root, fs.realpathSync(parent))) return { ok: false, rel: r.rel, why: 'the path leaves the working folder' };
      let created = true;
      try {
        const st = fs.lstatSync(r.full);
        if (st.isDirectory()) return { ok: false, rel: r.rel, why: 'a folder of that name exists' };
        created = false;
      } catch (e) {
        /* new file */
      }
      tmp = path.join(parent, `.${path.basename(r.full)}.zc-${process.pid}.tmp`);
      fs.writeFileSync(tmp, content, { encoding: 'utf8', flag: 'w' });
      // A rename replaces a link itself, never what it points to.
      fs.renameSync(tmp, r.full);
      tmp = '';
      return { ok: true, rel: r.rel, created, bytes };
    } catch (e) {
      return { ok: false, rel: r.rel, why: e.code || e.message };
    } finally {
      if (tmp) {
        try {
          fs.unlinkSync(tmp);
        } catch (e) {
          /* gone already */
        }
      }
    }
  }

  // Files already in the folder (relative paths), hidden folders and node_modules left out.
  list(limit = 400) {
    const out = [];
    const walk = (dir, rel) => {
      let entries = [];
      try {
        entries = fs.readdirSync(dir, { withFileTypes: true });
      } catch (e) {
        return;
      }
      entries.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
      for (const e of entries) {
        if (out.length >= limit) return;
        if (e.name.startsWith('.') || e.name === 'node_modules') continue;
        const r = rel ? `${rel}/${e.name}` : e.name;
        if (e.isDirectory()) walk(path.join(dir, e.name), r);
        else if (e.isFile()) out.push(r);
      }
    };
    walk(this.root, '');
    return out;
  }

  // Text files with their content for the model, up to a total size; the rest by name only.
  context() {
    const files = [];
    let total = 0;
    for (const rel of this.list()) {
      const full = path.join(this.root, ...rel.split('/'));
      let size = 0;
      try {
        size = fs.statSync(full).size;
      } catch (e) {
        continue;
      }
      const text = TEXT_TYPES.has(path.extname(rel).toLowerCase()) && total + size <= CONTEXT_BYTES;
      if (text) {
        try {
          files.push({ path: rel, content: fs.readFileSync(full, 'utf8') });
          total += size;
          continue;
        } catch (e) {
          /* listed by name below */
        }
      }
      files.push({ path: rel, content: null, size });
    }
    return files;
  }
}

module.exports = { Workspace, MAX_FILES };
