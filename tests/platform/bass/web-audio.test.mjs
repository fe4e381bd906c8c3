// The library's Web Audio output in headless Chromium: the music plays, its position follows the
// audio context's clock (176,400 bytes a second, behind the wall clock by no more than the
// look-ahead and the output's latency), its level is the music's, and BASS_Stop silences the
// output and holds the position.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { launchBrowser, openPage, scratchDir } from '../../../web/tests/browser/support.mjs';

const probe = process.env.QUEN_BASS_WEB_PROBE;
const bridge = process.env.QUEN_BRIDGE;
const music = process.env.QUEN_MUSIC;

const page = `<!doctype html><meta charset="utf-8"><link rel="icon" href="data:,"><script src="quenmere-bridge.js"></script>
<script src="bass_web_probe.js"></script><script>
window.lines = [];
(async () => {
  const files = await Promise.all(['bass_web_probe.wasm', 'Quenmere.ogg'].map(async (n) => new Uint8Array(await (await fetch(n)).arrayBuffer())));
  const probe = await createBassProbe({ wasmBinary: files[0], noInitialRun: true,
    print: (l) => lines.push(l), printErr: (l) => lines.push('stderr: ' + l), onExit: () => lines.push('exit') });
  probe.FS.writeFile('/Quenmere.ogg', files[1]);
  probe.callMain(['Quenmere.ogg']);
})();
</script>`;

test('the music plays on the page and its position follows what is heard', async (t) => {
    assert.ok(probe && bridge && music, 'QUEN_BASS_WEB_PROBE, QUEN_BRIDGE and QUEN_MUSIC name the files');
    const folder = scratchDir('bass');
    fs.writeFileSync(path.join(folder, 'index.html'), page);
    fs.copyFileSync(probe, path.join(folder, 'bass_web_probe.js'));
    fs.copyFileSync(probe.replace(/\.js$/, '.wasm'), path.join(folder, 'bass_web_probe.wasm'));
    fs.copyFileSync(bridge, path.join(folder, 'quenmere-bridge.js'));
    fs.copyFileSync(music, path.join(folder, 'Quenmere.ogg'));
    const { createServer } = await import('node:http');
    const server = createServer((request, response) => {
        const file = path.join(folder, new URL(request.url, 'http://x').pathname.replace(/^\/$/, '/index.html'));
        if (!fs.existsSync(file)) return response.writeHead(404).end();
        const type = file.endsWith('.html') ? 'text/html' : file.endsWith('.js') ? 'text/javascript' : file.endsWith('.wasm') ? 'application/wasm' : 'application/octet-stream';
        response.writeHead(200, { 'Content-Type': type }).end(fs.readFileSync(file));
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const browser = await launchBrowser();
    try {
        const tab = await openPage(browser, `http://127.0.0.1:${server.address().port}/`);
        await tab.waitForFunction(() => window.lines.includes('exit'), { timeout: 120000, polling: 200 });
        const lines = await tab.evaluate(() => window.lines);
        const playing = lines.filter((l) => l.startsWith('t ')).map((l) => l.split(' ').slice(1).map(Number));
        const stopped = lines.filter((l) => l.startsWith('stopped ')).map((l) => l.split(' ').slice(1).map(Number));
        assert.equal(playing.length, 30, lines.join('\n'));
        assert.ok(lines.includes('done'), lines.join('\n'));
        // Positions never go back; over the last two seconds they advance at the music's byte rate.
        for (let i = 1; i < playing.length; ++i) assert.ok(playing[i][1] >= playing[i - 1][1], lines.join('\n'));
        const [t0, p0] = playing[9];
        const [t1, p1] = playing[29];
        const rate = ((p1 - p0) / (t1 - t0)) * 1000;
        assert.ok(Math.abs(rate - 176400) < 176400 * 0.05, `${rate} bytes a second\n${lines.join('\n')}`);
        // What is heard lags the wall clock by the scheduling margin and the output's latency only.
        const lag = t1 - p1 / 176.4;
        assert.ok(lag >= 0 && lag < 400, `${lag} ms behind\n${lines.join('\n')}`);
        assert.ok(playing.some(([, , level]) => level > 0), lines.join('\n'));
        t.diagnostic(`${rate.toFixed(0)} bytes a second, ${lag.toFixed(0)} ms behind the page's clock; ${lines[0]}`);
        // Stopped: silent and held.
        assert.equal(stopped.length, 2);
        assert.equal(stopped[0][1], stopped[1][1]);
        assert.equal(stopped[1][2], 0);
    } finally {
        await browser.close();
        server.close();
    }
});
