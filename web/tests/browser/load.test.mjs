// How the page loads: its progress counts the bytes it reads against the sizes the build wrote,
// whatever the host compresses; it asks for every file by the version the build gave it; and a
// file that is missing or damaged, a program that does not start or fails, or an exception ends
// in a message naming what failed and phase "failed", never in a blank page or one left "running".
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { Browsers, launchBrowser, openPage, pageDir, servePage, waitForPhase } from './support.mjs';

const manifest = JSON.parse(fs.readFileSync(path.join(pageDir, 'manifest.json'), 'utf8')).files;
const fileOf = (name) => fs.readFileSync(path.join(pageDir, name));

test('the build writes each file\'s size and content hash, and index.html names its files by them', () => {
    for (const name of ['quenmere.wasm', 'Quenmere.krr', 'Quenmere.ogg', 'DejaVuSans.ttf', 'quenmere.js',
                        'quenmere-bridge.js', 'quenmere-page.js', 'quenmere.css']) {
        const bytes = fileOf(name);
        assert.equal(manifest[name]?.size, bytes.length, name);
        assert.equal(manifest[name].hash, crypto.createHash('sha256').update(bytes).digest('hex').slice(0, 20), name);
    }
    const html = fileOf('index.html').toString();
    for (const name of ['quenmere.js', 'quenmere-bridge.js', 'quenmere-page.js', 'quenmere.css'])
        assert.ok(html.includes(`"${name}?v=${manifest[name].hash}"`), `index.html names ${name} without its version`);
});

// The progress bar's text and value each time the text changes, from the first one on.
function watchProgress() {
    window.progressSeen = [];
    document.addEventListener('DOMContentLoaded', () => {
        const text = document.getElementById('progress-text');
        const bar = document.getElementById('progress');
        const record = () => window.progressSeen.push({ text: text.textContent, value: bar.value });
        new MutationObserver(record).observe(text, { childList: true, characterData: true, subtree: true });
    });
}

for (const kind of Browsers) {
    test(`${kind}: on a host that compresses, the progress counts what is read against the build's sizes`,
         { timeout: 180000 }, async () => {
        const server = await servePage({ gzip: true });
        const browser = await launchBrowser(kind);
        try {
            const page = await openPage(browser, 'about:blank');
            await page.evaluateOnNewDocument(watchProgress);
            const requests = [];
            const encodings = {};
            page.on('request', (r) => requests.push(r.url()));
            page.on('response', (r) => (encodings[new URL(r.url()).pathname.slice(1)] = r.headers()['content-encoding']));
            await page.goto(server.url, { waitUntil: 'load' });
            assert.equal(await waitForPhase(page, ['running', 'failed'], 120000), 'running', page.quenLog.join('\n'));
            assert.equal(encodings['quenmere.wasm'], 'gzip', 'the host did not compress');

            const seen = await page.evaluate(() => window.progressSeen);
            const megabytes = (manifest['quenmere.wasm'].size + manifest['Quenmere.krr'].size +
                               manifest['Quenmere.ogg'].size + manifest['DejaVuSans.ttf'].size) / 1048576;
            assert.ok(seen.length >= 3, `the progress moved ${seen.length} times`);
            for (const { text, value } of seen) {
                const [, done, total] = text.match(/^Loading… ([\d.]+) of ([\d.]+) MB$/) || [];
                assert.ok(done, `progress text "${text}"`);
                assert.equal(Number(total), Number(megabytes.toFixed(1)), text);
                assert.ok(Number(done) <= Number(total), text);
                assert.ok(value >= 0 && value <= 1 && Math.abs(value * megabytes - Number(done)) <= 0.051,
                          `the bar at ${value} with "${text}"`);
            }
            assert.equal(seen.at(-1).value, 1);
            assert.equal(seen.at(-1).text, `Loading… ${megabytes.toFixed(1)} of ${megabytes.toFixed(1)} MB`);

            // Every file but the page and its manifest at the address of its content.
            for (const url of requests.filter((u) => u.startsWith(server.url))) {
                const { pathname, searchParams } = new URL(url);
                const name = pathname.slice(1);
                if (name === '' || name === 'manifest.json') continue;
                assert.equal(searchParams.get('v'), manifest[name]?.hash, `${url} without its version`);
            }
        } finally {
            await browser.close();
            server.close();
        }
    });

    test(`${kind}: a missing or damaged file, a program that does not start or fails and an exception each say what failed`,
         { timeout: 300000 }, async () => {
        const damagedWasm = Buffer.from(fileOf('quenmere.wasm'));
        damagedWasm.write('junk', 0); // the same size, no WebAssembly
        const cases = [
            { name: 'quenmere.js missing', override: { 'quenmere.js': null }, message: /quenmere\.js is missing/ },
            { name: 'quenmere-bridge.js missing', override: { 'quenmere-bridge.js': null },
              message: /quenmere-bridge\.js is missing/ },
            { name: 'quenmere-page.js missing', override: { 'quenmere-page.js': null },
              message: /quenmere-page\.js is missing/ },
            { name: 'quenmere.js damaged', override: { 'quenmere.js': Buffer.from('var createQuenmere = (;') },
              message: /quenmere\.js is missing or damaged/, errors: /SyntaxError|expected expression|Unexpected token/i },
            { name: 'manifest.json missing', override: { 'manifest.json': null }, message: /manifest\.json: 404/ },
            { name: 'quenmere.wasm missing', override: { 'quenmere.wasm': null }, message: /quenmere\.wasm: 404/ },
            { name: 'Quenmere.krr missing', override: { 'Quenmere.krr': null }, message: /Quenmere\.krr: 404/ },
            { name: 'Quenmere.krr cut short', override: { 'Quenmere.krr': fileOf('Quenmere.krr').subarray(0, 1000) },
              message: /Quenmere\.krr: 1000 bytes where the build wrote/ },
            { name: 'Quenmere.ogg of another build',
              override: { 'Quenmere.ogg': Buffer.concat([fileOf('Quenmere.ogg'), Buffer.alloc(5000)]) },
              message: /Quenmere\.ogg: more than the \d+ bytes the build wrote/ },
            { name: 'quenmere.wasm damaged', override: { 'quenmere.wasm': damagedWasm },
              message: /quenmere\.wasm\) could not start: .*(CompileError|magic)/,
              errors: /Aborted|CompileError|magic/ },
            { name: 'a program that fails', override: {}, query: `?args=${encodeURIComponent('--no-such-option')}`,
              message: /The show stopped with status 2: quenmere: --no-such-option: unknown option/ },
            { name: 'an exception while the program runs', override: {},
              message: /The show stopped: a fault nobody caught/, errors: /a fault nobody caught/,
              // A script of the page's own (one of the test's would reach the page as "Script error.").
              provoke: (page) => page.addScriptTag({
                  content: 'setTimeout(() => { throw new Error("a fault nobody caught"); });' }) },
        ];
        const browser = await launchBrowser(kind);
        try {
            for (const c of cases) {
                const server = await servePage({ override: c.override });
                try {
                    const page = await openPage(browser, server.url + (c.query || ''));
                    page.expectErrors(/404|Not Found|Loading failed for the <script>/);
                    if (c.errors) page.expectErrors(c.errors);
                    if (c.provoke) {
                        // The program running: its setup form is there.
                        await page.waitForSelector('#setup [data-kind]', { visible: true, timeout: 120000 });
                        await c.provoke(page);
                    }
                    // A page that went on regardless would stay "running": the wait then fails.
                    assert.equal(await waitForPhase(page, ['failed', 'ended', 'unsupported'], 60000), 'failed',
                                 `${c.name}:\n${page.quenLog.join('\n')}`);
                    const message = await page.$eval('#message', (e) => (e.checkVisibility() ? e.textContent : ''));
                    assert.match(message, c.message, c.name);
                    assert.equal(await page.$eval('#loading', (e) => e.checkVisibility()), false, c.name);
                    // A program that had started is stopped, not left going behind the message.
                    if (c.provoke)
                        assert.ok((await page.evaluate(() => window.quen.log)).some((l) => l.startsWith('Aborted(')),
                                  `${c.name}: the program was not stopped`);
                    await page.close();
                } finally {
                    server.close();
                }
            }
        } finally {
            await browser.close();
        }
    });
}
