'use strict';
// Builds dist/cli.js: the modules of lib/ in one file that needs nothing beyond Node itself,
// and dist/endpoints.json, the default service hosts it falls back on.
//   node scripts/build.js [--out <package folder>] [--endpoints <endpoints.json>]
const fs = require('fs');
const path = require('path');

const here = path.resolve(__dirname, '..');
const args = process.argv.slice(2);
const opt = (name, def) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? path.resolve(args[i + 1]) : def;
};
const out = opt('--out', here);
const endpoints = opt('--endpoints', path.join(here, '..', 'ovix_modules', 'assets', 'endpoints.json'));

const lib = path.join(here, 'lib');
const names = fs.readdirSync(lib).filter((f) => f.endsWith('.js')).sort();
let code = [
  '#!/usr/bin/env node',
  '// ZUVO Coder, built by scripts/build.js from lib/ — edit those files, not this one.',
  "'use strict';",
  'const __modules = {};',
  'const __cache = {};',
  'function __require(name) {',
  '  if (!Object.prototype.hasOwnProperty.call(__modules, name)) return require(name);',
  '  if (!__cache[name]) {',
  '    const module = { exports: {} };',
  '    __cache[name] = module;',
  '    __modules[name](module, module.exports, __require);',
  '  }',
  '  return __cache[name].exports;',
  '}',
  '',
].join('\n');
for (const f of names) {
  const src = fs.readFileSync(path.join(lib, f), 'utf8');
  code += `__modules['./${path.basename(f, '.js')}'] = function (module, exports, require) {\n${src}\n};\n\n`;
}
code += "__require('./main');\n";

const dist = path.join(out, 'dist');
fs.mkdirSync(dist, { recursive: true });
const target = path.join(dist, 'cli.js');
const tmp = target + '.tmp';
fs.writeFileSync(tmp, code, { mode: 0o755 });
fs.renameSync(tmp, target);
if (fs.existsSync(endpoints)) fs.copyFileSync(endpoints, path.join(dist, 'endpoints.json'));
// A folder built elsewhere carries its sources too, so "npm run build" works there as well.
if (out !== here) {
  fs.copyFileSync(path.join(here, 'package.json'), path.join(out, 'package.json'));
  for (const sub of ['lib', 'scripts']) {
    fs.mkdirSync(path.join(out, sub), { recursive: true });
    for (const f of fs.readdirSync(path.join(here, sub)).filter((n) => n.endsWith('.js'))) {
      fs.copyFileSync(path.join(here, sub, f), path.join(out, sub, f));
    }
  }
}
console.log(`zuvo_coder: wrote ${path.relative(process.cwd(), target) || target}`);
