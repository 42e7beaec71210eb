'use strict';
// The model REST service: one generateContent call that must answer with a JSON object.
const fs = require('fs');
const http = require('http');
const https = require('https');
const tls = require('tls');

const MAX_ANSWER_BYTES = 32 * 1024 * 1024;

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
      res.on('end', () => resolve({ status: res.statusCode, body: Buffer.concat(chunks).toString('utf8') }));
      res.on('error', reject);
    });
    req.setTimeout(timeoutMs, () => req.destroy(new ModelError(`Model did not answer within ${Math.round(timeoutMs / 1000)} s`)));
    req.on('error', reject);
    req.end(body);
  });
}

// The text parts of the first candidate, joined.
function answerText(data) {
  const c = data && Array.isArray(data.candidates) ? data.candidates[0] : null;
  const parts = c && c.content && Array.isArray(c.content.parts) ? c.content.parts : [];
  const text = parts.map((p) => (p && typeof p.text === 'string' ? p.text : '')).join('');
  if (text.trim()) return text;
  const blocked = data && data.promptFeedback && data.promptFeedback.blockReason;
  if (blocked) throw new ModelError(`Model gave no answer (blocked: ${blocked})`);
  throw new ModelError(`Model gave an empty answer${c && c.finishReason ? ` (${c.finishReason})` : ''}`);
}

// A JSON object out of the model's text: as it stands, without code fences, or the outermost {...}.
function parseObject(text) {
  const tries = [text.trim()];
  const fenced = /```(?:json)?\s*([\s\S]*?)```/i.exec(text);
  if (fenced) tries.push(fenced[1].trim());
  const a = text.indexOf('{');
  const b = text.lastIndexOf('}');
  if (a >= 0 && b > a) tries.push(text.slice(a, b + 1));
  for (const t of tries) {
    try {
      const v = JSON.parse(t);
      if (v && typeof v === 'object' && !Array.isArray(v)) return v;
    } catch (e) {
      /* next form */
    }
  }
  throw new ModelError('Model answer was not the JSON that was asked for');
}

class Model {
  // base: "http(s)://host[:port]"; model: name; key: the model key.
  constructor({ base, model, key, caFile, timeoutMs }) {
    this.base = base;
    this.model = model;
    this.key = key;
    this.timeoutMs = timeoutMs || 180000;
    this.ca = null;
    if (caFile) {
      try {
        this.ca = [...tls.rootCertificates, fs.readFileSync(caFile, 'utf8')];
      } catch (e) {
        throw new ModelError(`CA file could not be read: ${caFile}`);
      }
    }
  }

  async askJson(system, prompt) {
    let url;
    try {
      url = new URL(`${this.base}/v1beta/models/${encodeURIComponent(this.model)}:generateContent`);
    } catch (e) {
      throw new ModelError(`Model service address is not usable: "${this.base}"`);
    }
    if (url.protocol !== 'http:' && url.protocol !== 'https:') throw new ModelError('Model service address must be http(s)');
    const body = JSON.stringify({
      systemInstruction: { parts: [{ text: system }] },
      contents: [{ role: 'user', parts: [{ text: prompt }] }],
      generationConfig: { temperature: 0.4, responseMimeType: 'application/json' },
    });
    const headers = {
      'Content-Type': 'application/json',
      'Content-Length': Buffer.byteLength(body),
      'x-goog-api-key': this.key,
    };
    let res;
    try {
      res = await post(url, headers, body, { ca: this.ca, timeoutMs: this.timeoutMs });
    } catch (e) {
      if (e instanceof ModelError) throw e;
      throw new ModelError(scrub(`Model service not reachable (${e.code || e.message})`, this.key));
    }
    if (res.status < 200 || res.status >= 300) throw new ModelError(scrub(statusText(res.status, res.body), this.key));
    let data;
    try {
      data = JSON.parse(res.body);
    } catch (e) {
      throw new ModelError('Model service answer was not JSON');
    }
    return parseObject(answerText(data));
  }
}

module.exports = { Model, ModelError, parseObject, scrub };
