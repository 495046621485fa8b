// Serves the browser build with the two headers that give the page its threads (cross-origin
// isolation), the build's brotli files (X.br beside X) where the browser takes brotli and gzip
// where it takes only that, validators for the browser's cache, and nothing outside the folder.
//   node web/serve.mjs DIST [PORT]         on 127.0.0.1 (PORT 0 picks a free one)
//   node web/serve.mjs --lan DIST [PORT]   over HTTPS on this machine's address in the local
//                                          network, for a phone there (default port 8443)
// With --lan the certificate is made once with OpenSSL into the user's config folder
// ($XDG_CONFIG_HOME/ostrelle/web-cert, or ~/.config/...), made again when the address changes.
import { execFileSync, spawnSync } from 'node:child_process';
import { createHash, X509Certificate } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { readFile, stat } from 'node:fs/promises';
import { createServer as createHttp } from 'node:http';
import { createServer as createHttps } from 'node:https';
import { homedir, networkInterfaces } from 'node:os';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { brotliDecompressSync, gzipSync } from 'node:zlib';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream',
  '.json': 'application/json', '.png': 'image/png', '.txt': 'text/plain; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
};

// What the page asks for first, in the order it wants it, the small files first: the loading
// sheet's icon, the sizes for its bar, the script (it starts the program's threads while the
// rest arrives), the first pack, then the wasm, which compiles as it comes.
const PRELOADS = ['<icons/icon-192.png>; rel=preload; as=image',
  ...['build.json', 'ostrelle.js', 'ostrelle.data', 'ostrelle.wasm']
    .map((name) => `<${name}>; rel=preload; as=fetch; crossorigin=anonymous`)].join(', ');

/// The file's brotli form beside it (X.br), if there is one and it holds the file's bytes: a
/// stale one (the file changed after it was made) is not sent.
async function brotliOf(path, body) {
  const packed = await readFile(`${path}.br`).catch(() => null);
  if (!packed) return null;
  try {
    return brotliDecompressSync(packed).equals(body) ? packed : null;
  } catch (e) {
    return null;
  }
}

/// The request handler. `isolation: false` leaves the two headers out, as a plain static host
/// does (the service worker then adds them).
export function handler(dist, { isolation = true } = {}) {
  const root = resolve(dist);
  const files = new Map();  // path -> { mtime, body, brotli, gzip, etag }, made once per version
  return async (req, res) => {
    try {
      const url = new URL(req.url, 'http://localhost');
      let path = normalize(join(root, decodeURIComponent(url.pathname)));
      if (path !== root && !path.startsWith(root + sep)) {
        res.writeHead(403).end('forbidden');
        return;
      }
      let info = await stat(path).catch(() => null);
      if (info?.isDirectory()) {
        path = join(path, 'index.html');
        info = await stat(path).catch(() => null);
      }
      if (!info) throw Object.assign(new Error('not found'), { code: 'ENOENT' });
      let file = files.get(path);
      if (!file || file.mtime !== info.mtimeMs) {
        const body = await readFile(path);
        file = { mtime: info.mtimeMs, body, brotli: await brotliOf(path, body), gzip: null,
          etag: `"${createHash('sha256').update(body).digest('base64url').slice(0, 22)}"` };
        files.set(path, file);
      }
      const headers = {
        'Content-Type': TYPES[extname(path)] || 'application/octet-stream',
        'Cache-Control': 'no-cache',
        ETag: file.etag,
        Vary: 'Accept-Encoding',
      };
      if (isolation) {
        headers['Cross-Origin-Opener-Policy'] = 'same-origin';
        headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
        // The page runs isolated here: the browser asks for the program's files with the
        // page's first bytes, before it has parsed any of it (the page asks again for a host
        // that does not say this; the browser takes the one answer for both).
        if (path.endsWith(`${sep}index.html`)) headers.Link = PRELOADS;
      }
      if (req.headers['if-none-match'] === file.etag) {
        res.writeHead(304, headers).end();
        return;
      }
      let out = file.body;
      const accepted = req.headers['accept-encoding'] || '';
      if (file.brotli && /\bbr\b/.test(accepted)) {
        out = file.brotli;
        headers['Content-Encoding'] = 'br';
      } else if (/\bgzip\b/.test(accepted)) {
        file.gzip ??= gzipSync(file.body, { level: 9 });
        out = file.gzip;
        headers['Content-Encoding'] = 'gzip';
      }
      headers['Content-Length'] = out.length;
      res.writeHead(200, headers);
      res.end(req.method === 'HEAD' ? undefined : out);
    } catch (e) {
      res.writeHead(e.code === 'ENOENT' ? 404 : 500).end(e.code === 'ENOENT' ? 'not found' : 'error');
    }
  };
}

function listen(server, port, host) {
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, host, () => ok(server));
  });
}

export function serve(dist, port = 8080, host = '127.0.0.1', options = {}) {
  return listen(createHttp(handler(dist, options)), port, host);
}

/// This machine's first IPv4 address in a local network, or null.
export function lanAddress() {
  for (const list of Object.values(networkInterfaces()))
    for (const a of list || []) if (a.family === 'IPv4' && !a.internal) return a.address;
  return null;
}

export function certFolder(env = process.env) {
  return join(env.XDG_CONFIG_HOME || join(homedir(), '.config'), 'ostrelle', 'web-cert');
}

/// The certificate and key for `address`, made with OpenSSL unless the folder has one that
/// names the address and is still valid for a week.
export function ensureCertificate(address, folder = certFolder()) {
  const cert = join(folder, 'cert.pem'), key = join(folder, 'key.pem');
  if (existsSync(cert) && existsSync(key)) {
    try {
      const x = new X509Certificate(readFileSync(cert));
      const fresh = new Date(x.validTo).getTime() > Date.now() + 7 * 24 * 3600 * 1000;
      if (fresh && x.checkIP(address)) return { cert, key, made: false };
    } catch (e) {
      // unreadable: made again below
    }
  }
  mkdirSync(folder, { recursive: true, mode: 0o700 });
  execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1',
    '-nodes', '-days', '397', '-keyout', key, '-out', cert, '-subj', '/CN=Ostrelle on this network',
    '-addext', `subjectAltName=IP:${address},IP:127.0.0.1,DNS:localhost`,
    '-addext', 'extendedKeyUsage=serverAuth'], { stdio: ['ignore', 'ignore', 'pipe'] });
  return { cert, key, made: true };
}

export async function serveLan(dist, port = 8443, address = lanAddress(), folder = certFolder()) {
  if (!address) throw new Error('this machine has no address in a local network');
  const { cert, key, made } = ensureCertificate(address, folder);
  const server = createHttps({ cert: readFileSync(cert), key: readFileSync(key) }, handler(dist));
  await listen(server, port, address);
  return { server, url: `https://${address}:${server.address().port}/`, cert, made };
}

/// The address as a QR code for the terminal, from Debian's qrencode; null without it.
function qrCode(text) {
  const r = spawnSync('qrencode', ['-t', 'ANSIUTF8', '-m', '2', text], { encoding: 'utf8' });
  return r.status === 0 ? r.stdout : null;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const args = process.argv.slice(2);
  const lan = args[0] === '--lan';
  if (lan) args.shift();
  const [dist, port] = args;
  if (!dist) {
    console.error('usage: serve.mjs [--lan] DIST [PORT]');
    process.exit(2);
  }
  if (lan) {
    const address = process.env.OSTRELLE_LAN_ADDRESS || lanAddress();
    const { url, cert, made } = await serveLan(dist, Number(port ?? 8443), address).catch((e) => {
      console.error(`serve: ${e.message}`);
      process.exit(1);
    });
    console.log(`serving ${resolve(dist)} at ${url}`);
    const qr = qrCode(url);
    if (qr) process.stdout.write(qr);
    else console.log('(install qrencode for a QR code of the address)');
    console.log(`${made ? 'made a certificate' : 'certificate'}: ${cert}`);
    console.log('The certificate is this machine\'s own: on the phone, accept the browser\'s warning ' +
      '(Advanced, then Proceed / Show Details, then visit) once for this address.');
  } else {
    const server = await serve(dist, Number(port ?? 8080)).catch((e) => {
      console.error(`serve: cannot listen on 127.0.0.1:${port ?? 8080}: ${e.message}`);
      process.exit(1);
    });
    console.log(`serving ${resolve(dist)} at http://127.0.0.1:${server.address().port}/`);
  }
}
