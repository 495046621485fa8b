// The program's files for the page, in two packs: ostrelle.data, all that the home screen's
// first frame reads (its scene, templates, sprites, shaders, the cut fonts and ICU data), and
// ostrelle-camera.data, what only the camera screen reads and the music, which the page fetches
// after the first frame (a tap on Start waits for it only if it has not come yet).
//   node web/make-packs.mjs ASSETS WEB_DATA DIST     (the browser build runs it)
// A pack: its index's length (4 bytes, little-endian), the index (JSON: "files", each
// [path, start, end] into the bytes that follow it; the first pack's "later" names each later
// pack's files), then the files' bytes.
import { existsSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join, relative, resolve } from 'node:path';

export const FIRST = 'ostrelle.data';
export const LATER = 'ostrelle-camera.data';

// What goes into the later pack: the camera screen's scene and what only it uses (the
// mountain, the paint, the camera's own sprites; its mountain icon is also the home screen's),
// and the music, which no screen's first frame plays.
const LATER_FILES = [
  /^\/assets\/scenes\/BrevanCamera\.json$/,
  /^\/assets\/Camera\//,
  /^\/assets\/models\//,
  /^\/assets\/materials\/(Mountain|Paint )/,
  /^\/assets\/shaders\/(mountain|paint_)/,
  /^\/assets\/sprites\/camera\/(?!icon_mountain\.)/,
  /^\/assets\/music\//,
];
// Never loaded: VoiceControl takes a voice and does nothing with it.
const LEFT_OUT = [/^\/assets\/voice\//];

function walk(folder, into, prefix) {
  for (const e of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, e.name);
    if (e.isDirectory()) walk(path, into, `${prefix}/${e.name}`);
    else into.push({ name: `${prefix}/${e.name}`, source: path });
  }
}

/// Every file of the page's file system: the assets under /assets, the cut fonts under /fonts,
/// ICU's cut data under /icu; sorted, so the packs' bytes depend on their files alone.
export function pageFiles(assets, webData) {
  const files = [];
  walk(assets, files, '/assets');
  for (const [folder, prefix, pattern] of [['fonts', '/fonts', /\.otf$/], ['icu', '/icu', /\.dat$/]])
    for (const name of readdirSync(join(webData, folder)))
      if (pattern.test(name)) files.push({ name: `${prefix}/${name}`, source: join(webData, folder, name) });
  return files.filter((f) => !LEFT_OUT.some((p) => p.test(f.name)))
    .sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
}

export function pack(files, extra = {}) {
  const bodies = files.map((f) => readFileSync(f.source));
  let at = 0;
  const index = { files: files.map((f, i) => [f.name, at, (at += bodies[i].length)]), ...extra };
  const head = Buffer.from(JSON.stringify(index));
  const length = Buffer.alloc(4);
  length.writeUInt32LE(head.length);
  return Buffer.concat([length, head, ...bodies]);
}

/// A pack's index, read back (the site's size report and checks).
export function readIndex(bytes) {
  const length = bytes.readUInt32LE(0);
  return JSON.parse(bytes.subarray(4, 4 + length).toString('utf8'));
}

/// Writes the two packs into DIST (a pack whose bytes are unchanged is left as it is).
export function makePacks(assets, webData, dist) {
  const files = pageFiles(assets, webData);
  const later = files.filter((f) => LATER_FILES.some((p) => p.test(f.name)));
  const first = files.filter((f) => !later.includes(f));
  const packs = [
    [LATER, pack(later)],
    [FIRST, pack(first, { later: { [LATER]: later.map((f) => f.name) } })],
  ];
  mkdirSync(dist, { recursive: true });
  for (const [name, bytes] of packs) {
    const out = join(dist, name);
    if (!existsSync(out) || !readFileSync(out).equals(bytes)) writeFileSync(out, bytes);
  }
  return { first, later };
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [assets, webData, dist] = process.argv.slice(2).map((p) => p && resolve(p));
  if (!dist) {
    console.error('usage: make-packs.mjs ASSETS WEB_DATA DIST');
    process.exit(2);
  }
  try {
    const { first, later } = makePacks(assets, webData, dist);
    const kb = (list) => (list.reduce((n, f) => n + statSync(f.source).size, 0) / 1000).toFixed(0);
    console.log(`packs: ${FIRST} ${first.length} files (${kb(first)} kB), ` +
      `${LATER} ${later.length} files (${kb(later)} kB) in ${relative(process.cwd(), dist) || dist}`);
  } catch (e) {
    console.error(`make-packs: ${e.message}`);
    process.exit(1);
  }
}
