// The browser build beside a bare WebGL 2 page (bench/web_bare/: one quad, the camera's video
// uploaded into its texture), in headless Chromium with the fake camera:
//   node bench/web_bench.mjs DIST [RUNS]     (scripts/web bench)
// Rows: the bytes a first visit transfers (as served, gzip), the time from navigation to the
// first frame (the home screen's for the app; cold: a new profile, warm: a reload), the same
// cold with the network at 9 Mbit/s and 150 ms (a link of ours in front of the server) and the
// main thread slowed 4x (DevTools; goal 3 s), and the
// camera screen's frame (the main thread's busy time per frame and the time between frames)
// at 360 x 640 CSS pixels with a pixel ratio of 2 and of 3. Medians of RUNS (default 3).
//   node bench/web_bench.mjs DIST RUNS start   (scripts/web bench RUNS start)
// measures the start only, cold, unthrottled and slowed, each with its timeline: when each of
// the first files had come, and the page's own marks (ostrelle:*) on the way to the first frame.
import { mkdtempSync } from 'node:fs';
import { connect, createServer } from 'node:net';
import { loadavg, tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import * as B from '../web/test/browser.mjs';
import { serve } from '../web/serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const dist = resolve(process.argv[2] || 'build-web/dist');
const runs = Math.max(1, Number(process.argv[3]) || 3);
const startOnly = process.argv[4] === 'start';
const SLOW_BITS_PER_SECOND = 9e6;
const SLOW_LATENCY_MS = 150;
const SLOW_CPU = 4;
const GOAL_SLOW_START_MS = 3000;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

/// A slow network in front of `port`: every connection's bytes to the browser share one link
/// of `bitsPerSecond`, and each way takes half of `latencyMs`. (DevTools' own throttling
/// leaves out what the service worker and the program's workers fetch.)
async function slowLink(port, bitsPerSecond, latencyMs) {
  let free = 0;  // when the shared link is free again, in ms
  const half = latencyMs / 2;
  const server = createServer((client) => {
    const up = connect(port, '127.0.0.1');
    let last = 0;
    const later = (at, fn) => {
      last = Math.max(last, at);
      setTimeout(fn, Math.max(0, at - Date.now()));
    };
    up.on('data', (chunk) => {
      const at = Math.max(Date.now() + half, free);
      free = at + (chunk.length * 8 * 1000) / bitsPerSecond;
      later(free, () => client.write(chunk));
    });
    client.on('data', (chunk) => later(Date.now() + half, () => up.write(chunk)));
    up.on('end', () => later(last, () => client.end()));
    client.on('end', () => later(Date.now() + half, () => up.end()));
    const drop = () => { client.destroy(); up.destroy(); };
    up.on('error', drop);
    client.on('error', drop);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return server;
}

/// A server whose bytes on the wire are counted (the bodies gzip where the browser takes it,
/// with their headers).
async function countingServer(folder) {
  const server = await serve(folder, 0);
  const sockets = new Set();
  server.on('connection', (s) => sockets.add(s));
  let before = 0;
  const written = () => [...sockets].reduce((n, s) => n + s.bytesWritten, 0);
  const slow = await slowLink(server.address().port, SLOW_BITS_PER_SECOND, SLOW_LATENCY_MS);
  return {
    server,
    slow,
    url: `http://127.0.0.1:${server.address().port}/`,
    slowUrl: `http://127.0.0.1:${slow.address().port}/`,
    reset() { before = written(); },
    bytes() { return written() - before; },
  };
}

// The app's first home frame: the first animation frame in which the Start button is on
// screen (to within a frame).
function watchFirstHome() {
  window.firstFrameAt = null;
  const look = () => {
    if (window.Module && Module.ostrelleStarted && Module._ostrelle_web_locate) {
      const at = Module._malloc(8);
      const found = Module.ccall('ostrelle_web_locate', 'number', ['string', 'number'],
        ['StartButton', at]);
      Module._free(at);
      if (found) {
        window.firstFrameAt = performance.now();
        return;
      }
    }
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
}

const pages = {
  app: {
    path: '',
    prepare: (page) => page.evaluateOnNewDocument(watchFirstHome),
    firstFrame: () => window.firstFrameAt,
  },
  bare: {
    path: '',
    prepare: async () => {},
    firstFrame: () => window.bare && window.bare.firstFrame,
  },
};

/// Milliseconds from navigation to the first frame, and the bytes the load transferred.
async function load(browser, site, kind, { context, slow = false, viewport = B.PHONE } = {}) {
  const ctx = context || await browser.createBrowserContext();
  const page = await ctx.newPage();
  await page.setViewport(viewport);
  await pages[kind].prepare(page);
  const cdp = await page.createCDPSession();
  if (slow) await cdp.send('Emulation.setCPUThrottlingRate', { rate: SLOW_CPU });
  site.reset();
  await page.goto((slow ? site.slowUrl : site.url) + pages[kind].path);
  await page.waitForFunction(pages[kind].firstFrame, { timeout: 120000, polling: 50 });
  const ms = await page.evaluate(pages[kind].firstFrame);
  const timeline = await page.evaluate(startTimeline);
  // Whatever the page still fetches after its first frame belongs to the first visit too.
  await new Promise((done) => setTimeout(done, 1500));
  const bytes = site.bytes();
  if (slow) await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  return { ms, bytes, page, ctx, cdp, timeline };
}

/// The page's start as milliseconds from navigation: each first file's last byte, the page's
/// marks (a mark made more than once: its first and its last), and the first frame.
function startTimeline() {
  const out = {};
  for (const r of performance.getEntriesByType('resource')) {
    const name = r.name.split('/').pop();
    if (/^ostrelle[.\w-]*\.(js|wasm|data)$/.test(name))
      out[`${name} in`] = Math.max(out[`${name} in`] || 0, r.responseEnd);
  }
  const seen = {};
  for (const m of performance.getEntriesByType('mark')) {
    if (!m.name.startsWith('ostrelle:')) continue;
    const name = m.name.slice('ostrelle:'.length);
    seen[name] = (seen[name] || 0) + 1;
    if (seen[name] === 1) out[name] = m.startTime;
    else out[`${name} (last)`] = m.startTime;
  }
  if (window.firstFrameAt) out['first home frame'] = window.firstFrameAt;
  return out;
}

/// Each step's median over `timelines`, in the order of those medians.
function medianTimeline(timelines) {
  const names = [...new Set(timelines.flatMap((t) => Object.keys(t)))];
  return names.map((name) => [name, median(timelines.filter((t) => name in t).map((t) => t[name]))])
    .sort((a, b) => a[1] - b[1]);
}

async function coldAndWarm(browser, site, kind) {
  const cold = [], warm = [], bytes = [];
  for (let i = 0; i < runs; i++) {
    const first = await load(browser, site, kind);
    cold.push(first.ms);
    bytes.push(first.bytes);
    const again = await load(browser, site, kind, { context: first.ctx });
    warm.push(again.ms);
    await first.ctx.close();
  }
  return { cold: median(cold), warm: median(warm), bytes: median(bytes) };
}

async function slowStart(browser, site, kind, { slow = true } = {}) {
  const ms = [], timelines = [];
  for (let i = 0; i < runs; i++) {
    const r = await load(browser, site, kind, { slow });
    ms.push(r.ms);
    timelines.push(r.timeline);
    await r.ctx.close();
  }
  return startOnly ? { ms: median(ms), each: ms, timeline: medianTimeline(timelines) } : median(ms);
}

/// The start alone: cold, unthrottled and slowed, each run's figure, and the medians' timeline.
/// Each series has a browser of its own (one browser through both lost its connection).
async function startReport(browser, site) {
  const ms = (n) => `${n.toFixed(0)} ms`;
  const average = () => loadavg().map((n) => n.toFixed(1)).join(' ');
  console.log(`headless Chromium (${await browser.version()}), ${runs} runs`);
  for (const [title, slow] of [['cold, unthrottled', false],
    [`cold, ${SLOW_BITS_PER_SECOND / 1e6} Mbit/s + ${SLOW_LATENCY_MS} ms, CPU / ${SLOW_CPU}`, true]]) {
    const own = await B.launch();
    const before = average();
    const r = await slowStart(own, site, 'app', { slow }).finally(() => own.close());
    console.log(`load average ${before} before, ${average()} after`);
    const goal = slow ? `  (goal ${ms(GOAL_SLOW_START_MS)}: ${r.ms <= GOAL_SLOW_START_MS ? 'met' : 'missed'})` : '';
    console.log(`${title}: first home frame ${ms(r.ms)} (runs: ${r.each.map(ms).join(', ')})${goal}`);
    for (const [name, at] of r.timeline) console.log(`  ${ms(at).padStart(8)}  ${name}`);
  }
}

/// The main thread's busy milliseconds per frame and the milliseconds between frames, over
/// `seconds` of a page that is drawing its camera picture.
async function frameCost(page, cdp, seconds = 3) {
  await cdp.send('Performance.enable');
  const metric = async () => {
    const { metrics } = await cdp.send('Performance.getMetrics');
    return Object.fromEntries(metrics.map((m) => [m.name, m.value]));
  };
  const count = () => page.evaluate(() => new Promise((done) => {
    requestAnimationFrame((t) => done(t));
  }));
  await count();
  const m0 = await metric();
  const result = await page.evaluate((ms) => new Promise((done) => {
    let frames = 0, first = null, last = null;
    const step = (t) => {
      if (first === null) first = t;
      last = t;
      frames++;
      if (t - first < ms) requestAnimationFrame(step);
      else done({ frames: frames - 1, span: last - first });
    };
    requestAnimationFrame(step);
  }), seconds * 1000);
  const m1 = await metric();
  const busy = (m1.TaskDuration - m0.TaskDuration) * 1000;
  return { busy: busy / Math.max(1, result.frames), interval: result.span / Math.max(1, result.frames) };
}

async function cameraFrame(browser, app, bare, ratio) {
  const viewport = { ...B.PHONE, deviceScaleFactor: ratio };
  const out = {};
  const samples = { app: [], bare: [] };
  for (let i = 0; i < runs; i++) {
    const a = await load(browser, app, 'app', { viewport });
    await B.answerConsent(a.page);
    await B.tap(a.page, 'StartButton');
    await B.waitForObject(a.page, 'ShotButton');
    await a.page.waitForFunction(() => Module.ostrelleCamera.uploads > 10, { timeout: 30000 });
    samples.app.push(await frameCost(a.page, a.cdp));
    await a.ctx.close();
    const b = await load(browser, bare, 'bare', { viewport });
    await b.page.waitForFunction(() => window.bare.uploads > 10, { timeout: 30000 });
    samples.bare.push(await frameCost(b.page, b.cdp));
    await b.ctx.close();
  }
  for (const k of ['app', 'bare'])
    out[k] = { busy: median(samples[k].map((s) => s.busy)),
      interval: median(samples[k].map((s) => s.interval)) };
  return out;
}

const camera = B.makeCameraFile(mkdtempSync(join(tmpdir(), 'ostrelle-bench-')));
const browser = await B.launch({ camera });
const app = await countingServer(dist);
const bare = await countingServer(join(here, 'web_bare'));

/// Every row beside the bare page.
async function fullReport() {
  const kib = (n) => `${(n / 1024).toFixed(0)} KiB`;
  const ms = (n) => `${n.toFixed(0)} ms`;
  const ms1 = (n) => `${n.toFixed(2)} ms`;
  const rows = [];
  const appLoads = await coldAndWarm(browser, app, 'app');
  const bareLoads = await coldAndWarm(browser, bare, 'bare');
  rows.push(['first load, bytes transferred (gzip)', kib(appLoads.bytes), kib(bareLoads.bytes), '']);
  rows.push(['navigation to first frame, cold', ms(appLoads.cold), ms(bareLoads.cold), '']);
  rows.push(['navigation to first frame, warm', ms(appLoads.warm), ms(bareLoads.warm), '']);
  const appSlow = await slowStart(browser, app, 'app');
  const bareSlow = await slowStart(browser, bare, 'bare');
  rows.push(['  cold, 9 Mbit/s + 150 ms, CPU / 4', ms(appSlow), ms(bareSlow),
    `${ms(GOAL_SLOW_START_MS)} ${appSlow <= GOAL_SLOW_START_MS ? 'met' : 'missed'}`]);
  for (const ratio of [2, 3]) {
    const f = await cameraFrame(browser, app, bare, ratio);
    rows.push([`camera frame 360x640 @${ratio}x, main thread busy`, ms1(f.app.busy), ms1(f.bare.busy), '']);
    rows.push([`camera frame 360x640 @${ratio}x, between frames`, ms1(f.app.interval), ms1(f.bare.interval), '']);
  }
  const header = ['', 'Ostrelle', 'bare WebGL 2', 'goal'];
  const widths = header.map((h, i) => Math.max(h.length, ...rows.map((r) => r[i].length)));
  const line = (r) => r.map((c, i) => (i === 0 ? c.padEnd(widths[i]) : c.padStart(widths[i]))).join('  ');
  console.log(`headless Chromium (${(await browser.version())}), medians of ${runs}`);
  console.log(line(header));
  for (const r of rows) console.log(line(r));
}

try {
  if (startOnly) await startReport(browser, app);
  else await fullReport();
} finally {
  await browser.close();
  for (const site of [app, bare]) {
    site.server.close();
    site.slow.close();
  }
}
