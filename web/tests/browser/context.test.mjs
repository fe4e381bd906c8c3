// The browser may take the page's WebGL context away during the show and give it back (a GPU
// reset; here WEBGL_lose_context). While it is away the show and its music stand still; given
// back, the device is made again and the show goes on drawing, in step with the music. Never
// given back, the show ends with a message, and "Watch again" shows it anew.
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

// Loses the context as soon as the trace has the given step: from the page itself, between two
// frames, whatever the test's round trips to a busy page cost.
function loseContextAtStep(line) {
    const timer = setInterval(() => {
        if (!(window.quen.readFile('/quen-trace.log') || '').includes(`\n${line},`)) return;
        clearInterval(timer);
        const gl = document.querySelector('#canvas').getContext('webgl2');
        window.quenLoseContext = gl.getExtension('WEBGL_lose_context');
        window.quenLoseContext.loseContext();
        window.quenLost = gl.isContextLost();
    }, 20);
}

const audioState = () => globalThis.QuenAudio?.context.state ?? 'none';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Whether the canvas's picture changes within a second.
async function drawing(page) {
    // Asked for each time: a new run shows its show on a fresh copy of the canvas.
    const shot = async () => (await page.$('#canvas')).screenshot({ encoding: 'base64' });
    const first = await shot();
    await sleep(1000);
    return first !== (await shot());
}

for (const kind of Browsers) {
    test(`${kind}: a lost context comes back and the show goes on with the music; one never given back ends the show with a message`,
         { timeout: 300000 }, async () => {
        const browser = await launchBrowser(kind);
        try {
            // From 26 s: step 7 begins at 29.93 s of music, step 8 at 35.15 s. At the full
            // resolution: the slow frames that remake everything would lower it, and a lowered
            // scene shows black in Firefox ESR for a reason of its own.
            const args = encodeURIComponent('--windowed --size 320x240 --full-resolution --start 26');
            const page = await openPage(browser, `${server.url}?trace=1&args=${args}`);
            await waitForStep(page, 1, 5, 180000);
            const audioBefore = await page.evaluate(audioState);
            await page.evaluate(loseContextAtStep, '1,7');
            assert.ok(await drawing(page), 'the canvas did not change before the context was lost');
            await page.waitForFunction(() => window.quenLost !== undefined, { timeout: 60000 });
            assert.equal(await page.evaluate(() => window.quenLost), true);
            const step7 = (await traceOf(page)).find(([p, s]) => p === 1 && s === 7);
            await sleep(4000);
            assert.equal(await page.evaluate(() => window.quen.phase), 'running');
            // Held: no step begins, and the music stands still with the picture.
            const held = await traceOf(page);
            assert.equal(held.some(([p, s]) => p === 1 && s === 8), false,
                         `the show went on while its context was lost: ${held.join(' ')}`);
            if (audioBefore === 'running') assert.equal(await page.evaluate(audioState), 'suspended');

            await page.evaluate(setContext, 'restore'); // the browser gives it back a moment later
            const step8 = await waitForStep(page, 1, 8, 60000);
            if (audioBefore === 'running') assert.equal(await page.evaluate(audioState), 'running');
            // The 4 s away moved neither ahead of the other. (A busy page thread leaves gaps in
            // the sound, which part them by up to a second on a loaded machine.)
            assert.ok(Math.abs(lead(step8) - lead(step7)) < 2000,
                      `picture and music parted: step 7 ${step7}, step 8 ${step8}`);
            assert.ok(Math.abs(step8[3] / BytesPerSecond - 35.15) < 0.5, `step 8 at ${step8[3] / BytesPerSecond} s`);

            // Drawn again: the canvas changes.
            assert.ok(await drawing(page), 'the canvas did not change after the context came back');
            assert.equal(await page.evaluate(() => window.quen.phase), 'running');

            // Lost for good: the show ends, says why, and offers to be watched again.
            await page.evaluate(setContext, 'lose');
            assert.equal(await waitForPhase(page, ['ended', 'failed'], 30000), 'failed');
            const message = await page.$eval('#message', (e) => (e.hidden ? '' : e.textContent));
            assert.match(message, /WebGL.*lost.*not restore/);
            assert.equal(await page.$eval('#again', (e) => !e.hidden), true);
            // Watched again, the show draws on a new context.
            await page.click('#again');
            await page.waitForFunction(() => window.quen.runs === 2 && window.quen.phase === 'running',
                                       { timeout: 60000 });
            await waitForStep(page, 1, 5, 180000);
            assert.ok(await drawing(page), 'the canvas did not change in the show watched again');
        } finally {
            await browser.close();
        }
    });
}
