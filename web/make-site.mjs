// Turns the built program in DIST into a site any static host serves as it is: the page, the
// icons (made from the app's own artwork), the web app manifest, build.json (the build's id and
// its files' sizes, read by the page for its progress bar) and the service worker with the
// build's files and their hashes. Last, a report of each part's size against its goal.
//   node web/make-site.mjs ROOT DIST        (scripts/web build runs it after the program)
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { basename, join, relative, resolve } from 'node:path';
import { FIRST, LATER, readIndex } from './make-packs.mjs';
import { brotliDecompressSync, gzipSync } from 'node:zlib';

// The home screen's colours: its title bar and its background.
export const THEME_COLOUR = '#161F33';
export const BACKGROUND_COLOUR = '#F2F4F8';
// The blue of the home screen's Start button, behind the camera screen's mountain.
const ICON_COLOUR = '#3670EB';
const ICON_ART = 'assets/sprites/camera/icon_mountain.png';

// purpose "any": a rounded tile with room around the art; "maskable": the art inside the
// circle of 80% that every launcher's mask leaves whole.
const ICONS = [
  { name: 'icons/icon-192.png', size: 192, art: 0.7, round: true, purpose: 'any' },
  { name: 'icons/icon-512.png', size: 512, art: 0.7, round: true, purpose: 'any' },
  { name: 'icons/maskable-192.png', size: 192, art: 0.56, round: false, purpose: 'maskable' },
  { name: 'icons/maskable-512.png', size: 512, art: 0.56, round: false, purpose: 'maskable' },
  // iOS rounds the home screen's icons itself and shows no transparency.
  { name: 'icons/apple-touch-icon.png', size: 180, art: 0.62, round: false },
];

// The goals of the first load: the wasm before compression, everything a first visit fetches
// after it (gzip, as our server and most hosts send it).
const MB = 1000 * 1000;
export const WASM_GOAL = 6 * MB;
export const FIRST_LOAD_GOAL = 8 * MB;

function makeIcons(root, dist) {
  mkdirSync(join(dist, 'icons'), { recursive: true });
  const art = join(root, ICON_ART);
  for (const icon of ICONS) {
    const s = icon.size, a = Math.round(s * icon.art), r = Math.round(s * 0.22);
    const tile = icon.round
      ? ['-size', `${s}x${s}`, 'xc:none', '-fill', ICON_COLOUR, '-draw', `roundrectangle 0,0,${s - 1},${s - 1},${r},${r}`]
      : ['-size', `${s}x${s}`, `xc:${ICON_COLOUR}`];
    // The art is small: enlarged smoothly, its edge then drawn in again from the soft alpha.
    execFileSync('convert', [...tile,
      '(', art, '-filter', 'Lanczos', '-resize', `${a}x${a}`, '-channel', 'A', '-level', '30%,70%', '+channel', ')',
      '-gravity', 'center', '-composite', '-strip', '-define', 'png:exclude-chunks=date,time',
      join(dist, icon.name)]);
  }
}

function manifest() {
  return {
    name: 'Ostrelle',
    short_name: 'Ostrelle',
    description: 'A camera that shows the mountains around you.',
    id: './',
    start_url: './',
    scope: './',
    display: 'standalone',
    orientation: 'portrait',
    theme_color: THEME_COLOUR,
    background_color: BACKGROUND_COLOUR,
    icons: ICONS.filter((i) => i.purpose).map((i) => ({
      src: i.name, sizes: `${i.size}x${i.size}`, type: 'image/png', purpose: i.purpose })),
  };
}

const sha256 = (bytes) => createHash('sha256').update(bytes).digest();

// The files the page loads, in the order a first visit asks for them.
// (The threads' worker script, ostrelle.worker.js, comes inside the page: see pageWithWorker.)
const PAGE_FILES = ['index.html', 'ostrelle.js', 'ostrelle.wasm', 'ostrelle.data',
  'ostrelle-camera.data', 'manifest.webmanifest'];

/// Each file's brotli form beside it (X.br, Debian's brotli at its best), for a server that sends
/// it where the browser takes it (web/serve.mjs; most hosts can be told to). One that still
/// holds the file's bytes is kept: the wasm takes some 20 s.
export function precompress(dist, names) {
  for (const name of names) {
    const file = join(dist, name), packed = `${file}.br`;
    if (existsSync(packed)) {
      try {
        if (brotliDecompressSync(readFileSync(packed)).equals(readFileSync(file))) continue;
      } catch (e) {
        // not brotli: made again
      }
    }
    execFileSync('brotli', ['--best', '--force', `--output=${packed}`, file]);
  }
}

/// The build's id, build.json and the service worker (from the template sw.js) for the files
/// now in DIST: the id is a hash of them all, so any changed file makes a new build.
export function stampBuild(dist, template) {
  const names = [...PAGE_FILES, ...ICONS.map((i) => i.name)];
  for (const n of names) if (!existsSync(join(dist, n))) throw new Error(`${n} is not in ${dist}`);
  const files = names.map((name) => {
    const bytes = readFileSync(join(dist, name));
    return { name, size: bytes.length, hash: sha256(bytes) };
  });
  const id = createHash('sha256')
    .update(files.map((f) => `${f.name} ${f.hash.toString('hex')}\n`).join('')).digest('hex').slice(0, 16);
  const info = { build: id, files: Object.fromEntries(files.map((f) => [f.name, f.size])) };
  const infoText = JSON.stringify(info, null, 2) + '\n';
  writeFileSync(join(dist, 'build.json'), infoText);
  files.push({ name: 'build.json', size: infoText.length, hash: sha256(Buffer.from(infoText)) });

  const list = files.map((f) => ({ name: f.name, size: f.size, sha256: f.hash.toString('base64') }));
  const worker = readFileSync(template, 'utf8')
    .replace("'@BUILD@'", JSON.stringify(id))
    .replace('@FILES@', JSON.stringify(list, null, 1).replace(/\n\s*/g, ' '));
  writeFileSync(join(dist, 'sw.js'), worker);
  precompress(dist, [...PAGE_FILES, 'build.json', 'sw.js']);
  return { id, files };
}

/// The page with the program's threads' worker script (emcc's ostrelle.worker.js) in it, for
/// a worker made from the page's own bytes: eight workers asking the host for the same small
/// file take eight requests on a phone's connection, behind the wasm.
export function pageWithWorker(page, workerScript) {
  if (!page.includes("'@WORKER@'")) throw new Error("the page has no '@WORKER@' for the worker script");
  // A string literal in a script element: no "</script>" or "<!--" may end it early.
  const literal = JSON.stringify(workerScript).replace(/</g, '\\u003c');
  return page.replace("'@WORKER@'", () => literal);
}

export function makeSite(root, dist) {
  writeFileSync(join(dist, 'index.html'), pageWithWorker(readFileSync(join(root, 'web/index.html'), 'utf8'),
    readFileSync(join(dist, 'ostrelle.worker.js'), 'utf8')));
  makeIcons(root, dist);
  writeFileSync(join(dist, 'manifest.webmanifest'), JSON.stringify(manifest(), null, 2) + '\n');
  return stampBuild(dist, join(root, 'web/sw.js'));
}

// ---- the size report ---------------------------------------------------------------------

const mb = (n) => `${(n / MB).toFixed(2)} MB`;
const size = (n) => (n >= 100 * 1000 ? mb(n) : `${(n / 1000).toFixed(1)} kB`);

/// The packs' files under /assets/ that no scene, table, shader or source names.
export function unusedData(root, dist) {
  const entries = [FIRST, LATER].flatMap((pack) => readIndex(readFileSync(join(dist, pack))).files)
    .map(([path]) => path).filter((path) => path.startsWith('/assets/'));
  const texts = [];
  const walk = (dir, pattern) => {
    for (const e of readdirSync(dir, { withFileTypes: true })) {
      const p = join(dir, e.name);
      if (e.isDirectory()) walk(p, pattern);
      else if (pattern.test(e.name)) texts.push({ path: p, text: readFileSync(p, 'utf8') });
    }
  };
  walk(join(root, 'assets'), /\.(json|xml|vert|frag)$/);
  walk(join(root, 'app'), /\.(cpp|h)$/);
  walk(join(root, 'engine'), /\.(cpp|h)$/);
  return entries.filter((entry) => {
    const own = join(root, entry.slice(1));
    const stem = basename(entry).split('.')[0];
    return !texts.some((t) => t.path !== own && t.text.includes(stem));
  });
}

/// Each part a first visit fetches (the service worker's list and the worker itself), raw, gzip
/// and as our server sends it (brotli where the file has its .br, else gzip), against the
/// goals; and the data file's check.
export function report(root, dist) {
  const worker = readFileSync(join(dist, 'sw.js'), 'utf8');
  const names = JSON.parse(worker.match(/^const FILES = (.*);$/m)[1]).map((f) => f.name).concat('sw.js');
  const rows = new Map();
  const all = { raw: 0, zipped: 0, sent: 0 };
  for (const name of names) {
    const bytes = readFileSync(join(dist, name));
    const z = gzipSync(bytes, { level: 9 }).length;
    const packed = join(dist, `${name}.br`);
    const sizes = { raw: bytes.length, zipped: z, sent: existsSync(packed) ? readFileSync(packed).length : z };
    const row = name.startsWith('icons/') ? 'icons'
      : /^ostrelle(-camera)?\.(wasm|data|js)$/.test(name) ? name : 'page';
    const r = rows.get(row) || { raw: 0, zipped: 0, sent: 0, count: 0 };
    for (const k of Object.keys(all)) {
      r[k] += sizes[k];
      all[k] += sizes[k];
    }
    r.count++;
    rows.set(row, r);
  }
  const lines = ['sizes of a first visit (raw, gzip, brotli as served):'];
  const line = (label, r, goal = '') => lines.push(`  ${label.padEnd(20)} ${size(r.raw).padStart(9)} ` +
    `${size(r.zipped).padStart(9)} ${size(r.sent).padStart(9)}${goal}`);
  for (const [label, r] of rows) {
    const goal = label === 'ostrelle.wasm'
      ? `   goal: at most ${mb(WASM_GOAL)} raw, ${r.raw <= WASM_GOAL ? 'met' : 'OVER'}` : '';
    line(label === 'page' || label === 'icons' ? `${label} (${r.count} files)` : label, r, goal);
  }
  line('all', all, `   goal: at most ${mb(FIRST_LOAD_GOAL)} gzip, ` +
    `${all.zipped <= FIRST_LOAD_GOAL ? 'met' : 'OVER'}`);
  const unused = unusedData(root, dist);
  lines.push(unused.length === 0 ? 'data: every file in it is one the app loads'
    : `data: ${unused.length} files no screen loads: ${unused.join(', ')}`);
  return { lines, raw: all.raw, zipped: all.zipped, sent: all.sent, unused };
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [root, dist] = process.argv.slice(2).map((p) => resolve(p));
  if (!root || !dist) {
    console.error('usage: make-site.mjs ROOT DIST');
    process.exit(2);
  }
  try {
    const { id } = makeSite(root, dist);
    const { lines } = report(root, dist);
    console.log(`site: build ${id} in ${relative(process.cwd(), dist) || dist}`);
    for (const l of lines) console.log(l);
  } catch (e) {
    console.error(`make-site: ${e.message}`);
    process.exit(1);
  }
}
