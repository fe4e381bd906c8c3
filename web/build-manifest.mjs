// The page's manifest and its index.html, written when the page's files are in place:
//
//   node build-manifest.mjs PAGE_DIR INDEX_HTML
//
// PAGE_DIR/manifest.json gives each file the page loads its size as the page reads it (decoded,
// whatever compression a host adds on the way) and a hash of its content:
//   {"files": {"quenmere.wasm": {"size": 123, "hash": "0123456789abcdef0123"}, ...}}
// The page counts its progress against these sizes and asks for every file as NAME?v=HASH, and
// PAGE_DIR/index.html is INDEX_HTML with the same ?v=HASH on each of its own files: a new build
// changes the addresses of what it changed, so no cache can give a page a file of an older build.
// index.html and manifest.json themselves keep their names; a host should have them revalidated.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

// What the page loads besides index.html: its scripts and style, and the data it fetches.
const Files = ['quenmere-page.js', 'quenmere-bridge.js', 'quenmere.js', 'quenmere.css',
               'quenmere.wasm', 'Quenmere.krr', 'Quenmere.ogg', 'DejaVuSans.ttf'];

const [pageDir, indexSource] = process.argv.slice(2);
if (!pageDir || !indexSource) {
    console.error('usage: node build-manifest.mjs PAGE_DIR INDEX_HTML');
    process.exit(2);
}

const files = {};
for (const name of Files) {
    const bytes = fs.readFileSync(path.join(pageDir, name));
    const hash = crypto.createHash('sha256').update(bytes).digest('hex').slice(0, 20);
    files[name] = { size: bytes.length, hash };
}

// Every src and href of index.html that names one of the files gets its version; one that names
// a file the page does not have is a mistake of the page, caught here rather than by a viewer.
const html = fs.readFileSync(indexSource, 'utf8').replace(/\b(src|href)="([^"]*)"/g, (whole, attribute, url) => {
    if (/^[a-z]+:|^#|^\//i.test(url)) return whole; // data:, other hosts, anchors
    if (!files[url]) throw new Error(`${indexSource}: ${attribute}="${url}" names no file of the page`);
    return `${attribute}="${url}?v=${files[url].hash}"`;
});

// Written whole, then renamed: a server never hands out half a manifest.
function write(name, text) {
    const file = path.join(pageDir, name);
    fs.writeFileSync(`${file}.part`, text);
    fs.renameSync(`${file}.part`, file);
}
write('manifest.json', JSON.stringify({ files }, null, 1) + '\n');
write('index.html', html);
