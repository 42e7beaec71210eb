'use strict';
// The working folder: the only place the agent writes. Paths from the model are relative to it;
// one that leaves it (absolute, "..", a drive, a link pointing out) is refused, never written.
const fs = require('fs');
const path = require('path');

const MAX_FILES = 80;
const MAX_FILE_BYTES = 2 * 1024 * 1024;
const TEXT_TYPES = new Set([
  '.html', '.htm', '.css', '.js', '.mjs', '.cjs', '.json', '.md', '.txt', '.svg', '.xml', '.ts',
  '.tsx', '.jsx', '.py', '.yml', '.yaml', '.toml', '.csv', '.webmanifest',
]);

function inside(root, p) {
  const rel = path.relative(root, p);
  return rel === '' || (!rel.startsWith('..') && !path.isAbsolute(rel));
}

// The file's status (of a link itself with `link`), or null when there is none.
function statOf(p, link = false) {
  try {
    return link ? fs.lstatSync(p) : fs.statSync(p);
  } catch (e) {
    return null;
  }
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
        const why = this.refusedLink(at);
        if (why) return { ok: false, why: `a folder on the path ${why}` };
        st = fs.statSync(at);
      }
      if (!st.isDirectory()) return { ok: false, why: `"${path.relative(this.root, at)}" is a file, not a folder` };
    }
    const full = path.join(this.root, ...parts);
    // The file itself may be a link: it must not lead out either.
    const st = statOf(full, true);
    if (st && st.isSymbolicLink()) {
      const why = this.refusedLink(full);
      if (why) return { ok: false, why: `the path ${why}` };
    }
    return { ok: true, rel: parts.join('/'), full };
  }

  // Why the link `p` is not followed ("is a broken link", "links outside the working folder"),
  // or '' when it leads to a place inside.
  refusedLink(p) {
    let real;
    try {
      real = fs.realpathSync(p);
    } catch (e) {
      return 'is a broken link';
    }
    return inside(this.root, real) ? '' : 'links outside the working folder';
  }

  // A folder inside (the working folder itself for "", "." or "/"): {ok, rel, full} or {ok: false, why}.
  resolveFolder(given) {
    if (given === undefined || given === null || (typeof given === 'string' && /^[./\\]*$/.test(given.trim()) && !given.includes('..'))) {
      return { ok: true, rel: '', full: this.root };
    }
    const r = this.resolve(given);
    if (!r.ok) return r;
    const st = statOf(r.full);
    if (!st) return { ok: false, rel: r.rel, why: 'no such folder' };
    if (!st.isDirectory()) return { ok: false, rel: r.rel, why: 'not a folder' };
    return r;
  }

  // The bytes of a file inside. {ok, rel, bytes} or {ok: false, why}.
  read(given) {
    const r = this.resolve(given);
    if (!r.ok) return r;
    const st = statOf(r.full);
    if (!st) return { ok: false, rel: r.rel, why: 'no such file' };
    if (!st.isFile()) return { ok: false, rel: r.rel, why: 'not a file' };
    if (st.size > MAX_FILE_BYTES) return { ok: false, rel: r.rel, why: `file too large (${st.size} bytes)` };
    try {
      return { ok: true, rel: r.rel, bytes: fs.readFileSync(r.full) };
    } catch (e) {
      return { ok: false, rel: r.rel, why: e.code || e.message };
    }
  }

  // Writes one whole file (temporary file, then rename): text as UTF-8, or the bytes of a Buffer.
  // {ok, created, bytes} or {ok: false, why}.
  write(given, content) {
    const r = this.resolve(given);
    if (!r.ok) return r;
    if (typeof content !== 'string' && !Buffer.isBuffer(content)) return { ok: false, rel: r.rel, why: 'no file content given' };
    const bytes = Buffer.isBuffer(content) ? content.length : Buffer.byteLength(content, 'utf8');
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
      fs.writeFileSync(tmp, content, Buffer.isBuffer(content) ? { flag: 'w' } : { encoding: 'utf8', flag: 'w' });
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

  // Files already in the folder (relative paths), hidden ones, links and node_modules left out;
  // below the folder `under` (relative, "" for all) when given.
  list(limit = 400, under = '') {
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
    walk(under ? path.join(this.root, ...under.split('/')) : this.root, under);
    return out;
  }
}

module.exports = { Workspace, MAX_FILES, MAX_FILE_BYTES, TEXT_TYPES };
