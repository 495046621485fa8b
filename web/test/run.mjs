// The app in a real browser: headless Chromium drives the built page as a phone's user would.
//   node web/test/run.mjs DIST OUT     (scripts/web test; screenshots go to OUT)
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, rmSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';
import * as B from './browser.mjs';

const dist = resolve(process.argv[2] || 'build-web/dist');
const out = resolve(process.argv[3] || 'build-web/test');
mkdirSync(out, { recursive: true });

const isRed = ([r, g, b]) => r > 180 && g < 80 && b < 80;
const isBlue = ([r, g, b]) => b > 180 && r < 80 && g < 80;

/// The mountain in a camera-screen picture: what is neither the camera's red nor its blue in
/// the band between the top and the bottom controls. Its centre column and its top row.
function mountainOf(picture) {
  let sumX = 0, count = 0, top = Infinity;
  const y0 = Math.round(picture.height * 0.15), y1 = Math.round(picture.height * 0.7);
  for (let y = y0; y < y1; y += 2)
    for (let x = 0; x < picture.width; x += 2) {
      const p = picture.rgba(x, y);
      if (isRed(p) || isBlue(p)) continue;
      // the snow: bright and nearly grey
      const snow = p[0] > 170 && p[1] > 170 && p[2] > 170;
      if (!snow) continue;
      sumX += x;
      count++;
      top = Math.min(top, y);
    }
  return { count, x: count ? sumX / count : NaN, top };
}

let server, url, camera;
before(async () => {
  camera = B.makeCameraFile(out);
  ({ server, url } = await B.startServer(dist));
});
after(() => server && server.close());

describe('a phone with a camera', () => {
  let browser;
  before(async () => { browser = await B.launch({ camera }); });
  after(async () => browser && browser.close());

  test('consent, home, the camera upright, the view turning, a shot, strokes and a share', async () => {
    const page = await B.openPage(browser, url, {
      // Headless Chromium has no share sheet: a stand-in records what would be shared.
      beforeLoad: (p) => p.evaluateOnNewDocument(() => {
        window.pixelsReadBack = 0;
        const read = CanvasRenderingContext2D.prototype.getImageData;
        CanvasRenderingContext2D.prototype.getImageData = function (...args) {
          window.pixelsReadBack++;
          return read.apply(this, args);
        };
        window.sharedByTest = [];
        navigator.canShare = (data) => !!data;
        navigator.share = async (data) => {
          const files = await Promise.all((data.files || []).map(async (f) => ({
            name: f.name, type: f.type,
            bytes: Array.from(new Uint8Array(await f.arrayBuffer())) })));
          window.sharedByTest.push({ text: data.text, title: data.title, files });
        };
      }),
    });
    await B.waitForObject(page, 'OkButton');
    await B.shot(page, out, 'phone-01-consent.png');
    await B.answerConsent(page);
    await B.shot(page, out, 'phone-02-home.png');

    await B.tap(page, 'StartButton');
    await B.waitForObject(page, 'ShotButton');
    const cdp = await page.createCDPSession();
    const face = async (alpha) => {
      // Upright (beta 90), the back camera towards the horizon, turned `alpha` about the
      // vertical.
      await cdp.send('DeviceOrientation.setDeviceOrientationOverride', { alpha, beta: 90, gamma: 0 });
      await B.frames(page, 20);
    };
    await face(0);
    const ahead = await B.decode(page, await B.shot(page, out, 'phone-03-camera.png'));
    // The fake camera is red above blue: shown upright, red at the top and blue at the bottom.
    assert.ok(isRed(ahead.rgba(ahead.width * 0.15, ahead.height * 0.2)), 'red at the top');
    assert.ok(isBlue(ahead.rgba(ahead.width * 0.15, ahead.height * 0.75)), 'blue at the bottom');

    // Every new video frame goes straight from the video element into the feed's texture,
    // and only a new one: no more uploads than frames, and never through a 2D canvas.
    const feed = await page.evaluate(() => ({ pictures: Module.ostrelleCamera.pictures,
      uploads: Module.ostrelleCamera.uploads, readBack: window.pixelsReadBack }));
    assert.ok(feed.uploads > 0, 'the video frames reach the texture');
    assert.ok(feed.uploads <= feed.pictures, `no upload without a new frame (${feed.uploads} > ${feed.pictures})`);
    assert.equal(feed.readBack, 0, 'no video frame read back through a 2D canvas');

    await expectTurn(page, () => face(10), 'phone-04-turned');
    await face(0);

    await B.tap(page, 'ShotButton');
    await B.waitForObject(page, 'ShareButton');
    await B.frames(page, 20);
    const before = await B.decode(page, await B.shot(page, out, 'phone-05-shot.png'));
    const w = 360, h = 640;  // CSS pixels
    // Short steps, as a finger moves from one frame to the next.
    const line = (y) => Array.from({ length: 16 }, (_, i) => [w * (0.2 + i * 0.03), h * y]);
    const light = line(0.3), dark = line(0.65);
    await B.tap(page, 'LightButton');
    await B.stroke(page, light);
    await B.tap(page, 'DarkButton');
    await B.stroke(page, dark);
    const painted = await B.decode(page, await B.shot(page, out, 'phone-06-strokes.png'));
    const sum = (p) => p[0] + p[1] + p[2];
    const at = (pic, [x, y]) => pic.rgba(x * 2, y * 2);
    for (const i of [2, 8, 13]) {
      assert.ok(sum(at(painted, light[i])) > sum(at(before, light[i])) + 60, `the light stroke lightens (${i})`);
      assert.ok(sum(at(painted, dark[i])) < sum(at(before, dark[i])) - 60, `the dark stroke darkens (${i})`);
    }

    await B.tap(page, 'ShareButton');
    await B.waitFor(page, () => window.sharedByTest.length > 0, 'the share');
    const shared = await page.evaluate(() => window.sharedByTest[0]);
    assert.equal(shared.files.length, 1);
    assert.equal(shared.files[0].type, 'image/png');
    assert.match(shared.files[0].name, /^\d{4}-\d\d-\d\d-\d{6}\.png$/);
    assert.ok(shared.text.includes('\n'), 'the share text has its lines');
    const picture = await B.decode(page, Buffer.from(shared.files[0].bytes));
    assert.deepEqual([picture.width, picture.height], [720, 1280], 'a PNG of the screen\'s size');
    await page.context_.close();
  });

  test('the settings are kept across a reload', async () => {
    const page = await B.openPage(browser, url);
    await B.answerConsent(page);
    await B.tap(page, 'JapaneseToggle');
    await B.frames(page, 10);
    const jaHome = await B.shot(page, out, 'reload-01-japanese.png');
    // Start keeps the settings, as a phone's app does when it leaves its home screen.
    await B.tap(page, 'StartButton');
    await B.waitForObject(page, 'ShotButton');
    await B.waitFor(page, () => {
      try { return FS.readFile('/store/data/prefs.json').length > 0; } catch (e) { return false; }
    }, 'the settings written');
    // The page saves its folders after the write; a reload then reads them back.
    await B.frames(page, 30);
    await page.reload();
    await B.waitFor(page, () => window.Module && Module.ostrelleStarted === true, 'the app again');
    await B.waitForObject(page, 'StartButton');
    await B.frames(page, 30);
    const again = await B.shot(page, out, 'reload-02-after.png');
    assert.equal(await B.locate(page, 'OkButton'), null, 'no consent question the second time');
    const a = await B.decode(page, jaHome), b = await B.decode(page, again);
    // Same screen, same language: the title bar's pixels match.
    let same = 0, all = 0;
    for (let x = 0; x < a.width; x += 8)
      for (let y = 0; y < a.height * 0.12; y += 8) {
        all++;
        if (a.rgba(x, y).every((v, i) => Math.abs(v - b.rgba(x, y)[i]) < 8)) same++;
      }
    assert.ok(same / all > 0.95, `the home screen comes back as it was (${same}/${all})`);
    await page.context_.close();
  });

  test('Back opens the quit question, and quitting ends on a page that says so', async () => {
    const page = await B.openPage(browser, url);
    await B.answerConsent(page);
    await page.goBack();
    await B.waitForObject(page, 'QuitOkButton');
    await B.shot(page, out, 'quit-01-question.png');
    await B.tap(page, 'QuitOkButton');
    await B.waitFor(page, () => Module.ostrelleEnded === 'quit', 'the end page');
    const text = await page.$eval('#end', (e) => (e.hidden ? '' : e.textContent));
    assert.match(text, /ended/);
    await B.shot(page, out, 'quit-02-ended.png');
    await page.context_.close();
  });

  test('a browser without WebGL 2 ends on a page that says so', async () => {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.evaluateOnNewDocument(() => {
      const get = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return kind === 'webgl2' ? null : get.call(this, kind, ...rest);
      };
    });
    await page.goto(url);
    await page.waitForFunction(() => window.Module && Module.ostrelleEnded === 'nowebgl', { timeout: 30000 });
    const text = await page.$eval('#end', (e) => (e.hidden ? '' : e.textContent));
    assert.match(text, /offers no WebGL 2/);
    await context.close();
  });

  test('a phone-sized screen in portrait and in landscape', async () => {
    const page = await B.openPage(browser, url);
    await B.answerConsent(page);
    await B.tap(page, 'StartButton');
    await B.waitForObject(page, 'ShotButton');
    for (const [name, viewport] of [['landscape', { ...B.PHONE, width: 640, height: 360 }],
      ['portrait', B.PHONE]]) {
      await page.setViewport(viewport);
      await B.frames(page, 30);
      const pic = await B.decode(page, await B.shot(page, out, `shape-${name}.png`));
      assert.deepEqual([pic.width, pic.height], [viewport.width * 2, viewport.height * 2]);
      const size = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
      assert.deepEqual(size, [viewport.width * 2, viewport.height * 2], 'the canvas at the pixel ratio');
      const shutter = await B.locate(page, 'ShotButton');
      assert.ok(shutter && shutter.x > 0 && shutter.x < viewport.width && shutter.y > 0 &&
        shutter.y < viewport.height, `the shutter is on the ${name} screen`);
      assert.ok(isRed(pic.rgba(pic.width * 0.1, pic.height * 0.15)), `red above in ${name}`);
      assert.ok(isBlue(pic.rgba(pic.width * 0.1, pic.height * 0.75)), `blue below in ${name}`);
    }
    await page.context_.close();
  });
});

const NOTICE = 'Camera Canvas/CameraUI/CameraNotice/Panel';

/// The camera-failure notice is up: its panel is on screen, the live picture is not (the
/// fake camera's red), and the log names the browser's error with the app's code for it.
async function expectNotice(page, name, code, shotName) {
  await B.waitForObject(page, NOTICE);
  await B.frames(page, 10);
  const panel = await B.locate(page, NOTICE);
  const pic = await B.decode(page, await B.shot(page, out, shotName));
  // Its dark panel across the screen, near both ends (its text is in the middle).
  for (const x of [0.08, 0.92]) {
    const p = pic.rgba(pic.width * x, panel.y * 2);
    assert.ok(p[0] + p[1] + p[2] < 150, `the notice's dark panel is drawn (${p} at ${x})`);
  }
  assert.ok(!isRed(pic.rgba(pic.width * 0.15, pic.height * 0.2)), 'no picture of the camera');
  const line = new RegExp(`the browser's camera: ${name}.*\\(${code}\\)`);
  assert.ok(page.log.some((l) => line.test(l)), `the log names ${name} as ${code}`);
}

async function toCameraScreen(page) {
  await B.answerConsent(page);
  await B.tap(page, 'StartButton');
  await B.waitForObject(page, 'ReturnButton');
}

describe('a phone whose camera is denied', () => {
  let browser;
  before(async () => { browser = await B.launch({ camera, deny: true }); });
  after(async () => browser && browser.close());

  test('the camera screen says the camera is not available, and the app goes on', async () => {
    const page = await B.openPage(browser, url);
    await toCameraScreen(page);
    await expectNotice(page, 'NotAllowedError', 'NoCameraDevice', 'denied-01-camera.png');
    await B.tap(page, 'ReturnButton');
    await B.waitForObject(page, 'StartButton');
    await B.shot(page, out, 'denied-02-home.png');
    // Back on the camera screen, the browser is asked again and the notice comes back.
    await B.tap(page, 'StartButton');
    await expectNotice(page, 'NotAllowedError', 'NoCameraDevice', 'denied-03-again.png');
    await page.context_.close();
  });
});

describe('cameras that fail in other ways', () => {
  let browser;
  before(async () => { browser = await B.launch({ camera }); });
  after(async () => browser && browser.close());

  for (const [name, code] of [['NotFoundError', 'NoCameraDevice'],
    ['NotReadableError', 'Unspecified'], ['OverconstrainedError', 'NoCameraDevice']]) {
    test(`getUserMedia's ${name} shows the notice (${code})`, async () => {
      const page = await B.openPage(browser, url, {
        beforeLoad: (p) => p.evaluateOnNewDocument((error) => {
          navigator.mediaDevices.getUserMedia = () =>
            Promise.reject(new DOMException('refused by the test', error));
        }, name),
      });
      await toCameraScreen(page);
      await expectNotice(page, name, code, `failed-${name}.png`);
      await page.context_.close();
    });
  }
});

describe('shares the browser turns down, cancels or cannot make', () => {
  let browser;
  before(async () => { browser = await B.launch({ camera }); });
  after(async () => browser && browser.close());

  test('refused: the failure popup; cancelled: nothing; no file sharing: the PNG downloaded', async () => {
    const downloads = join(out, 'downloads');
    rmSync(downloads, { recursive: true, force: true });
    mkdirSync(downloads, { recursive: true });
    const page = await B.openPage(browser, url, {
      beforeLoad: (p) => p.evaluateOnNewDocument(() => {
        window.shareAnswer = 'refuse';
        navigator.canShare = () => window.shareAnswer !== 'none';
        navigator.share = async () => {
          if (window.shareAnswer === 'refuse') throw new DOMException('not now', 'NotAllowedError');
          if (window.shareAnswer === 'cancel') throw new DOMException('cancelled', 'AbortError');
        };
      }),
    });
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior',
      { behavior: 'allow', downloadPath: downloads, browserContextId: page.browserContext().id });
    await toCameraScreen(page);
    // The shutter takes a shot once the camera's pictures show.
    await B.waitFor(page, () => Module.ostrelleCamera.uploads > 0, 'the camera\'s picture');
    const share = async (answer, n) => {
      await page.evaluate((a) => { window.shareAnswer = a; }, answer);
      await B.tap(page, 'ShotButton');
      await B.tap(page, 'ShareButton');
      await B.waitFor(page, (k) => Module.ostrelleShared.length >= k, `share ${n}`, 30000, n);
      await B.frames(page, 30);
      return page.evaluate((k) => Module.ostrelleShared[k - 1], n);
    };

    assert.equal((await share('refuse', 1)).how, 'refused');
    await B.waitForObject(page, 'OkButton');
    await B.shot(page, out, 'share-01-refused.png');
    assert.ok(page.log.some((l) => /BrevanCamera: the share failed: NotAllowedError: not now/.test(l)),
      'the refusal is logged with the browser\'s reason');
    await B.closePopup(page);

    assert.equal((await share('cancel', 2)).how, 'cancel');
    assert.equal(await B.locate(page, 'OkButton'), null, 'a cancelled share is no failure');

    const saved = await share('none', 3);
    assert.equal(saved.how, 'download');
    assert.match(saved.name, /^\d{4}-\d\d-\d\d-\d{6}(-\d+)?\.png$/);
    const file = join(downloads, saved.name);
    for (let i = 0; i < 50 && !existsSync(file); i++) await B.frames(page, 5);
    assert.ok(existsSync(file), `the picture is downloaded as ${saved.name}`);
    assert.deepEqual([...readFileSync(file).subarray(0, 4)], [0x89, 0x50, 0x4e, 0x47], 'a PNG');
    assert.equal(await B.locate(page, 'OkButton'), null, 'a download is no failure');
    await page.context_.close();
  });
});

/// The mountain's place before and after the view turns left by about 10 degrees: it moves
/// to the right across the picture and stays on the horizon.
async function expectTurn(page, turn, name) {
  const m0 = mountainOf(await B.decode(page, await B.shot(page, out, `${name}-1.png`)));
  await turn();
  const pic = await B.decode(page, await B.shot(page, out, `${name}-2.png`));
  const m1 = mountainOf(pic);
  assert.ok(m0.count > 50 && m1.count > 50, 'the mountain is in view before and after');
  assert.ok(m1.x - m0.x > pic.width * 0.05, `the mountain moved across (${m0.x} -> ${m1.x})`);
  assert.ok(Math.abs(m1.top - m0.top) <= pic.height * 0.02,
    `the mountain stays on the horizon (top ${m0.top} -> ${m1.top})`);
}

describe('the orientation from elsewhere', () => {
  let browser;
  before(async () => { browser = await B.launch({ camera }); });
  after(async () => browser && browser.close());

  test('asked for on the tap on Start, within the tap; refused, a drag turns the view', async () => {
    const page = await B.openPage(browser, url, {
      beforeLoad: (p) => p.evaluateOnNewDocument(() => {
        window.orientationAsked = [];
        DeviceOrientationEvent.requestPermission = async () => {
          window.orientationAsked.push(navigator.userActivation.isActive);
          return 'denied';
        };
      }),
    });
    await B.answerConsent(page);
    await B.tap(page, 'JapaneseToggle');
    assert.deepEqual(await page.evaluate(() => window.orientationAsked), [], 'no other tap asks');
    await B.tap(page, 'StartButton');
    await B.waitForObject(page, 'ShotButton');
    assert.deepEqual(await page.evaluate(() => window.orientationAsked), [true],
      'asked once, by the tap on Start, while it is a user\'s gesture');
    await B.waitFor(page, () => Module.ostrelleOrientationPermission === 'denied', 'the refusal');
    await B.frames(page, 20);
    // One finger on the picture, dragged right to left: the view turns left.
    const drag = Array.from({ length: 9 }, (_, i) => [250 - i * 5, 220]);
    await expectTurn(page, () => B.stroke(page, drag), 'drag');
    // The same stroke on a shot paints it and turns nothing: back from the shot, the view is
    // where it was.
    const turned = mountainOf(await B.decode(page, await B.shot(page, out, 'drag-3.png')));
    await B.tap(page, 'ShotButton');
    await B.waitForObject(page, 'ReturnPaintButton');
    await B.stroke(page, drag);
    await B.tap(page, 'ReturnPaintButton');
    await B.waitForObject(page, 'ShotButton');
    await B.frames(page, 10);
    const back = await B.decode(page, await B.shot(page, out, 'drag-4.png'));
    const m = mountainOf(back);
    assert.ok(Math.abs(m.x - turned.x) <= back.width * 0.01,
      `a stroke on the shot leaves the view (mountain ${turned.x} -> ${m.x})`);
    await page.context_.close();
  });

  test('the Generic Sensor API\'s orientation sensor turns the view', async () => {
    let cdp;
    const page = await B.openPage(browser, url, {
      beforeLoad: async (p) => {
        cdp = await p.createCDPSession();
        await cdp.send('Emulation.setSensorOverrideEnabled',
          { enabled: true, type: 'relative-orientation' });
      },
    });
    // Upright, the back camera towards the horizon, turned `alpha` degrees about the vertical.
    const face = async (alpha) => {
      const h = alpha * Math.PI / 360, s = Math.SQRT1_2;
      const q = { x: Math.cos(h) * s, y: Math.sin(h) * s, z: Math.sin(h) * s, w: Math.cos(h) * s };
      await cdp.send('Emulation.setSensorOverrideReadings',
        { type: 'relative-orientation', reading: { quaternion: q } });
      await B.frames(page, 20);
    };
    await toCameraScreen(page);
    await face(0);
    assert.equal(await page.evaluate(() => Module.ostrelleSensor), 'RelativeOrientationSensor');
    await expectTurn(page, () => face(10), 'sensor');
    await page.context_.close();
  });
});
