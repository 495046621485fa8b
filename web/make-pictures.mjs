// The README's pictures of the app in a phone's browser: headless Chromium at 360 x 640 CSS
// pixels (a pixel ratio of 2), the home screen and the camera screen (the built-in camera) side
// by side, one picture per language, as docs/browser-<language>.png. Run it again after a
// screen changes and commit the pictures.
//   node web/make-pictures.mjs DIST [DOCS]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { serve } from './serve.mjs';
import * as B from './test/browser.mjs';

const [dist, docs = 'docs'] = process.argv.slice(2).map((p) => resolve(p));
if (!dist) {
  console.error('usage: make-pictures.mjs DIST [DOCS]');
  process.exit(2);
}
const PORT = 8957;
const work = mkdtempSync(join(tmpdir(), 'ostrelle-pictures-'));
const server = await serve(dist, PORT);
const browser = await B.launch();
try {
  for (const lang of ['en', 'ja']) {
    const page = await B.openPage(browser, `http://127.0.0.1:${PORT}/`, { query: `?lang=${lang}&camera=synthetic` });
    await B.answerConsent(page);
    await B.frames(page, 30);
    await B.shot(page, work, 'home.png');
    await B.tap(page, 'StartButton');
    await B.waitForObject(page, 'ShotButton');
    await B.frames(page, 60);
    await B.shot(page, work, 'camera.png');
    await page.context_.close();
    // 270 x 480 each, 256 colours, no metadata: small, and the same from run to run.
    const file = join(docs, `browser-${lang}.png`);
    execFileSync('convert', [join(work, 'home.png'), join(work, 'camera.png'), '-resize', '270x480',
      '-bordercolor', 'white', '-border', '6', '+append', '-strip', '-colors', '256',
      '-define', 'png:compression-level=9', file]);
    console.log(`make-pictures: ${file}`);
  }
} finally {
  await browser.close();
  server.close();
  rmSync(work, { recursive: true, force: true });
}
