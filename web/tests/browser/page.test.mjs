// The page as a viewer meets it: it loads, shows the setup form with its controls and texts,
// Run starts the show, frames are drawn, part one's steps advance with the music, Escape ends
// the show and the page comes back; a browser without WebGL 2 is told so.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { launchBrowser, openPage, servePage, waitForPhase } from './support.mjs';

let server;
before(async () => {
    server = await servePage();
});
after(() => server?.close());

// The trace's lines after its header: part, step, game time (ms), music position (bytes).
async function traceOf(page) {
    const text = (await page.evaluate(() => window.quen.readFile('/quen-trace.log'))) || '';
    return text.trim().split('\n').slice(1).filter(Boolean).map((l) => l.split(',').map(Number));
}

test('the show plays from the setup form until Escape ends it', { timeout: 300000 }, async () => {
    const browser = await launchBrowser();
    try {
        const page = await openPage(browser, `${server.url}?trace=1`);
        // The form, with the controls and texts of the native one.
        await page.waitForSelector('#setup [data-kind]', { visible: true, timeout: 120000 });
        const texts = await page.$eval('#setup', (e) => e.innerText);
        // (The post-process box is there but hidden, as in the native form.)
        for (const text of ['Quenmere by Norrgate, 2007', 'Resolution', 'fullscreen', 'vertical sync',
                            'hight resolution textures', 'dynamic shadow (slow!)', 'Run', 'Quit'])
            assert.ok(texts.includes(text), `the form lacks "${text}":\n${texts}`);
        assert.equal(await page.title(), 'Quenmere');

        // In a window: full screen would need the whole screen of a real browser.
        const fullscreen = await page.$('#setup [data-kind="checkbox"][data-caption="fullscreen"] [data-part="box"]');
        assert.ok(fullscreen, 'the form has no fullscreen box');
        if (await fullscreen.evaluate((e) => e.checked)) await fullscreen.click();
        await page.click('#setup [data-result="ok"]');
        await page.waitForSelector('#canvas', { visible: true, timeout: 60000 });

        // Frames are drawn: the picture changes while the music plays.
        await page.waitForFunction(() => window.quen.readFile('/quen-trace.log'), { timeout: 60000 });
        const first = await page.screenshot({ encoding: 'base64' });
        await new Promise((r) => setTimeout(r, 4000));
        const second = await page.screenshot({ encoding: 'base64' });
        assert.notEqual(first, second, 'the canvas did not change in 4 s');

        // Part one's steps advance, each with the music further on.
        await page.waitForFunction(
            () => ((window.quen.readFile('/quen-trace.log') || '').trim().split('\n').length >= 4),
            { timeout: 120000, polling: 500 });
        const trace = await traceOf(page);
        assert.ok(trace.length >= 3, `too few steps: ${JSON.stringify(trace)}`);
        for (let i = 1; i < trace.length; ++i) {
            const [part, step, , position] = trace[i], [prevPart, prevStep, , prevPosition] = trace[i - 1];
            assert.ok(part > prevPart || (part === prevPart && step > prevStep), `steps out of order: ${trace}`);
            assert.ok(position > prevPosition, `the music did not go on: ${trace}`);
        }
        // Step 2 begins at its cue in the music, 15.1 s in, as natively (176400 bytes a second of music).
        const step2 = trace.find(([part, step]) => part === 1 && step === 2);
        assert.ok(step2 && Math.abs(step2[3] / 176400 - 15.1) < 0.5, `step 2 at ${step2 && step2[3] / 176400} s of music`);

        // Escape ends the show; the page comes back.
        await page.focus('#canvas');
        await page.keyboard.press('Escape');
        assert.equal(await waitForPhase(page, ['ended', 'failed'], 60000), 'ended', page.quenLog.join('\n'));
        assert.equal(await page.$eval('#again', (e) => !e.hidden), true);
        assert.equal(await page.$eval('#canvas', (e) => e.hidden), true);
    } finally {
        await browser.close();
    }
});

test('the show ends by itself at the end of the music, and can be watched again', { timeout: 300000 }, async () => {
    const browser = await launchBrowser();
    try {
        // From 2:20 on: the show runs ahead to that moment, then plays live to its end.
        const args = encodeURIComponent('--windowed --size 320x240 --start 140');
        const page = await openPage(browser, `${server.url}?trace=1&args=${args}`);
        assert.equal(await waitForPhase(page, ['ended', 'failed'], 240000), 'ended', page.quenLog.join('\n'));
        const trace = await traceOf(page);
        assert.equal(trace.at(-1)[0], 2, `the show ended before part two's end: ${JSON.stringify(trace.at(-1))}`);
        assert.equal(await page.evaluate(() => window.quen.exitCode), 0);
        // Watch again: a second run on the same page starts with the form again.
        await page.click('#again');
        await page.waitForFunction(() => window.quen.runs === 2 && window.quen.phase === 'running', { timeout: 60000 });
    } finally {
        await browser.close();
    }
});

test('a browser without WebGL 2 is told what is missing', async () => {
    const browser = await launchBrowser('chromium', ['--disable-webgl2']);
    try {
        const page = await openPage(browser, server.url);
        assert.equal(await waitForPhase(page, ['unsupported', 'loading', 'running'], 30000), 'unsupported');
        const message = await page.$eval('#message', (e) => (e.hidden ? '' : e.textContent));
        assert.match(message, /WebGL 2/);
    } finally {
        await browser.close();
    }
});
