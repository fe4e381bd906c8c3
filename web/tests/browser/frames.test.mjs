// The page draws the show's frames as the native program does: its deterministic frame mode
// (the capture: virtual clock, silent music paced by it) renders chosen show times, compared
// with the native capture of the same times, size and frame rate, in each browser. The
// rasterisers may differ (Chromium's SwiftShader against llvmpipe, WebGL's rules against desktop
// GL's), so the pictures are compared by measure: the mean difference, the share of pixels far off
// (an object missing or misplaced), the letterbox rows, and the average colour (the fog).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import UPNG from 'upng-js';
import { Browsers, launchBrowser, openPage, runNative, scratchDir, servePage, waitForPhase } from './support.mjs';

const Views = [
    { name: 'title', time: 12.0 },
    { name: 'mushrooms', time: 32.5 },
    { name: 'poles', time: 90.0 },
    { name: 'crow', time: 113.5 },
    { name: 'corridor', time: 150.0 },
];
const Fps = 30;
const Width = 320, Height = 240;
// Limits, per view: mean absolute difference per channel (0..255), share of pixels more than
// FarOff apart in some channel, and the average colour's difference per channel. Measured in
// Chromium: means 0.14 to 0.22, no pixel far off, averages within 0.08. Views missing pictures
// (the crow's, the film dust's, the blur shader, when the page could not read compressed entries)
// were 1.1 to 8.4 off on the mean, with up to 5 % of their pixels far off.
const FarOff = 64;
// Per browser. Chromium rasterises with SwiftShader. Firefox draws with the native program's own
// llvmpipe: measured, 0.01 to 0.05 % of the pixels differ at all (means 0.000 to 0.001), none far
// off; it is held to that closely, so that a difference WebGL brings in shows at once.
const Limits = {
    chromium: { mean: 1, farShare: 0.002, average: 1 },
    firefox: { mean: 0.05, farShare: 0, average: 0.05 },
};

let server, dir;
const times = Views.map((v) => v.time.toFixed(1)).join(',');
before(async () => {
    server = await servePage();
    dir = scratchDir('frames');
    runNative(['--capture', `${dir}/`, '--frames', times, '--size', `${Width}x${Height}`, '--fps', String(Fps)]);
});
let failed = false;
after(() => {
    server?.close();
    if (!failed && dir) fs.rmSync(dir, { recursive: true, force: true });
});

function frameIndex(time) {
    return Math.round(time * Fps);
}

// Rows black from the top and from the bottom (the letterbox bars).
function blackRows(rgba) {
    const rowBlack = (y) => {
        for (let x = 0; x < Width; ++x) {
            const i = (y * Width + x) * 4;
            if (rgba[i] > 2 || rgba[i + 1] > 2 || rgba[i + 2] > 2) return false;
        }
        return true;
    };
    let top = 0, bottom = 0;
    while (top < Height && rowBlack(top)) ++top;
    while (bottom < Height - top && rowBlack(Height - 1 - bottom)) ++bottom;
    return { top, bottom };
}

function compare(page, native) {
    let sum = 0, far = 0, differing = 0;
    const average = [0, 0, 0];
    for (let i = 0; i < Width * Height; ++i) {
        let worst = 0;
        for (let c = 0; c < 3; ++c) {
            const d = Math.abs(page[i * 4 + c] - native[i * 4 + c]);
            sum += d;
            worst = Math.max(worst, d);
            average[c] += page[i * 4 + c] - native[i * 4 + c];
        }
        if (worst > FarOff) ++far;
        if (worst > 0) ++differing;
    }
    const n = Width * Height;
    return {
        mean: sum / (n * 3),
        farShare: far / n,
        differingShare: differing / n,
        averageDifference: Math.max(...average.map((a) => Math.abs(a / n))),
        bars: { page: blackRows(page), native: blackRows(native) },
    };
}

for (const kind of Browsers)
    test(`${kind}: the page draws the frames of the native capture`, { timeout: 600000 }, async () => {
        const browser = await launchBrowser(kind);
        const failures = [];
        try {
            const args = `--capture frames/ --frames ${times} --size ${Width}x${Height} --fps ${Fps}`;
            const page = await openPage(browser, `${server.url}?args=${encodeURIComponent(args)}`);
            const phase = await waitForPhase(page, ['ended', 'failed', 'unsupported'], 540000);
            assert.equal(phase, 'ended', page.quenLog.join('\n'));

            for (const view of Views) {
                const index = frameIndex(view.time);
                const shot = await page.evaluate((i) => window.quen.capturedBase64(i), index);
                assert.ok(shot, `${view.name}: the page gave no frame ${index}`);
                assert.equal(shot.width, Width);
                assert.equal(shot.height, Height);
                const pagePixels = new Uint8Array(Buffer.from(shot.base64, 'base64'));
                const png = UPNG.decode(fs.readFileSync(path.join(dir, `frame-${String(index).padStart(6, '0')}.png`)));
                const nativePixels = new Uint8Array(UPNG.toRGBA8(png)[0]);
                const r = compare(pagePixels, nativePixels);
                fs.writeFileSync(path.join(dir, `${kind}-${view.name}.rgba`), pagePixels);
                console.log(`${kind}, ${view.name} (${view.time} s): mean abs difference ${r.mean.toFixed(3)}, ` +
                            `${(r.differingShare * 100).toFixed(3)} % of pixels differing, ` +
                            `${(r.farShare * 100).toFixed(3)} % of pixels more than ${FarOff} off, ` +
                            `average colour off by ${r.averageDifference.toFixed(3)}, ` +
                            `black rows top/bottom page ${r.bars.page.top}/${r.bars.page.bottom} ` +
                            `native ${r.bars.native.top}/${r.bars.native.bottom}`);
                const limit = Limits[kind];
                if (r.mean > limit.mean) failures.push(`${view.name}: mean difference ${r.mean.toFixed(3)} > ${limit.mean}`);
                if (r.farShare > limit.farShare) failures.push(`${view.name}: ${(r.farShare * 100).toFixed(3)} % far off`);
                if (r.averageDifference > limit.average)
                    failures.push(`${view.name}: average colour off by ${r.averageDifference.toFixed(3)}`);
                if (r.bars.page.top !== r.bars.native.top || r.bars.page.bottom !== r.bars.native.bottom)
                    failures.push(`${view.name}: letterbox rows differ`);
            }
        } finally {
            await browser.close();
        }
        failed ||= failures.length > 0;
        assert.deepEqual(failures, [], `frames kept in ${dir}`);
    });
