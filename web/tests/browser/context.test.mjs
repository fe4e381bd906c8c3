// The browser may take the page's WebGL context away during the show and give it back (a GPU
// reset; here WEBGL_lose_context). While it is away the show and its music stand still; given
// back, the device is made again and the show goes on drawing, in step with the music. Never
// given back, the show ends with a message and "Watch again".
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { Browsers, launchBrowser, openPage, servePage, waitForPhase } from './support.mjs';

let server;
before(async () => {
    server = await servePage();
});
after(() => server?.close());

const BytesPerSecond = 176400; // of music

// The trace's lines after its header: part, step, game time (ms), music position (bytes).
async function traceOf(page) {
    const text = (await page.evaluate(() => window.quen.readFile('/quen-trace.log'))) || '';
    return text.trim().split('\n').slice(1).filter(Boolean).map((l) => l.split(',').map(Number));
}

async function waitForStep(page, part, step, timeout) {
    await page.waitForFunction(
        (part, step) => (window.quen.readFile('/quen-trace.log') || '').includes(`\n${part},${step},`),
        { timeout, polling: 100 }, part, step);
    return (await traceOf(page)).find(([p, s]) => p === part && s === step);
}

// Game time less music time (ms): the same for every step while picture and music keep together.
const lead = ([, , gameTime, position]) => gameTime - (position * 1000) / BytesPerSecond;

// Takes the page's context away or gives it back, as the browser would; answers whether it is lost.
// The extension is kept from the first call: a lost context offers none.
function setContext(what) {
    const gl = document.querySelector('#canvas').getContext('webgl2');
    const lose = (window.quenLoseContext ??= gl.getExtension('WEBGL_lose_context'));
    if (what === 'lose') lose.loseContext();
    else lose.restoreContext();
    return gl.isContextLost();
}

const audioState = () => globalThis.QuenAudio?.context.state ?? 'none';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

for (const kind of Browsers) {
    test(`${kind}: a lost context comes back and the show goes on with the music; one never given back ends the show with a message`,
         { timeout: 300000 }, async () => {
        const browser = await launchBrowser(kind);
        try {
            // From 22 s: step 4 begins at 22.68 s of music, step 5 at 24.94 s.
            const args = encodeURIComponent('--windowed --size 320x240 --start 22');
            const page = await openPage(browser, `${server.url}?trace=1&args=${args}`);
            const step4 = await waitForStep(page, 1, 4, 180000);
            const audioBefore = await page.evaluate(audioState);

            assert.equal(await page.evaluate(setContext, 'lose'), true);
            await sleep(3000);
            assert.equal(await page.evaluate(() => window.quen.phase), 'running');
            // Held: no step begins, and the music stands still with the picture.
            assert.equal((await traceOf(page)).some(([p, s]) => p === 1 && s === 5), false,
                         'the show went on while its context was lost');
            if (audioBefore === 'running') assert.equal(await page.evaluate(audioState), 'suspended');

            await page.evaluate(setContext, 'restore'); // the browser gives it back a moment later
            const step5 = await waitForStep(page, 1, 5, 60000);
            if (audioBefore === 'running') assert.equal(await page.evaluate(audioState), 'running');
            // The 3 s away moved neither ahead of the other.
            assert.ok(Math.abs(lead(step5) - lead(step4)) < 500,
                      `picture and music parted: step 4 ${step4}, step 5 ${step5}`);
            assert.ok(Math.abs(step5[3] / BytesPerSecond - 24.94) < 0.5, `step 5 at ${step5[3] / BytesPerSecond} s`);

            // Drawn again: the canvas changes.
            const canvas = await page.$('#canvas');
            const first = await canvas.screenshot({ encoding: 'base64' });
            await sleep(1500);
            const second = await canvas.screenshot({ encoding: 'base64' });
            assert.notEqual(first, second, 'the canvas did not change after the context came back');
            assert.equal(await page.evaluate(() => window.quen.phase), 'running');

            // Lost for good: the show ends, says why, and offers to be watched again.
            await page.evaluate(setContext, 'lose');
            assert.equal(await waitForPhase(page, ['ended', 'failed'], 30000), 'failed');
            const message = await page.$eval('#message', (e) => (e.hidden ? '' : e.textContent));
            assert.match(message, /WebGL.*lost.*not restore/);
            assert.equal(await page.$eval('#again', (e) => !e.hidden), true);
        } finally {
            await browser.close();
        }
    });
}
