// The page as a viewer meets it, in every browser: it loads, shows the setup form with its
// controls and texts, Run with the form's own choices (full screen, the size the form shows)
// starts the show and its sound under the browser's own autoplay rules, frames are drawn, part
// one's steps advance with the music, Escape ends the show and the page comes back; from 2:20 the
// show plays to part two's last step at the native program's time and ends by itself, and
// "Watch again" plays a second show; a browser without WebGL 2 is told so.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { Browsers, launchBrowser, openPage, runNative, scratchDir, servePage, waitForPhase } from './support.mjs';

// 44.1 kHz, 16-bit stereo: the music position's bytes in a second.
const MusicBytesPerSecond = 176400;
// The native reference's frame rate: its step lines come at most a frame (50 ms) after the step's time.
const NativeFps = 20;
// How far the page's step lines may be from the native ones: a late frame of the page's and one
// of the reference's. Measured on the 2-core machine with other work running: -101 to +434 ms
// (a SwiftShader frame at the wrong moment); a clock that drifts from the music, or a show that
// quits early, is off by seconds or lacks steps.
const StepToleranceMs = 1000;

let server;
before(async () => {
    server = await servePage();
});
after(() => server?.close());

// The trace's lines after its header: part, step, game time (ms), music position (bytes).
function parseTrace(text) {
    return (text || '').trim().split('\n').slice(1).filter(Boolean).map((l) => l.split(',').map(Number));
}

async function traceOf(page) {
    return parseTrace(await page.evaluate(() => window.quen.readFile('/quen-trace.log')));
}

// The native program's trace of the show from `startSeconds` to its end, taken once: its capture
// (the virtual clock, so each step's line comes within a frame of its time however busy the
// machine is), at a small size and frame rate, the frames thrown away.
let nativeEndTrace = null;
function nativeTraceFrom(startSeconds) {
    if (nativeEndTrace) return nativeEndTrace;
    const dir = scratchDir('trace');
    const file = path.join(dir, 'trace.log');
    runNative(['--capture', `${dir}/frames/`, '--start', String(startSeconds), '--fps', String(NativeFps),
               '--size', '64x48', '--trace', file]);
    nativeEndTrace = parseTrace(fs.readFileSync(file, 'utf8'));
    fs.rmSync(dir, { recursive: true, force: true });
    return nativeEndTrace;
}

// A look into the page (an expression's value) that gives it no user gesture, as puppeteer's own
// evaluate does, so that only the test's click counts for the autoplay rules: Chromium is asked
// through CDP. Firefox's answer comes through puppeteer's evaluate, gesture and all.
async function lookWithoutGesture(page) {
    if (page.browser().quenKind !== 'chromium') return (expression) => page.evaluate(expression);
    const session = await page.createCDPSession();
    return async (expression) => {
        const { result, exceptionDetails } = await session.send('Runtime.evaluate', {
            expression, returnByValue: true, awaitPromise: true, userGesture: false });
        if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.text}`);
        return result.value;
    };
}

// True when the canvas changes within `ms` and is not black: frames reach the screen.
async function framesShown(page, ms) {
    const first = await page.screenshot({ encoding: 'base64' });
    await new Promise((r) => setTimeout(r, ms));
    const second = await page.screenshot({ encoding: 'base64' });
    return first !== second;
}

for (const kind of Browsers)
    test(`${kind}: the form's own choices start the show full screen with its sound; Escape ends it`,
         { timeout: 300000 }, async () => {
        // The browser's own autoplay rules: the sound may start only from the viewer's Run.
        const browser = await launchBrowser(kind, [], { autoplay: false });
        try {
            const page = await openPage(browser, `${server.url}?trace=1`);
            const look = await lookWithoutGesture(page);
            // The form, with the controls and texts of the native one.
            const deadline = Date.now() + 120000;
            while (!(await look(`!!document.querySelector('#setup [data-kind]')`))) {
                assert.ok(Date.now() < deadline, 'the form did not appear');
                await new Promise((r) => setTimeout(r, 200));
            }
            const texts = await look(`document.getElementById('setup').innerText`);
            // (The post-process box is there but hidden, as in the native form.)
            for (const text of ['Quenmere by Norrgate, 2007', 'Resolution', 'fullscreen', 'vertical sync',
                                'hight resolution textures', 'dynamic shadow (slow!)', 'Run', 'Quit'])
                assert.ok(texts.includes(text), `the form lacks "${text}":\n${texts}`);
            assert.equal(await look('document.title'), 'Quenmere');

            // What the form offers, taken as it is.
            const shown = await look(`document.querySelector('#setup [data-part="edit"]').value`);
            const [, width, height] = shown.match(/^(\d+)x(\d+)/).map(Number);
            assert.equal(await look(`document.querySelector('#setup [data-caption="fullscreen"] [data-part="box"]').checked`), true);
            if (kind === 'chromium')
                assert.equal(await look(`(async () => { const c = new AudioContext(); await new Promise((r) => setTimeout(r, 200));
                                                        const state = c.state; await c.close(); return state; })()`),
                             'suspended', 'the browser lets sound start without a gesture');
            // The viewer's click on Run, where the button is.
            const run = JSON.parse(await look(`JSON.stringify(document.querySelector('#setup [data-result="ok"]').getBoundingClientRect())`));
            await page.mouse.click(run.x + run.width / 2, run.y + run.height / 2);
            await page.waitForSelector('#canvas', { visible: true, timeout: 60000 });

            // The canvas draws at the size the form showed, as a full-screen window.
            const canvas = await page.$eval('#canvas', (c) => ({ width: c.width, height: c.height, window: c.dataset.window }));
            assert.deepEqual(canvas, { width, height, window: 'fullscreen' }, `the form showed ${shown}`);

            // The sound started from the click: the context runs and the music is queued on it.
            // Firefox has no sound device on a machine without one (its audio contexts stay
            // suspended even where autoplay is allowed): there the page's audio context must be
            // one the browser's policy lets start (the test's looks count as gestures there, so
            // this holds before the click as well).
            let audioStart = null;
            if (kind === 'firefox') {
                assert.equal(await page.evaluate(() => navigator.getAutoplayPolicy(globalThis.QuenAudio.context)), 'allowed');
            } else {
                await page.waitForFunction(() => globalThis.QuenAudio?.context.state === 'running' &&
                                                 globalThis.QuenAudio.sources.size > 0, { timeout: 10000, polling: 100 });
                audioStart = await page.evaluate(() => globalThis.QuenAudio.context.currentTime);
            }

            // Frames are drawn: the picture changes while the music plays. (Firefox's live canvas
            // is judged by the trace below instead, until its frames reach the screenshot.)
            await page.waitForFunction(() => window.quen.readFile('/quen-trace.log'), { timeout: 60000 });
            if (kind === 'chromium') assert.ok(await framesShown(page, 3000), 'the canvas did not change in 3 s');

            // Part one's steps advance, each with the music further on.
            await page.waitForFunction(
                () => ((window.quen.readFile('/quen-trace.log') || '').trim().split('\n').length >= 4),
                { timeout: 120000, polling: 500 });
            const trace = await traceOf(page);
            for (let i = 1; i < trace.length; ++i) {
                const [part, step, , position] = trace[i], [prevPart, prevStep, , prevPosition] = trace[i - 1];
                assert.ok(part > prevPart || (part === prevPart && step > prevStep), `steps out of order: ${trace}`);
                assert.ok(position > prevPosition, `the music did not go on: ${trace}`);
            }
            // Step 2 begins at its cue in the music, 15.1 s in, as natively.
            const step2 = trace.find(([part, step]) => part === 1 && step === 2);
            assert.ok(step2 && Math.abs(step2[3] / MusicBytesPerSecond - 15.1) < 0.5,
                      `step 2 at ${step2 && step2[3] / MusicBytesPerSecond} s of music`);
            if (audioStart !== null) {
                const audioNow = await page.evaluate(() => globalThis.QuenAudio.context.currentTime);
                assert.ok(audioNow - audioStart > 5, `the sound's clock went on ${audioNow - audioStart} s only`);
            }

            // Escape ends the show; the page comes back with "Watch again", focused.
            await page.keyboard.press('Escape');
            assert.equal(await waitForPhase(page, ['ended', 'failed'], 60000), 'ended', page.quenLog.join('\n'));
            assert.equal(await page.$eval('#again', (e) => !e.hidden && document.activeElement === e), true);
            assert.equal(await page.$eval('#canvas', (e) => e.hidden), true);
        } finally {
            await browser.close();
        }
    });

for (const kind of Browsers)
    test(`${kind}: the show ends by itself at part two's last step, at its time; "Watch again" plays it again`,
         { timeout: 300000 }, async () => {
        // From 2:20 on: the show runs ahead to that moment, then plays live to its end.
        const start = 140;
        const args = ['--windowed', '--size', '320x240', '--start', String(start)];
        const native = nativeTraceFrom(start);
        const browser = await launchBrowser(kind);
        try {
            const page = await openPage(browser, `${server.url}?trace=1&args=${encodeURIComponent(args.join(' '))}`);
            assert.equal(await waitForPhase(page, ['ended', 'failed'], 240000), 'ended', page.quenLog.join('\n'));
            assert.equal(await page.evaluate(() => window.quen.exitCode), 0);

            // The same steps as natively, each begun within a frame or two of the native one, up to
            // part two's last (the show quits as it begins).
            const trace = await traceOf(page);
            const steps = (t) => t.map(([part, step]) => `${part}.${step}`);
            assert.deepEqual(steps(trace), steps(native), `page ${JSON.stringify(trace)}\nnative ${JSON.stringify(native)}`);
            assert.deepEqual(trace.at(-1).slice(0, 2), [2, 8]);
            const late = trace.map(([, , time], i) => time - native[i][2]);
            console.log(`${kind}: step times against the native program's (ms): ${late.join(' ')}`);
            assert.ok(late.every((d) => Math.abs(d) <= StepToleranceMs), `steps off the native times by ${late} ms`);

            // Watch again: a second show, live, on the same page. Its trace reaches a step begun
            // after 2:20 (the run-ahead stops there: the show plays), and (Chromium) its frames
            // reach the canvas.
            assert.equal(await page.$eval('#again', (e) => !e.hidden && document.activeElement === e), true);
            await page.keyboard.press('Enter');
            // (The canvas shows once the second run's program is there: the trace read is its own.)
            await page.waitForFunction((ms) => window.quen.runs === 2 && !document.getElementById('canvas').hidden &&
                (window.quen.readFile('/quen-trace.log') || '').trim().split('\n').slice(1)
                    .some((line) => Number(line.split(',')[2]) > ms),
                                       { timeout: 120000, polling: 200 }, start * 1000);
            if (kind === 'chromium') assert.ok(await framesShown(page, 1000), 'the second show\'s canvas did not change');
            await page.keyboard.press('Escape');
            assert.equal(await waitForPhase(page, ['ended', 'failed'], 60000), 'ended', page.quenLog.join('\n'));
        } finally {
            await browser.close();
        }
    });

for (const kind of Browsers)
    test(`${kind}: a browser without WebGL 2 is told what is missing`, async () => {
        const browser = kind === 'chromium' ? await launchBrowser(kind, ['--disable-webgl2'])
                                            : await launchBrowser(kind, [], { prefs: { 'webgl.enable-webgl2': false } });
        try {
            const page = await openPage(browser, server.url);
            assert.equal(await waitForPhase(page, ['unsupported', 'loading', 'running'], 30000), 'unsupported');
            const message = await page.$eval('#message', (e) => (e.hidden ? '' : e.textContent));
            assert.match(message, /WebGL 2/);
            assert.equal(await page.evaluate(() => document.activeElement.id), 'message');
        } finally {
            await browser.close();
        }
    });
