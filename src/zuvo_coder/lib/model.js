'use strict';
// The model REST service: generateContent calls, with 429 and 503 waited out.
const fs = require('fs');
const http = require('http');
const https = require('https');
const tls = require('tls');

const MAX_ANSWER_BYTES = 32 * 1024 * 1024;
const MAX_WAIT_MS = 60000;
// The service takes requests of about 20 MB; a run whose conversation grows past this ends.
const MAX_REQUEST_BYTES = 16 * 1024 * 1024;

class ModelError extends Error {}

// Keys never reach a message, a console line or an event.
function scrub(text, key) {
  let out = String(text);
  if (key) out = out.split(key).join('***');
  return out.replace(/key=[^&\s"']+/gi, 'key=***');
}

function cut(text, n) {
  const chars = Array.from(String(text));
  return chars.length > n ? chars.slice(0, n).join('') + '…' : chars.join('');
}

function statusText(status, body) {
  let detail = '';
  try {
    const j = JSON.parse(body);
    if (j && j.error && typeof j.error.message === 'string') detail = j.error.message;
  } catch (e) {
    detail = body;
  }
  detail = cut(String(detail || '').replace(/\s+/g, ' ').trim(), 200);
  let what = `Model request failed: HTTP ${status}`;
  if (status === 401 || status === 403) what += ' (API key not accepted)';
  else if (status === 429) what += ' (quota or rate limit)';
  return detail ? `${what}: ${detail}` : what;
}

function post(url, headers, body, { ca, timeoutMs }) {
  return new Promise((resolve, reject) => {
    const lib = url.protocol === 'https:' ? https : http;
    const options = { method: 'POST', headers };
    if (url.protocol === 'https:' && ca) options.ca = ca;
    const req = lib.request(url, options, (res) => {
      const chunks = [];
      let size = 0;
      res.on('data', (c) => {
        size += c.length;
        if (size > MAX_ANSWER_BYTES) {
          req.destroy(new ModelError('Model answer is too large'));
          return;
        }
        chunks.push(c);
      });
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks).toString('utf8') }));
      res.on('error', reject);
    });
    req.setTimeout(timeoutMs, () => req.destroy(new ModelError(`Model did not answer within ${Math.round(timeoutMs / 1000)} s`)));
    req.on('error', reject);
    req.end(body);
  });
}

// How long the service asks to wait before the next try: Retry-After, else the RetryInfo of a
// 429 ("17s"), in milliseconds; 0 when it says nothing.
function askedWait(res) {
  const after = res.headers && res.headers['retry-after'];
  if (after && /^\d+(\.\d+)?$/.test(String(after).trim())) return Math.round(Number(after) * 1000);
  try {
    const j = JSON.parse(res.body);
    const details = j && j.error && Array.isArray(j.error.details) ? j.error.details : [];
    for (const d of details) {
      if (!d || typeof d['@type'] !== 'string' || !d['@type'].endsWith('RetryInfo')) continue;
      const m = /^(\d+(?:\.\d+)?)s$/.exec(String(d.retryDelay || '').trim());
      if (m) return Math.round(Number(m[1]) * 1000);
    }
  } catch (e) {
    /* no JSON body */
  }
  return 0;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

class Model {
  // base: "http(s)://host[:port]"; model: name; key: the model key. A 429 or 503 answer is tried
  // again up to `retries` times, after the wait the service asks for or a doubling back-off
  // from `retryMs`; `onRetry({status, attempt, retries, waitMs})` hears of each.
  constructor({ base, model, key, caFile, timeoutMs, retries, retryMs, onRetry }) {
    this.base = base;
    this.model = model;
    this.key = key;
    this.timeoutMs = timeoutMs || 180000;
    this.retries = Number.isInteger(retries) && retries >= 0 ? retries : 4;
    this.retryMs = retryMs > 0 ? retryMs : 2000;
    this.onRetry = onRetry || (() => {});
    this.ca = null;
    if (caFile) {
      try {
        this.ca = [...tls.rootCertificates, fs.readFileSync(caFile, 'utf8')];
      } catch (e) {
        throw new ModelError(`CA file could not be read: ${caFile}`);
      }
    }
  }

  // One generateContent call with `request` as its body; answers the parsed reply.
  async generate(request) {
    let url;
    try {
      url = new URL(`${this.base}/v1beta/models/${encodeURIComponent(this.model)}:generateContent`);
    } catch (e) {
      throw new ModelError(`Model service address is not usable: "${this.base}"`);
    }
    if (url.protocol !== 'http:' && url.protocol !== 'https:') throw new ModelError('Model service address must be http(s)');
    const body = JSON.stringify(request);
    if (Buffer.byteLength(body) > MAX_REQUEST_BYTES) {
      throw new ModelError(`The work grew too large for one run (${Math.round(Buffer.byteLength(body) / 1048576)} MB)`);
    }
    const headers = {
      'Content-Type': 'application/json',
      'Content-Length': Buffer.byteLength(body),
      'x-goog-api-key': this.key,
    };
    for (let attempt = 0; ; attempt++) {
      let res;
      try {
        res = await post(url, headers, body, { ca: this.ca, timeoutMs: this.timeoutMs });
      } catch (e) {
        if (e instanceof ModelError) throw e;
        throw new ModelError(scrub(`Model service not reachable (${e.code || e.message})`, this.key));
      }
      if ((res.status === 429 || res.status === 503) && attempt < this.retries) {
        const backoff = Math.min(this.retryMs * 2 ** attempt, MAX_WAIT_MS);
        const waitMs = Math.min(Math.max(askedWait(res), backoff), MAX_WAIT_MS);
        this.onRetry({ status: res.status, attempt: attempt + 1, retries: this.retries, waitMs });
        await sleep(waitMs);
        continue;
      }
      if (res.status < 200 || res.status >= 300) throw new ModelError(scrub(statusText(res.status, res.body), this.key));
      try {
        return JSON.parse(res.body);
      } catch (e) {
        throw new ModelError('Model service answer was not JSON');
      }
    }
  }
}

module.exports = { Model, ModelError, scrub, cut };
