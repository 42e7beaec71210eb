'use strict';
// Entry point: reads the command line, runs the agent and exits with its status.
const { parseArgs } = require('./args');
const { Progress, warn } = require('./events');
const { runAgent } = require('./agent');
const { scrub } = require('./model');

async function main(argv) {
  const opts = parseArgs(argv);
  if (opts.error) {
    warn(opts.error);
    if (opts.progressFile) {
      try {
        new Progress(opts.progressFile).emit({ type: 'error', message: opts.error.split('\n')[0] });
      } catch (e) {
        /* nowhere to report it */
      }
    }
    return 2;
  }
  const progress = new Progress(opts.progressFile);
  try {
    return await runAgent(opts, progress);
  } catch (e) {
    const message = scrub(`ZUVO Coder failed: ${e && e.message ? e.message : String(e)}`, process.env.GEMINI_API_KEY);
    warn(message);
    try {
      progress.emit({ type: 'error', message });
    } catch (e2) {
      /* the progress file itself failed */
    }
    return 1;
  }
}

main(process.argv.slice(2)).then((code) => process.exit(code));
