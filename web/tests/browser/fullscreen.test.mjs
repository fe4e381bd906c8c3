// The show in full screen and beside other tabs, as a viewer meets it, in each browser: the
// form's Run takes the canvas full screen; the mouse reaches the show through the bars around the
// scaled picture; the sound is scheduled far enough ahead to ride out a stalled page; a hidden
// tab holds the music and the show together and both go on together, in the window; leaving
// full screen without Escape keeps the show playing; Escape in full screen ends the show.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { Browsers, launchBrowser, openPage, servePage, waitForPhase } from './support.mjs';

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

const inFullScreen = (page) => page.evaluate(() => document.fullscreenElement?.id === 'canvas');

// The page point of the place (fx, fy) of the picture (0 its left or top edge, 1 its right or
// bottom edge): the canvas's drawing buffer is scaled into its box keeping its shape, centred
// between bars.
async function pagePointOf(page, fx, fy) {
    return page.evaluate((fx, fy) => {
        const canvas = document.querySelector('#canvas');
        const box = canvas.getBoundingClientRect();
        const scale = Math.min(box.width / canvas.width, box.height / canvas.height);
        const shown = { width: canvas.width * scale, height: canvas.height * scale };
        const bars = { x: (box.width - shown.width) / 2, y: (box.height - shown.height) / 2 };
        // Whole pixels inside the box: a mouse event's place is.
        const x = Math.min(Math.floor(box.left + bars.x + fx * shown.width), box.right - 1);
        const y = Math.min(Math.floor(box.top + bars.y + fy * shown.height), box.bottom - 1);
        return { bars, x, y };
    }, fx, fy);
}

async function mouseAt(page, point) {
    await page.mouse.move(point.x, point.y);
    await page.waitForFunction((at) => window.quen.mouse && window.quen.mouse.at === at,
                               { timeout: 10000, polling: 50 }, `${point.x},${point.y}`)
        .catch(() => assert.fail(`no mouse event at ${point.x},${point.y}`));
    return page.evaluate(() => window.quen.mouse);
}

for (const kind of Browsers) {
    test(`${kind}: full screen ends with Escape only; a hidden tab holds music and show together`, { timeout: 300000 }, async (t) => {
        const browser = await launchBrowser(kind);
        try {
            const page = await openPage(browser, `${server.url}?trace=1`);
            await page.waitForSelector('#setup [data-kind]', { visible: true, timeout: 120000 });
            // A wide picture, which the 4:3 screen shows between bars.
            const resolution = await page.$('#setup [data-kind="combo"] [data-part="edit"]');
            await resolution.evaluate((e) => { e.value = '1280x720 60Hz'; });
            const fullscreen = await page.$('#setup [data-kind="checkbox"][data-caption="fullscreen"] [data-part="box"]');
            if (!(await fullscreen.evaluate((e) => e.checked))) await fullscreen.click();
            await page.click('#setup [data-result="ok"]');
            await page.waitForSelector('#canvas', { visible: true, timeout: 60000 });
            await page.waitForFunction(() => document.fullscreenElement?.id === 'canvas', { timeout: 30000 });
            await page.waitForFunction(() => window.quen.readFile('/quen-trace.log'), { timeout: 60000 });

            // The mouse through the letterbox: the picture's corners are the client area's, a
            // place of the picture is that place of the client area, and the bars are its edges.
            const corner = await pagePointOf(page, 0, 0);
            assert.ok(corner.bars.x > 4 || corner.bars.y > 4, `no bars around the picture: ${JSON.stringify(corner.bars)}`);
            const topLeft = await mouseAt(page, corner);
            const bottomRight = await mouseAt(page, await pagePointOf(page, 0.9995, 0.9995));
            const width = bottomRight.x + 1, height = bottomRight.y + 1;
            assert.deepEqual([topLeft.x, topLeft.y], [0, 0], JSON.stringify({ corner, topLeft }));
            for (const [fx, fy] of [[0.25, 0.75], [0.6, 0.3]]) {
                const got = await mouseAt(page, await pagePointOf(page, fx, fy));
                assert.ok(Math.abs(got.x - fx * width) <= 1.5 && Math.abs(got.y - fy * height) <= 1.5,
                          `(${fx}, ${fy}) of the ${width}x${height} picture reached the show as ${JSON.stringify(got)}`);
            }
            const onBar = await mouseAt(page, corner.bars.x > 4 ? { x: Math.round(corner.bars.x / 2), y: 300 } : { x: 300, y: Math.round(corner.bars.y / 2) });
            assert.ok(corner.bars.x > 4 ? onBar.x === 0 : onBar.y === 0, `on the bar: ${JSON.stringify(onBar)}`);

            // The sound is scheduled past a stall of the page of a second: the audio thread plays
            // it while the page's thread is busy. (How far ahead depends on when the show last
            // mixed, a frame ago: of a few stalls at least one starts soon after.)
            // (Only where the browser has a sound output: Firefox here has none, and the show
            // plays with the silent output, whose music follows the page's clock.)
            await page.waitForFunction(
                () => (window.quen.readFile('/quen-trace.log') || '').trim().split('\n').length >= 2,
                { timeout: 60000, polling: 250 });
            const audible = await page.evaluate(() => globalThis.QuenAudio?.context.state === 'running');
            if (audible) await page.waitForFunction(() => globalThis.QuenAudio.sources.size > 0, { timeout: 30000 });
            else t.diagnostic(`${kind}: no sound output; the sound's checks are left out`);
            const scheduledEnd = () => {
                let end = 0;
                for (const source of globalThis.QuenAudio.sources) end = Math.max(end, source.quenEnd);
                return end;
            };
            const stalls = [];
            for (let sample = 0; audible && sample < 4; ++sample) {
                const before = await page.evaluate((scheduledEnd) => {
                    const end = (0, eval)(scheduledEnd)();
                    const now = globalThis.QuenAudio.context.currentTime;
                    const stalled = performance.now();
                    while (performance.now() - stalled < 1000) {}
                    return { end, now };
                }, `(${scheduledEnd})`);
                const after = await page.evaluate(() => globalThis.QuenAudio.context.currentTime);
                stalls.push({ ahead: before.end - before.now, stalled: after - before.now, left: before.end - after });
                await new Promise((r) => setTimeout(r, 200));
            }
            if (audible) assert.ok(stalls.some((s) => s.ahead >= 1.0 && s.stalled >= 0.95 && s.left > 0),
                      `no stall of a second was covered by the sound scheduled: ${JSON.stringify(stalls)}`);

            // A hidden tab (another tab brought to the front, which also leaves full screen in a
            // browser with a window): the music stands still, and so does the show's clock, until
            // the tab shows again; the show then plays on in the window.
            const other = await browser.newPage();
            await other.bringToFront();
            await page.waitForFunction(() => document.hidden, { timeout: 10000 });
            // The show's clock (timeGetTime: the page's time less the time it stood still) and the music's.
            const clocks = () => page.evaluate(() => {
                const clock = globalThis.QuenPageClock;
                const now = performance.now();
                return { show: (clock.stoppedSince >= 0 ? clock.stoppedSince : now) - clock.stopped,
                         music: globalThis.QuenAudio.context.currentTime };
            });
            const held = await clocks();
            await new Promise((r) => setTimeout(r, 2500));
            const stillHeld = await clocks();
            assert.ok(stillHeld.show - held.show < 100, `the show's clock ran on in a hidden tab: ${JSON.stringify({ held, stillHeld })}`);
            if (audible) assert.ok(stillHeld.music - held.music < 0.1, `the music played on in a hidden tab: ${JSON.stringify({ held, stillHeld })}`);
            await page.bringToFront();
            await other.close();
            await page.waitForFunction((audible) => !document.hidden && (!audible || globalThis.QuenAudio.context.state === 'running'),
                                       { timeout: 10000 }, audible);
            const shownAgain = await page.evaluate(() => globalThis.QuenAudio.context.currentTime);
            await new Promise((r) => setTimeout(r, 1500));
            assert.equal(await page.evaluate(() => window.quen.phase), 'running', page.quenLog.join('\n'));
            assert.equal(await page.$eval('#canvas', (e) => e.hidden), false);
            if (audible)
                assert.ok(await page.evaluate((t) => globalThis.QuenAudio.context.currentTime > t + 0.5, shownAgain),
                          'the music did not go on when the tab showed again');

            // Leaving full screen by the page's script where the page keeps Escape (Chromium):
            // the show plays on. (Where the browser keeps Escape, a script's leaving looks like it.)
            if (kind === 'chromium' && await inFullScreen(page)) {
                await page.evaluate(() => document.exitFullscreen());
                await page.waitForFunction(() => !document.fullscreenElement, { timeout: 10000 });
                await new Promise((r) => setTimeout(r, 1500));
                assert.equal(await page.evaluate(() => window.quen.phase), 'running', page.quenLog.join('\n'));
            }

            // Escape in full screen ends the show: Chromium hands the test's key to the page,
            // Firefox leaves full screen with it and the page sees no key (as with a viewer's
            // Escape in both browsers unless the page keeps the key).
            await page.evaluate(() => {
                const canvas = document.querySelector('#canvas');
                canvas.addEventListener('click', () => canvas.requestFullscreen(), { once: true });
            });
            // The page must have the focus a viewer's page has: closing the other tab can leave the
            // browser's window without it where no window manager gives it back (Xvfb), and a
            // page without focus takes a leaving of full screen for the window manager's.
            await page.bringToFront();
            await page.waitForFunction(() => document.hasFocus(), { timeout: 10000 });
            await page.click('#canvas');
            await page.waitForFunction(() => document.fullscreenElement?.id === 'canvas' && document.hasFocus(),
                                       { timeout: 10000 });
            await page.keyboard.press('Escape');
            assert.equal(await waitForPhase(page, ['ended', 'failed'], 30000), 'ended', page.quenLog.join('\n'));
            await page.waitForFunction(() => !document.fullscreenElement, { timeout: 10000 });
        } finally {
            await browser.close();
        }
    });
}
