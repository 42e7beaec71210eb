'use strict';
// Progress events (one JSON object per line, each line written in one piece) and console lines.
const fs = require('fs');

class Progress {
  constructor(file) {
    this.file = file;
  }

  emit(event) {
    // A single append per line: the runner never sees half an event.
    fs.appendFileSync(this.file, JSON.stringify(event) + '\n', 'utf8');
  }
}

function say(line) {
  fs.writeSync(1, String(line) + '\n');
}

function warn(line) {
  fs.writeSync(2, String(line) + '\n');
}

module.exports = { Progress, say, warn };
