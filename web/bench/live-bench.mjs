// The live show on the page in headless Chromium (software WebGL 2, SwiftShader): the frame rate
// per view as the viewer gets it, and the gaps in the sound. Each frame is counted as the show
// copies it to the canvas; each block of sound as the page schedules it on the audio context.
// A gap is context time between the end of what was scheduled and the start of the next block:
// silence the viewer hears. --stall-ms blocks the page's thread that long every --stall-every
// seconds, as a long garbage collection or a slow frame would.
//
//   node web/bench/live-bench.mjs [--seconds 135] [--size 800x600] [--stall-ms 0] [--stall-every 10]
//                                 [--args '--full-resolution'] [--browser chromium]
//
// The views are where the show's steps begin (in seconds of music). Prints a table; asserts nothing.
import { launchBrowser, openPage, servePage, waitForPhase } from '../tests/browser/support.mjs';

const option = (name, fallback) => {
    const i = process.argv.indexOf(name);
    return i > 0 ? process.argv[i + 1] : fallback;
};
const seconds = Number(option('--seconds', '135'));
const size = option('--size', '800x600');
const stallMs = Number(option('--stall-ms', '0'));
const stallEvery = Number(option('--stall-every', '10'));
const extra = option('--args', '');
const kind = option('--browser', 'chromium');

const views = [['title', 0], ['mushrooms', 20.2], ['flower', 40], ['poles', 60], ['poles with shadows', 79.9],
               ['crow', 112.3], ['corridor', 122.1]];
const viewAt = (t) => views.reduce((found, [name, start]) => (t >= start ? name : found), views[0][0]);
const median = (a) => { const s = [...a].sort((x, y) => x - y); return s.length ? s[Math.floor(s.length / 2)] : NaN; };

// Counts the frames copied to the canvas (a blit into the default framebuffer) and the sound
// scheduled, in the context's time, before the page's own scripts run.
function instrument() {
    window.quenBench = { frames: [], sound: [], animationFrames: [] };
    const tick = (t) => { window.quenBench.animationFrames.push(t); requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
    const blit = WebGL2RenderingContext.prototype.blitFramebuffer;
    WebGL2RenderingContext.prototype.blitFramebuffer = function (...args) {
        const result = blit.apply(this, args);
        if (this.getParameter(this.DRAW_FRAMEBUFFER_BINDING) === null) {
            const audio = globalThis.QuenAudio;
            window.quenBench.frames.push([performance.now(), audio ? audio.context.currentTime : -1]);
        }
        return result;
    };
    const start = AudioBufferSourceNode.prototype.start;
    AudioBufferSourceNode.prototype.start = function (when = 0, ...rest) {
        const at = Math.max(when, this.context.currentTime);
        window.quenBench.sound.push([at, at + this.buffer.duration]);
        return start.call(this, when, ...rest);
    };
}

const server = await servePage();
const browser = await launchBrowser(kind);
try {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(instrument);
    const log = [];
    page.on('console', (m) => log.push(m.text()));
    const args = encodeURIComponent(`--windowed --size ${size} ${extra}`.trim());
    await page.goto(`${server.url}?args=${args}`, { waitUntil: 'load' });
    await waitForPhase(page, ['running', 'failed'], 120000);
    await page.waitForFunction(() => window.quenBench.sound.length > 0, { timeout: 120000, polling: 100 });
    const began = Date.now();
    let stalls = 0;
    while (Date.now() - began < seconds * 1000) {
        const phase = await page.evaluate(() => window.quen.phase);
        if (phase !== 'running') break;
        if (stallMs > 0) {
            await new Promise((r) => setTimeout(r, stallEvery * 1000));
            await page.evaluate((ms) => { const t = performance.now(); while (performance.now() - t < ms) {} }, stallMs);
            ++stalls;
        } else {
            await new Promise((r) => setTimeout(r, 1000));
        }
    }
    const { frames, sound, animationFrames } = await page.evaluate(() => window.quenBench);
    const renderer = log.find((l) => l.includes('software renderer')) || '(dynamic resolution not started)';

    // The music's start: the first block scheduled; show time is context time past it.
    const musicStart = sound[0][0];
    const perView = Object.fromEntries(views.map(([name]) => [name, []]));
    for (let k = 1; k < frames.length; ++k) {
        if (frames[k][1] < 0) continue;
        perView[viewAt(frames[k][1] - musicStart)].push(frames[k][0] - frames[k - 1][0]);
    }
    console.log(`Live show in ${kind} at ${size}${extra ? ` (${extra})` : ''}, ${seconds} s: ${renderer}`);
    console.log('Frame rate per view (frames a second / median frame ms / frames):');
    for (const [name] of views) {
        const ms = perView[name];
        if (!ms.length) continue;
        const total = ms.reduce((a, b) => a + b, 0);
        console.log(`  ${name.padEnd(20)} ${(ms.length * 1000 / total).toFixed(1).padStart(6)} / ${median(ms).toFixed(0).padStart(5)} / ${ms.length}`);
    }

    // Frames drawn that the browser never showed: more than one between two animation frames.
    let unseen = 0, a = 0;
    for (let k = 1; k < frames.length; ++k) {
        while (a < animationFrames.length && animationFrames[a] <= frames[k - 1][0]) ++a;
        if (a >= animationFrames.length || animationFrames[a] > frames[k][0]) ++unseen;
    }
    console.log(`Frames drawn: ${frames.length}; browser frames: ${animationFrames.length}; drawn and replaced before a browser frame: ${unseen}`);

    // Sound: the scheduled blocks in start order; where one starts after all before it ended.
    const blocks = [...sound].sort((a, b) => a[0] - b[0]);
    const gaps = [];
    let end = blocks[0][1];
    for (const [s, e] of blocks.slice(1)) {
        if (s > end + 0.001) gaps.push(s - end);
        end = Math.max(end, e);
    }
    const played = end - blocks[0][0];
    const total = gaps.reduce((a, b) => a + b, 0);
    console.log(`Sound: ${played.toFixed(1)} s scheduled in ${blocks.length} blocks; ${stalls} stalls of ${stallMs} ms`);
    console.log(`  gaps: ${gaps.length}, ${(total * 1000).toFixed(0)} ms in all, longest ${(Math.max(0, ...gaps) * 1000).toFixed(0)} ms`);
    await page.close();
} finally {
    await browser.close();
    server.close();
}
