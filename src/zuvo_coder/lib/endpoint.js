'use strict';
// Hosts come from settings, as everywhere in the assistant: ZUVO_ENDPOINT_<NAME>, then
// "endpoints" in ~/.ovix/config.json, then the shipped endpoints.json.
const fs = require('fs');
const os = require('os');
const path = require('path');

function readJson(file) {
  try {
    const v = JSON.parse(fs.readFileSync(file, 'utf8'));
    return v && typeof v === 'object' && !Array.isArray(v) ? v : null;
  } catch (e) {
    return null;
  }
}

function settings() {
  return readJson(path.join(os.homedir(), '.ovix', 'config.json')) || {};
}

function defaultsFile() {
  const candidates = [];
  if (process.env.ZUVO_ASSETS_DIR) candidates.push(path.join(process.env.ZUVO_ASSETS_DIR, 'endpoints.json'));
  candidates.push(path.join(__dirname, 'endpoints.json'));
  candidates.push(path.join(__dirname, '..', 'dist', 'endpoints.json'));
  return candidates.find((f) => fs.existsSync(f));
}

function endpoint(name) {
  let value = process.env['ZUVO_ENDPOINT_' + name.toUpperCase()] || '';
  if (!value) {
    const s = settings();
    if (s.endpoints && typeof s.endpoints[name] === 'string') value = s.endpoints[name];
  }
  if (!value) {
    const file = defaultsFile();
    const d = file ? readJson(file) : null;
    if (d && typeof d[name] === 'string') value = d[name];
  }
  return value.replace(/\/+$/, '');
}

// An extra CA bundle for TLS peers (ZUVO_CA_FILE, else "ca_file" of the settings).
function caFile() {
  if (process.env.ZUVO_CA_FILE) return process.env.ZUVO_CA_FILE;
  const s = settings();
  return typeof s.ca_file === 'string' ? s.ca_file : '';
}

module.exports = { endpoint, caFile };
