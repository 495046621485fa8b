// The page's service worker: it keeps one build's files for offline starts and gives every
// answer it serves the headers of cross-origin isolation (the program's threads need them),
// so any static host serves the site as it is. web/make-site writes the build's id and its
// files (sizes and hashes) into the two lines below; a new build is a new worker.
const BUILD = '@BUILD@';
const FILES = @FILES@;

const CACHE = `ostrelle-${BUILD}`;
const ISOLATION = {
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
  'Cross-Origin-Resource-Policy': 'same-origin',
};

const scoped = (name) => new URL(name, self.registration.scope).href;

async function tellPages(message) {
  const pages = await self.clients.matchAll({ includeUncontrolled: true, type: 'window' });
  for (const page of pages) page.postMessage(message);
}

// One file of the build, read through (the pages see the bytes come in) and checked against
// the build's hash: a host half way through a deploy must not leave old and new files mixed.
// The browser's cache is asked first (the page has just fetched the same files); a copy there
// that is not this build's is fetched again from the host.
async function fetchChecked(file, progress) {
  return (await fetchOnce(file, 'force-cache', progress)) ||
    (await fetchOnce(file, 'no-cache', progress)) ||
    Promise.reject(new Error(`${file.name} is not this build's`));
}

async function fetchOnce({ name, size, sha256 }, mode, progress) {
  const response = await fetch(scoped(name), { cache: mode });
  if (!response.ok) throw new Error(`${name}: ${response.status}`);
  const reader = response.body.getReader();
  const chunks = [];
  let length = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    chunks.push(value);
    length += value.byteLength;
    progress(value.byteLength);
  }
  const bytes = new Uint8Array(length);
  let at = 0;
  for (const c of chunks) { bytes.set(c, at); at += c.byteLength; }
  const digest = btoa(String.fromCharCode(...new Uint8Array(await crypto.subtle.digest('SHA-256', bytes))));
  if (length !== size || digest !== sha256) {
    progress(-length);
    return null;
  }
  // The bytes kept are the file's own: no encoding of the transfer stays on them.
  const headers = new Headers(response.headers);
  headers.delete('Content-Encoding');
  headers.set('Content-Length', String(length));
  return new Response(bytes, { status: 200, headers });
}

// All of the build or nothing: a failed file fails the install, and the worker before this
// one (if any) goes on serving its own build.
self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const total = FILES.reduce((sum, f) => sum + f.size, 0);
    let loaded = 0, told = 0;
    const progress = (n) => {
      loaded += n;
      if (loaded - told < 65536 && loaded < total) return;
      told = loaded;
      tellPages({ ostrelle: 'progress', build: BUILD, loaded, total });
    };
    try {
      const cache = await caches.open(CACHE);
      const answers = await Promise.all(FILES.map((f) => fetchChecked(f, progress)));
      await Promise.all(FILES.map((f, i) => cache.put(scoped(f.name), answers[i])));
    } catch (e) {
      await caches.delete(CACHE);
      tellPages({ ostrelle: 'failed', build: BUILD, reason: String(e.message || e) });
      throw e;
    }
  })());
});

// A page that has not started yet asks a waiting worker to take over, so that it starts the
// newest build (see index.html); a running page is never switched.
self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

// The new build is whole in its cache: the older builds' caches go.
self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('ostrelle-') && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

function isolated(response) {
  // Opaque and redirected answers cannot be rebuilt; they pass as they are.
  if (response.type === 'opaque' || response.type === 'opaqueredirect' || response.status === 0)
    return response;
  const headers = new Headers(response.headers);
  for (const [name, value] of Object.entries(ISOLATION)) headers.set(name, value);
  return new Response(response.body, { status: response.status, statusText: response.statusText, headers });
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  event.respondWith((async () => {
    // The page itself under any query (?lang=ja): the build's index.html.
    const page = request.mode === 'navigate' && /\/(index\.html)?$/.test(url.pathname);
    const key = page ? scoped('index.html') : url.origin + url.pathname;
    const kept = await caches.match(key, { cacheName: CACHE });
    if (kept) return isolated(kept);
    try {
      return isolated(await fetch(request));
    } catch (e) {
      return new Response('offline, and this file was never kept', { status: 504 });
    }
  })());
});
