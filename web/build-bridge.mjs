// Bundles the bridge into one script that sets globalThis.QuenBridge:
//   node web/build-bridge.mjs OUT.js
// The WebAssembly decoders go inside it, so the page loads one file. The Vorbis decoder keeps
// its WebAssembly as raw characters in a string, which the bundle cannot escape; the file starts
// with a byte order mark so that browsers read it as UTF-8 whatever the page's encoding.
import * as esbuild from 'esbuild';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const out = process.argv[2];
if (!out) {
    console.error('usage: node build-bridge.mjs OUT.js');
    process.exit(2);
}

const result = await esbuild.build({
    entryPoints: [path.join(path.dirname(fileURLToPath(import.meta.url)), 'bridge/index.js')],
    outfile: out,
    bundle: true,
    format: 'iife',
    platform: 'browser',
    target: 'es2020',
    minify: true,
    legalComments: 'eof',
    loader: { '.wasm': 'binary' },
    logLevel: 'warning',
    write: false,
});
const bom = Buffer.from([0xef, 0xbb, 0xbf]);
fs.mkdirSync(path.dirname(path.resolve(out)), { recursive: true });
fs.writeFileSync(out, Buffer.concat([bom, result.outputFiles[0].contents]));
