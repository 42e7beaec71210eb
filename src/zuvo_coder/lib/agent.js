'use strict';
// One run: the task goes to the model with the agent's tools as function declarations; every
// call the model makes is carried out inside the working folder and answered, until the model
// closes with its summary. Every step is reported as a progress event.
const { Model, ModelError, cut } = require('./model');
const { Workspace } = require('./workspace');
const { Tools, DECLARATIONS, NAMES } = require('./tools');
const { endpoint, caFile } = require('./endpoint');
const { say } = require('./events');

const DEFAULT_MODEL = 'gemini-3.5-flash-lite';
const MAX_TURNS = 60;          // model answers per run
const MAX_CALLS_PER_TURN = 24; // function calls carried out from one answer
const MAX_NUDGES = 2;          // answers whose call could not be read, asked again

const SYSTEM = [
  'You are ZUVO Coder, a careful senior web developer working as a coding agent inside ONE project folder.',
  `You work only through your tools: ${NAMES.join(', ')}.`,
  'Every path is relative to the project folder and uses forward slashes. Absolute paths, ".." and links that lead out of the folder are refused.',
  'Create a file with write_file. Change an existing file with str_replace (old_str copied exactly from the file, matching once); do not rewrite a whole file to change a part of it.',
  'Write complete, working files with real content (no placeholders, no lorem ipsum).',
  'When the task is done, answer with a short plain-text summary of what you did and which files, and call no tool.',
].join('\n');

const NUDGE = 'Your last tool call could not be read. Call the tool again with valid JSON arguments, or answer with your summary if the work is done.';

function request(contents) {
  return {
    systemInstruction: { parts: [{ text: SYSTEM }] },
    contents,
    tools: [{ functionDeclarations: DECLARATIONS }],
    toolConfig: { functionCallingConfig: { mode: 'AUTO' } },
    generationConfig: { temperature: 0.4 },
  };
}

// The model's own words of an answer (its thoughts left out).
function answerText(parts) {
  return parts
    .map((p) => (p && typeof p.text === 'string' && !p.thought ? p.text : ''))
    .join('')
    .trim();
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
    model = new Model({
      base,
      model: modelName,
      key,
      caFile: caFile(),
      timeoutMs: timeoutS * 1000,
      retryMs: Number(process.env.ZUVO_CODER_RETRY_MS) || 2000,
      onRetry: ({ status, attempt, retries, waitMs }) => {
        const text = `Model busy (HTTP ${status}) — retry ${attempt}/${retries} in ${Math.max(1, Math.round(waitMs / 1000))} s`;
        progress.emit({ type: 'notice', text });
        say(`ZUVO Coder: ${text}`);
      },
    });
  } catch (e) {
    return fail(e.message);
  }

  const tools = new Tools(ws, progress);
  const contents = [{ role: 'user', parts: [{ text: opts.task }] }];
  let nudges = 0;
  try {
    for (let turn = 0; turn < MAX_TURNS; turn++) {
      const data = await model.generate(request(contents));
      const cand = data && Array.isArray(data.candidates) ? data.candidates[0] : null;
      if (!cand) {
        const blocked = data && data.promptFeedback && data.promptFeedback.blockReason;
        return fail(blocked ? `Model gave no answer (blocked: ${blocked})` : 'Model gave no answer');
      }
      const parts = cand.content && Array.isArray(cand.content.parts) ? cand.content.parts.filter((p) => p && typeof p === 'object') : [];
      const calls = parts.filter((p) => p.functionCall && typeof p.functionCall.name === 'string');
      const text = answerText(parts);

      if (!calls.length) {
        const reason = cand.finishReason || '';
        if (!text && /MALFORMED_FUNCTION_CALL|UNEXPECTED_TOOL_CALL/.test(reason) && nudges < MAX_NUDGES) {
          ++nudges;
          contents[contents.length - 1].parts.push({ text: NUDGE });
          progress.emit({ type: 'notice', text: 'Model ka tool call adhoora tha — dobara puchh rahi hoon' });
          continue;
        }
        if (!text && reason && reason !== 'STOP') return fail(`Model stopped without an answer (${reason})`);
        const changed = [...tools.changed];
        const summary = text ||
          (changed.length ? `Website ready! Files: ${changed.join(', ')}` : 'Koi change zaroori nahi tha — files jaisi thi waisi hain.');
        progress.emit({ type: 'done', summary });
        say(`ZUVO Coder: done — ${changed.length} file(s) changed`);
        return 0;
      }

      // The answer goes back as it came (its thought signatures included), then one response
      // per call, in the order of the calls.
      contents.push({ role: 'model', parts });
      if (text) say(`ZUVO Coder: ${cut(text.replace(/\s+/g, ' '), 200)}`);
      const responses = calls.map((p, i) => {
        const fc = p.functionCall;
        const answer = i < MAX_CALLS_PER_TURN
          ? tools.call(fc.name, fc.args).response
          : { ok: false, error: `Only ${MAX_CALLS_PER_TURN} calls are carried out per answer; make this one again.` };
        const fr = { name: fc.name, response: answer };
        if (typeof fc.id === 'string') fr.id = fc.id;
        return { functionResponse: fr };
      });
      contents.push({ role: 'user', parts: responses });
    }
    const changed = [...tools.changed];
    if (!changed.length) return fail(`ZUVO Coder stopped after ${MAX_TURNS} steps without a result`);
    progress.emit({ type: 'done', summary: `Step limit reached after ${MAX_TURNS} steps. Files: ${changed.join(', ')}` });
    return 0;
  } catch (e) {
    if (e instanceof ModelError) return fail(e.message);
    return fail(`ZUVO Coder failed: ${e && e.message ? e.message : String(e)}`);
  }
}

module.exports = { runAgent, DEFAULT_MODEL, SYSTEM };
