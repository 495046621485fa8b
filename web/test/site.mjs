// The site as a phone's browser meets it: isolated by our server's headers or by the service
// worker on a plain static host, kept for a start without the network, a new build taken up
// whole on the next visit, the progress bar, the screen kept on, the page held still, and the
// HTTPS server for a phone in the local network.
//   node web/test/site.mjs DIST OUT     (scripts/web test; screenshots go to OUT)
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer, get as httpGet } from 'node:http';
import { request } from 'node:https';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, brotliDecompressSync, gunzipSync } from 'node:zlib';
import { pageWithWorker, stampBuild } from '../make-site.mjs';
import { handler, lanAddress, serve } from '../serve.mjs';
import * as B from './browser.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const dist = resolve(process.argv[2] || 'build-web/dist');
const out = resolve(process.argv[3] || 'build-web/test');
mkdirSync(out, { recursive: true });
const template = join(here, '../sw.js');

// This suite's servers listen on ports the system picks, so nothing else on the machine (another
// run of these tests, a server left running) is in their way.
async function host(folder, isolation) {
  const server = await serve(folder, 0, '127.0.0.1', { isolation });
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

/// Our server for the built site with each request seen first by `route(path, answer)`, which
/// answers it (`answer()`) now or later.
async function routedHost(route) {
  const answer = handler(dist);
  const server = createServer((req, res) => route(new URL(req.url, 'http://x').pathname, () => answer(req, res)));
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

/// A copy of the built site to change, as a host's folder.
function siteCopy(name) {
  const folder = mkdtempSync(join(tmpdir(), `ostrelle-${name}-`));
  cpSync(dist, folder, { recursive: true });
  return folder;
}

const workerReady = (page) => page.evaluate(() =>
  navigator.serviceWorker.ready.then((r) => !!r.active));
const keptBuilds = (page) => page.evaluate(async () => {
  const builds = {};
  for (const name of await caches.keys()) builds[name] = (await (await caches.open(name)).keys()).length;
  return builds;
});
const runningBuild = (page) => page.evaluate(() => Module.ostrelleBuild);

/// Opens the page in a new tab of `context`, until the app runs (through the worker's one
/// reload where the host sends no headers).
async function visit(context, url, options = {}) {
  return B.openPage(null, url, { ...options, context });
}

describe('our server\'s compression', () => {
  /// The answer to a GET taking `encodings`: its encoding and its body decoded.
  const fetchAs = (url, encodings) => new Promise((ok, fail) => {
    httpGet(url, { headers: { 'Accept-Encoding': encodings } }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => {
        const body = Buffer.concat(chunks), how = res.headers['content-encoding'] || '';
        const plain = how === 'br' ? brotliDecompressSync(body) : how === 'gzip' ? gunzipSync(body) : body;
        ok({ how, text: plain.toString() });
      });
    }).on('error', fail);
  });

  test('the file\'s .br where the browser takes brotli, gzip where not, never a stale .br', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'ostrelle-br-'));
    const server = await serve(folder, 0);
    try {
      const file = join(folder, 'ostrelle.js');
      writeFileSync(file, 'var first = 1;\n'.repeat(50));
      // The .br is known by its bytes, not made again by the server.
      writeFileSync(`${file}.br`, brotliCompressSync(readFileSync(file)));
      const url = `http://127.0.0.1:${server.address().port}/ostrelle.js`;
      for (const [encodings, how] of [['gzip, deflate, br', 'br'], ['gzip', 'gzip'], ['identity', '']]) {
        const got = await fetchAs(url, encodings);
        assert.equal(got.how, how, `taking ${encodings}`);
        assert.equal(got.text, readFileSync(file, 'utf8'));
      }
      // The file changed after its .br was made (a half-made deploy): gzip of the new bytes.
      writeFileSync(file, 'var second = 2;\n'.repeat(50));
      assert.deepEqual(await fetchAs(url, 'br, gzip'), { how: 'gzip', text: readFileSync(file, 'utf8') });
    } finally {
      server.close();
      rmSync(folder, { recursive: true, force: true });
    }
  });
});

describe('a host that sends the isolation headers', () => {
  let browser, site;
  before(async () => {
    browser = await B.launch();
    site = await host(dist, true);
  });
  after(async () => {
    site?.server.close();
    await browser?.close();
  });

  test('the progress bar counts the bytes of the whole, in either language', async () => {
    for (const lang of ['en', 'ja']) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setViewport(B.PHONE);
      // Every value the bar shows, as the page sets it.
      await page.evaluateOnNewDocument(() => {
        window.barSeen = [];
        document.addEventListener('DOMContentLoaded', () => {
          const status = document.getElementById('status');
          new MutationObserver(() => window.barSeen.push({
            value: Number(status.getAttribute('aria-valuenow')),
            note: status.querySelector('.note').textContent,
          })).observe(status, { attributes: true, attributeFilter: ['aria-valuenow'] });
        });
      });
      // A phone's connection: 9 Mbit/s down, 150 ms.
      await page.emulateNetworkConditions({ download: 9e6 / 8, upload: 2e6 / 8, latency: 150 });
      await page.goto(`${site.url}?lang=${lang}`);
      await B.waitFor(page, () => (window.barSeen || []).some((s) => s.value >= 30), 'the bar a third on');
      await B.shot(page, out, `site-progress-${lang}.png`);
      await page.emulateNetworkConditions(null);
      await B.waitFor(page, () => window.Module && Module.ostrelleStarted === true, 'the app to start');
      const seen = await page.evaluate(() => window.barSeen);
      const values = seen.map((s) => s.value);
      assert.ok(new Set(values).size >= 5, `the bar moves in steps (${values.join(' ')})`);
      for (let i = 1; i < values.length; i++) assert.ok(values[i] >= values[i - 1], 'it never goes back');
      assert.equal(values.at(-1), 100, 'it ends full');
      const middle = seen.find((s) => s.value > 10 && s.value < 90);
      assert.match(middle.note, lang === 'ja' ? /^\d+\.\d \/ \d+\.\d MB$/ : /^\d+\.\d of \d+\.\d MB$/);
      const total = Number(middle.note.match(/([\d.]+) MB$/)[1]);
      const sizes = JSON.parse(readFileSync(join(dist, 'build.json'), 'utf8')).files;
      const first = sizes['ostrelle.wasm'] + sizes['ostrelle.data'] + sizes['ostrelle.js'];
      assert.ok(Math.abs(total - first / 1e6) < 0.06,
        `the whole is the wasm, the home screen's pack and the script (${middle.note})`);
      assert.equal(await page.$eval('#status', (e) => e.hidden), true, 'the bar goes when the app runs');
      await context.close();
    }
  });

  test('the screen is kept on over the camera screen only, and only while the page is shown', async () => {
    const context = await browser.createBrowserContext();
    // The browser's wake lock, recorded; a hidden page loses it as in a browser, and the
    // test decides when the page is hidden.
    const page = await visit(context, site.url, { beforeLoad: (p) => p.evaluateOnNewDocument(() => {
      window.lockLog = [];
      window.pageHidden = false;
      Object.defineProperty(document, 'hidden', { get: () => window.pageHidden });
      Object.defineProperty(document, 'visibilityState', { get: () => (window.pageHidden ? 'hidden' : 'visible') });
      let held = null;
      const sentinel = () => {
        const s = new EventTarget();
        s.released = false;
        s.release = async () => {
          if (s.released) return;
          s.released = true;
          held = null;
          window.lockLog.push('released');
          s.dispatchEvent(new Event('release'));
        };
        return s;
      };
      Object.defineProperty(navigator, 'wakeLock', { value: { request: async (type) => {
        if (type !== 'screen' || document.hidden) throw new DOMException('not now', 'NotAllowedError');
        window.lockLog.push('taken');
        held = sentinel();
        return held;
      } } });
      window.setHidden = (hidden) => {
        window.pageHidden = hidden;
        if (hidden && held) held.release();
        document.dispatchEvent(new Event('visibilitychange'));
      };
    }) });
    await B.answerConsent(page);
    const lock = () => page.evaluate(() => ({ ...Module.ostrelleWakeLock(), log: window.lockLog.join(' ') }));
    assert.deepEqual(await lock(), { wanted: false, held: false, log: '' }, 'not on the home screen');

    await B.tap(page, 'StartButton');
    await B.waitForObject(page, 'ShotButton');
    await B.waitFor(page, () => Module.ostrelleWakeLock().held, 'the lock on the camera screen');
    await page.evaluate(() => window.setHidden(true));
    await B.frames(page, 5);
    assert.deepEqual(await lock(), { wanted: true, held: false, log: 'taken released' }, 'hidden: let go');
    await page.evaluate(() => window.setHidden(false));
    await B.waitFor(page, () => Module.ostrelleWakeLock().held, 'the lock again when shown');

    await B.tap(page, 'ReturnButton');
    await B.waitForObject(page, 'StartButton');
    await B.frames(page, 5);
    assert.deepEqual(await lock(), { wanted: false, held: false, log: 'taken released taken released' },
      'left: let go');
    await context.close();
  });

  test('fingers neither scroll nor zoom the page; installed, the page asks for portrait', async () => {
    const context = await browser.createBrowserContext();
    const page = await visit(context, site.url, { beforeLoad: (p) => p.evaluateOnNewDocument(() => {
      // As an app started from the home screen: display-mode standalone.
      const real = window.matchMedia.bind(window);
      window.matchMedia = (q) => (/display-mode: standalone/.test(q) ? { matches: true, media: q } : real(q));
      window.locked = [];
      screen.orientation.lock = async (o) => { window.locked.push(o); };
    }) });
    assert.deepEqual(await page.evaluate(() => window.locked), ['portrait']);
    await B.answerConsent(page);
    const cdp = await page.createCDPSession();
    await cdp.send('Input.synthesizePinchGesture', { x: 180, y: 320, scaleFactor: 2.5, gestureSourceType: 'touch' });
    await cdp.send('Input.synthesizeScrollGesture', { x: 180, y: 500, yDistance: -300, gestureSourceType: 'touch' });
    await B.frames(page, 10);
    const view = await page.evaluate(() => ({ scale: visualViewport.scale, x: scrollX, y: scrollY,
      selected: String(getSelection()) }));
    assert.deepEqual(view, { scale: 1, x: 0, y: 0, selected: '' });
    await context.close();
  });
});

describe('the start\'s requests and the threads\' workers', () => {
  let browser;
  before(async () => { browser = await B.launch(); });
  after(async () => browser?.close());

  test('each first file is asked for once, no worker asks for a script, and the pool fills after the first frame', async () => {
    const asked = {};
    const { server, url } = await routedHost((path, answer) => {
      asked[path] = (asked[path] || 0) + 1;
      answer();
    });
    const context = await browser.createBrowserContext();
    try {
      const page = await visit(context, url);
      await B.waitForObject(page, 'OkButton');
      await B.waitFor(page, () => PThread.unusedWorkers.concat(PThread.runningWorkers)
        .filter((w) => w.loaded).length === 8, 'eight workers holding the program');
      assert.deepEqual(['/ostrelle.js', '/ostrelle.data', '/ostrelle.wasm', '/ostrelle.worker.js']
        .map((p) => [p, asked[p] || 0]), [['/ostrelle.js', 1], ['/ostrelle.data', 1],
        ['/ostrelle.wasm', 1], ['/ostrelle.worker.js', 0]]);
      await B.answerConsent(page);
      await B.waitForObject(page, 'StartButton');
      assert.deepEqual(page.log.filter((l) => /error|fail|could not|cannot/i.test(l)), [], 'nothing failed on the way');
    } finally {
      await context.close();
      server.close();
    }
  });

  test('the worker script inside the page is emcc\'s, whole, even where it holds the page\'s own end', () => {
    const page = readFileSync(join(dist, 'index.html'), 'utf8');
    const script = readFileSync(join(dist, 'ostrelle.worker.js'), 'utf8');
    assert.ok(page.includes(JSON.stringify(script).replace(/</g, '\\u003c')), 'the built page holds the built worker script');
    const tricky = 'postMessage("</script><!-- \\u2028 \'")';
    const made = pageWithWorker("<script>var W = '@WORKER@';</script>", tricky);
    const body = made.slice('<script>'.length, -'</script>'.length);
    assert.ok(!/<\/script|<!--/i.test(body), 'nothing in it ends the script element');
    assert.equal(new Function(`${body}; return W;`)(), tricky);
    assert.throws(() => pageWithWorker('<script></script>', tricky), /@WORKER@/);
  });
});

describe('the camera screen\'s pack, fetched after the first home frame', () => {
  let browser;
  before(async () => { browser = await B.launch(); });
  after(async () => browser?.close());

  test('the home screen shows before it has come; Start waits for it on the bar, then goes on', async () => {
    // Our server, but the camera screen's pack is answered only when the test says so.
    const held = [];
    let holding = true;
    const { server, url } = await routedHost((path, answer) => {
      if (holding && path === '/ostrelle-camera.data') held.push(answer);
      else answer();
    });
    const context = await browser.createBrowserContext();
    try {
      const page = await visit(context, url);
      await B.waitForObject(page, 'OkButton');
      await B.answerConsent(page);
      await B.waitForObject(page, 'StartButton');
      for (let i = 0; i < 100 && held.length === 0; i++) await B.frames(page, 3);
      assert.equal(held.length, 1, 'the page asked for the pack once, after its first frame');
      assert.equal(await page.evaluate(() => FS.analyzePath('/assets/scenes/BrevanCamera.json').exists), false);

      await B.tap(page, 'StartButton');
      await B.frames(page, 30);
      const waiting = await page.$eval('#status', (e) => ({ shown: !e.hidden, value: e.getAttribute('aria-valuenow'),
        note: e.querySelector('.note').textContent }));
      await B.shot(page, out, 'site-camera-pack-waiting.png');
      assert.deepEqual({ shown: waiting.shown, value: waiting.value }, { shown: true, value: '0' }, 'the bar, at nothing yet');
      const size = JSON.parse(readFileSync(join(dist, 'build.json'), 'utf8')).files['ostrelle-camera.data'];
      assert.equal(waiting.note, `0.0 of ${(size / 1e6).toFixed(1)} MB`, 'of the pack\'s bytes');
      assert.equal(await B.locate(page, 'ShotButton'), null, 'no camera screen without its files');

      holding = false;
      for (const release of held.splice(0)) release();
      await B.waitForObject(page, 'ShotButton');
      assert.equal(await page.$eval('#status', (e) => e.hidden), true, 'the bar goes with the wait');
      assert.deepEqual(page.log.filter((l) => /error|fail|could not|cannot/i.test(l)), [], 'nothing failed on the way');
    } finally {
      await context.close();
      server.close();
    }
  });
});

describe('a plain static host (no isolation headers)', () => {
  let browser;
  before(async () => { browser = await B.launch(); });
  after(async () => browser?.close());

  test('the service worker isolates the page with one reload, and the app starts', async () => {
    const site = await host(dist, false);
    try {
      const context = await browser.createBrowserContext();
      // The bar's values of each document in this tab, kept across the reload.
      const page = await visit(context, site.url, { beforeLoad: (p) => p.evaluateOnNewDocument(() => {
        document.addEventListener('DOMContentLoaded', () => {
          const status = document.getElementById('status');
          const seen = JSON.parse(sessionStorage.getItem('barSeen') || '[]');
          const mine = seen.push([]) - 1;
          new MutationObserver(() => {
            seen[mine].push(Number(status.getAttribute('aria-valuenow')));
            sessionStorage.setItem('barSeen', JSON.stringify(seen));
          }).observe(status, { attributes: true, attributeFilter: ['aria-valuenow'] });
        });
      }) });
      const [whileKept] = await page.evaluate(() => JSON.parse(sessionStorage.getItem('barSeen')));
      assert.ok(whileKept.some((v) => v > 0 && v < 100) && whileKept.at(-1) === 100,
        `the first document's bar counts what the worker keeps (${whileKept.join(' ')})`);
      const state = await page.evaluate(() => ({ isolated: crossOriginIsolated,
        how: performance.getEntriesByType('navigation')[0].type,
        threads: typeof SharedArrayBuffer === 'function', controlled: !!navigator.serviceWorker.controller }));
      assert.deepEqual(state, { isolated: true, how: 'reload', threads: true, controlled: true });
      await B.waitForObject(page, 'OkButton');
      await B.shot(page, out, 'site-plain-host.png');
      // A second visit is isolated from the start: no reload.
      const again = await visit(context, site.url);
      assert.equal(await again.evaluate(() => performance.getEntriesByType('navigation')[0].type), 'navigate');
      await context.close();
    } finally {
      site.server.close();
    }
  });

  test('a new build is taken up whole on the next visit; a broken one never', async () => {
    const folder = siteCopy('builds');
    const site = await host(folder, false);
    try {
      const context = await browser.createBrowserContext();
      const first = await visit(context, site.url);
      await workerReady(first);
      const one = await runningBuild(first);
      assert.deepEqual(Object.keys(await keptBuilds(first)), [`ostrelle-${one}`]);
      await first.close();

      // The host gets another build: a changed page.
      const page = join(folder, 'index.html');
      writeFileSync(page, readFileSync(page, 'utf8').replace('</body>', '<!-- the second build -->\n</body>'));
      const two = stampBuild(folder, template).id;
      assert.notEqual(two, one);
      // This visit still runs the kept build, while the new one is fetched beside it.
      const second = await visit(context, site.url);
      assert.equal(await runningBuild(second), one, 'a running page is never switched');
      await B.waitFor(second, async () => !!(await navigator.serviceWorker.getRegistration()).waiting,
        'the new build kept and waiting');
      await second.close();
      const third = await visit(context, site.url);
      assert.equal(await runningBuild(third), two, 'the next visit runs the new build');
      assert.match(await third.content(), /the second build/);
      assert.deepEqual(Object.keys(await keptBuilds(third)), [`ostrelle-${two}`], 'the old build is gone');
      await B.waitForObject(third, 'OkButton');
      await third.close();

      // A build whose page is not the one its worker names (a host half way through a
      // deploy): the worker's install fails, and the kept build goes on.
      const kept = readFileSync(page, 'utf8');
      writeFileSync(page, kept.replace('</body>', '<!-- the third build -->\n</body>'));
      stampBuild(folder, template);
      writeFileSync(page, kept.replace('</body>', '<!-- half of a fourth build -->\n</body>'));
      const fourth = await visit(context, site.url, { beforeLoad: (p) => p.evaluateOnNewDocument(() => {
        window.workerSaid = [];
        navigator.serviceWorker.addEventListener('message', (e) => window.workerSaid.push(e.data));
      }) });
      assert.equal(await runningBuild(fourth), two);
      // The visit's own update check may have failed before this page was one of the worker's
      // pages; a check asked from the page is told to it for certain.
      await fourth.evaluate(() => navigator.serviceWorker.getRegistration()
        .then((r) => r.update()).catch(() => {}));
      await B.waitFor(fourth, () => window.workerSaid.some((m) => m.ostrelle === 'failed'),
        'the broken build refused');
      assert.match((await fourth.evaluate(() => window.workerSaid.find((m) => m.ostrelle === 'failed'))).reason,
        /index\.html is not this build's/);
      await B.waitFor(fourth, async () => {
        const r = await navigator.serviceWorker.getRegistration();
        return r.installing === null && r.waiting === null;
      }, 'no new worker left');
      assert.deepEqual(Object.keys(await keptBuilds(fourth)), [`ostrelle-${two}`]);
      await fourth.close();
      const fifth = await visit(context, site.url);
      assert.equal(await runningBuild(fifth), two, 'still the whole kept build');
      await B.waitForObject(fifth, 'OkButton');
      await context.close();
    } finally {
      site.server.close();
      rmSync(folder, { recursive: true, force: true });
    }
  });

  test('with the network gone, a second visit starts the app, quits and starts again', async () => {
    let site = await host(dist, false);
    const context = await browser.createBrowserContext();
    try {
      const first = await visit(context, site.url);
      assert.ok(await workerReady(first));
      await B.answerConsent(first);
      await B.frames(first, 30);  // the answer saved
      await first.close();
      const origin = site.url;
      site.server.close();
      site = null;

      const page = await visit(context, `${origin}?lang=ja`, {
        beforeLoad: (p) => p.setOfflineMode(true) });
      await B.waitForObject(page, 'StartButton');
      await B.shot(page, out, 'site-offline-home.png');
      assert.equal(await B.locate(page, 'OkButton'), null, 'the answer was kept');
      await page.goBack();
      await B.waitForObject(page, 'QuitOkButton');
      await B.tap(page, 'QuitOkButton');
      await B.waitFor(page, () => Module.ostrelleEnded === 'quit', 'the end page');
      assert.match(await page.$eval('#end', (e) => e.textContent), /終了しました/);
      await page.click('#end a');
      await B.waitFor(page, () => window.Module && Module.ostrelleStarted === true && !Module.ostrelleEnded,
        'the app once more');
      await B.waitForObject(page, 'StartButton');
    } finally {
      site?.server.close();
      await context.close();
    }
  });
});

describe('scripts/web serve --lan', () => {
  const config = mkdtempSync(join(tmpdir(), 'ostrelle-config-'));
  after(() => rmSync(config, { recursive: true, force: true }));

  /// Starts the server as the script does; resolves with what it printed once it serves.
  function start() {
    // A machine with no network but its own (a CI box) serves on its loopback address.
    const env = { ...process.env, XDG_CONFIG_HOME: config };
    if (!lanAddress()) env.OSTRELLE_LAN_ADDRESS = '127.0.0.1';
    const child = spawn(process.execPath, [join(here, '../serve.mjs'), '--lan', dist, '0'], {
      env, stdio: ['ignore', 'pipe', 'pipe'] });
    let text = '';
    return new Promise((ok, fail) => {
      const timer = setTimeout(() => fail(new Error(`no address printed:\n${text}`)), 20000);
      child.stdout.on('data', (d) => {
        text += d;
        if (/^(made a )?certificate/m.test(text) && /Proceed/.test(text)) {
          clearTimeout(timer);
          ok({ child, text });
        }
      });
      child.stderr.on('data', (d) => { text += d; });
      child.on('exit', (code) => fail(new Error(`the server ended (${code}):\n${text}`)));
    });
  }

  function get(url) {
    return new Promise((ok, fail) => {
      // The certificate is the machine's own: this client accepts it as the phone's user does.
      request(url, { rejectUnauthorized: false }, (res) => {
        const cert = res.socket.getPeerCertificate();
        let body = '';
        res.on('data', (d) => { body += d; });
        res.on('end', () => ok({ status: res.statusCode, headers: res.headers, body, cert }));
      }).on('error', fail).end();
    });
  }

  test('serves the page over HTTPS with the isolation headers, its certificate kept outside the repository', async () => {
    for (const run of ['first', 'second']) {
      const { child, text } = await start();
      try {
        const url = text.match(/at (https:\/\/[\d.]+:\d+\/)/)[1];
        if (lanAddress()) assert.equal(new URL(url).hostname, lanAddress(), 'the address in the local network');
        if (existsSync('/usr/bin/qrencode')) assert.match(text, /[▀▄█]{10}/, 'a QR code of it');
        assert.match(text, run === 'first' ? /^made a certificate/m : /^certificate/m,
          'made once, then kept');
        const res = await get(url);
        assert.equal(res.status, 200);
        assert.match(res.body, /<canvas id="canvas"/);
        assert.equal(res.headers['cross-origin-opener-policy'], 'same-origin');
        assert.equal(res.headers['cross-origin-embedder-policy'], 'require-corp');
        assert.ok(res.cert.subjectaltname.includes(`IP Address:${new URL(url).hostname}`), 'the certificate names the address');
        assert.ok(existsSync(join(config, 'ostrelle/web-cert/cert.pem')));
      } finally {
        child.kill();
      }
    }
  });
});
