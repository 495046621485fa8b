// Serves the browser build on 127.0.0.1 with the two headers that give the page its threads
// (cross-origin isolation), gzip where the browser takes it, and nothing outside the folder.
//   node web/serve.mjs DIST [PORT]      (PORT 0 picks a free one; the address is printed)
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { gzipSync } from 'node:zlib';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream',
  '.json': 'application/json', '.png': 'image/png', '.txt': 'text/plain; charset=utf-8',
};

export function serve(dist, port = 8080, host = '127.0.0.1') {
  const root = resolve(dist);
  const zipped = new Map();  // path -> gzip bytes, made once
  const server = createServer(async (req, res) => {
    try {
      const url = new URL(req.url, 'http://localhost');
      let path = normalize(join(root, decodeURIComponent(url.pathname)));
      if (path !== root && !path.startsWith(root + sep)) {
        res.writeHead(403).end('forbidden');
        return;
      }
      if ((await stat(path).catch(() => null))?.isDirectory()) path = join(path, 'index.html');
      const body = await readFile(path);
      const headers = {
        'Content-Type': TYPES[extname(path)] || 'application/octet-stream',
        'Cross-Origin-Opener-Policy': 'same-origin',
        'Cross-Origin-Embedder-Policy': 'require-corp',
        'Cache-Control': 'no-cache',
      };
      let out = body;
      if (/\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
        if (!zipped.has(path)) zipped.set(path, gzipSync(body, { level: 9 }));
        out = zipped.get(path);
        headers['Content-Encoding'] = 'gzip';
      }
      headers['Content-Length'] = out.length;
      res.writeHead(200, headers);
      res.end(req.method === 'HEAD' ? undefined : out);
    } catch (e) {
      res.writeHead(e.code === 'ENOENT' ? 404 : 500).end(e.code === 'ENOENT' ? 'not found' : 'error');
    }
  });
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, host, () => ok(server));
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [dist, port] = process.argv.slice(2);
  if (!dist) {
    console.error('usage: serve.mjs DIST [PORT]');
    process.exit(2);
  }
  const server = await serve(dist, Number(port ?? 8080)).catch((e) => {
    console.error(`serve: cannot listen on 127.0.0.1:${port ?? 8080}: ${e.message}`);
    process.exit(1);
  });
  console.log(`serving ${resolve(dist)} at http://127.0.0.1:${server.address().port}/`);
}
