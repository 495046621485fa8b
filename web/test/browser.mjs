// What the page's tests share: Debian's Chromium started headless through puppeteer-core, the
// page served with its isolation headers, taps on the app's objects by name, and pixels read
// from screenshots.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { serve } from '../serve.mjs';

export const CHROMIUM = process.env.OSTRELLE_CHROMIUM || '/usr/bin/chromium';

// A phone's screen in CSS pixels, at a phone's pixel ratio.
export const PHONE = { width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

/// The fake camera: 640x480, red over its top half and blue over its bottom half, so a picture
/// shown upside down or mirrored top to bottom is plain to see.
export function makeCameraFile(dir) {
  const file = join(dir, 'red-over-blue.y4m');
  if (existsSync(file)) return file;
  mkdirSync(dir, { recursive: true });
  execFileSync('ffmpeg', ['-loglevel', 'error', '-y',
    '-f', 'lavfi', '-i', 'color=c=red:s=640x240:r=30',
    '-f', 'lavfi', '-i', 'color=c=blue:s=640x240:r=30',
    '-filter_complex', 'vstack', '-frames:v', '30', '-pix_fmt', 'yuv420p', file]);
  return file;
}

export async function startServer(dist) {
  const server = await serve(dist, 0);
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

export async function launch({ camera = null, deny = false } = {}) {
  const args = ['--headless=new', '--no-sandbox', '--use-gl=angle', '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader', '--autoplay-policy=no-user-gesture-required',
    '--use-fake-device-for-media-stream'];
  if (!deny) args.push('--use-fake-ui-for-media-stream');
  if (camera) args.push(`--use-file-for-fake-video-capture=${camera}`);
  return puppeteer.launch({ executablePath: CHROMIUM, headless: true, args });
}

/// A page of its own (its own storage), logging the program's lines for the failure's story.
export async function openPage(browser, url, { viewport = PHONE, query = '', beforeLoad, context } = {}) {
  const ctx = context || await browser.createBrowserContext();
  const page = await ctx.newPage();
  page.log = [];
  page.on('console', (m) => page.log.push(m.text()));
  page.on('pageerror', (e) => page.log.push(`pageerror: ${e.message}`));
  await page.setViewport(viewport);
  if (beforeLoad) await beforeLoad(page);
  await page.goto(url + query);
  await waitFor(page, () => window.Module && Module.ostrelleStarted === true, 'the app to start');
  page.context_ = ctx;
  return page;
}

export async function waitFor(page, fn, what, timeout = 30000, ...args) {
  try {
    await page.waitForFunction(fn, { timeout, polling: 100 }, ...args);
  } catch (e) {
    throw new Error(`waiting for ${what}: ${e.message}\n--- page log ---\n${page.log.slice(-30).join('\n')}`);
  }
}

/// Lets `n` animation frames (engine frames) pass.
export async function frames(page, n) {
  await page.evaluate((count) => new Promise((done) => {
    let left = count;
    const step = () => (--left <= 0 ? done() : requestAnimationFrame(step));
    requestAnimationFrame(step);
  }), n);
}

/// Where an active object shows, in CSS pixels, or null.
export async function locate(page, name) {
  return page.evaluate((target) => {
    const at = Module._malloc(8);
    const found = Module.ccall('ostrelle_web_locate', 'number', ['string', 'number'], [target, at]);
    const xy = new Float32Array(wasmMemory.buffer, at, 2).slice();
    Module._free(at);
    if (!found) return null;
    const ratio = window.devicePixelRatio || 1;
    return { x: xy[0] / ratio, y: xy[1] / ratio };
  }, name);
}

export async function waitForObject(page, name, timeout = 30000) {
  await waitFor(page, (target) => {
    const at = Module._malloc(8);
    const found = Module.ccall('ostrelle_web_locate', 'number', ['string', 'number'], [target, at]);
    Module._free(at);
    return found === 1;
  }, `'${name}' on screen`, timeout, name);
}

/// A finger's tap on the object, through the browser's own touch events.
export async function tap(page, name) {
  await waitForObject(page, name);
  const p = await locate(page, name);
  await page.touchscreen.tap(p.x, p.y);
  await frames(page, 3);
}

/// One finger drawn through `points` (CSS pixels), a frame or two per step.
export async function stroke(page, points) {
  await page.touchscreen.touchStart(points[0][0], points[0][1]);
  await frames(page, 2);
  for (const [x, y] of points.slice(1)) {
    await page.touchscreen.touchMove(x, y);
    await frames(page, 2);
  }
  await page.touchscreen.touchEnd();
  await frames(page, 3);
}

export async function shot(page, out, name) {
  const png = await page.screenshot();
  if (out) writeFileSync(join(out, name), png);
  return png;
}

/// Pixels of a PNG, decoded by the page: an object with width, height and rgba(x, y).
export async function decode(page, png) {
  const data = await page.evaluate(async (b64) => {
    const blob = await (await fetch(`data:image/png;base64,${b64}`)).blob();
    const bitmap = await createImageBitmap(blob);
    const c = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = c.getContext('2d');
    g.drawImage(bitmap, 0, 0);
    const px = g.getImageData(0, 0, bitmap.width, bitmap.height).data;
    let s = '';
    for (let i = 0; i < px.length; i += 8192) s += String.fromCharCode.apply(null, px.subarray(i, i + 8192));
    return { width: bitmap.width, height: bitmap.height, pixels: btoa(s) };
  }, Buffer.from(png).toString('base64'));
  const pixels = Buffer.from(data.pixels, 'base64');
  return {
    width: data.width,
    height: data.height,
    rgba(x, y) {
      const i = (Math.round(y) * data.width + Math.round(x)) * 4;
      return [pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]];
    },
  };
}

/// Closes the popup that is up (the consent question, a failure) with its OK button and waits
/// until it has gone. The popup takes taps only once it has come in: the tap is made again
/// while it is still there.
export async function closePopup(page) {
  await waitForObject(page, 'OkButton');
  for (let attempt = 0; attempt < 5 && await locate(page, 'OkButton'); attempt++) {
    await frames(page, 20);
    const p = await locate(page, 'OkButton');
    if (p) await page.touchscreen.tap(p.x, p.y);
    await frames(page, 20);
  }
  if (await locate(page, 'OkButton')) throw new Error('the popup does not close');
  await frames(page, 10);
}

/// Answers the consent question of a first start.
export async function answerConsent(page) {
  await closePopup(page);
}
