'use strict';
// The command line: run <task> --dir D --progress-file P --provider X [--model M].

const USAGE =
  'usage: cli.js run <task> --dir <folder> --progress-file <file> --provider <name> [--model <name>]';

const OPTIONS = {
  '--dir': 'dir',
  '--progress-file': 'progressFile',
  '--provider': 'provider',
  '--model': 'model',
};

// Returns the parsed options, or {error, progressFile?} when the line is not usable.
function parseArgs(argv) {
  const out = { task: undefined, dir: undefined, progressFile: undefined, provider: 'gemini', model: undefined };
  if (argv[0] !== 'run' || argv.length < 2) return { error: USAGE };
  out.task = argv[1];
  for (let i = 2; i < argv.length; i++) {
    const key = OPTIONS[argv[i]];
    if (!key || i + 1 >= argv.length) return { error: `unexpected argument "${argv[i]}"\n${USAGE}`, progressFile: out.progressFile };
    out[key] = argv[++i];
  }
  if (!out.dir || !out.progressFile) return { error: USAGE, progressFile: out.progressFile };
  return out;
}

module.exports = { parseArgs, USAGE };
