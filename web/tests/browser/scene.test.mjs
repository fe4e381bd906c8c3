// The page builds the same scene as the native program, in each browser: the same objects,
// parameters, placement and random layouts, written as the same JSON by --dump-scene.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { Browsers, launchBrowser, openPage, runNative, scratchDir, servePage, waitForPhase } from './support.mjs';

let server, dir, native;
before(async () => {
    server = await servePage();
    dir = scratchDir('scene');
    const nativeFile = path.join(dir, 'native.json');
    runNative(['--dump-scene', nativeFile]);
    native = fs.readFileSync(nativeFile, 'utf8');
});
after(() => {
    server?.close();
    if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

for (const kind of Browsers)
    test(`${kind}: the scene dump of the page is the native one, byte for byte`, { timeout: 180000 }, async () => {
        const browser = await launchBrowser(kind);
        try {
            const page = await openPage(browser, `${server.url}?args=${encodeURIComponent('--dump-scene /scene.json')}`);
            const phase = await waitForPhase(page, ['ended', 'failed', 'unsupported']);
            assert.equal(phase, 'ended', page.quenLog.join('\n'));
            const dumped = await page.evaluate(() => window.quen.readFile('/scene.json'));
            assert.ok(dumped, 'the page wrote no scene dump');
            if (dumped !== native) {
                const a = dumped.split('\n'), b = native.split('\n');
                const line = a.findIndex((l, i) => l !== b[i]);
                assert.fail(`first difference at line ${line + 1}:\n page:   ${a[line]}\n native: ${b[line]}`);
            }
        } finally {
            await browser.close();
        }
    });
