// The page's figures: what a viewer transfers, the start-up to the first frame, and the frame
// time per view in headless Chromium (software WebGL 2, SwiftShader), measured the way the
// native show_bench --quick measures its own: the whole show at 5 frames a second of show,
// every frame drawn, through the page's deterministic frame mode.
//
//   node web/bench/page-bench.mjs [--size WxH] [--fps N] [--startup-runs N]
//
// Each frame's time is the time between two frames reaching the page; it includes the read-back
// of the frame's pixels, which the native capture pays too. Prints a table; asserts nothing.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { launchBrowser, openPage, pageDir, servePage, waitForPhase } from '../tests/browser/support.mjs';

const option = (name, fallback) => {
    const i = process.argv.indexOf(name);
    return i > 0 ? process.argv[i + 1] : fallback;
};
const size = option('--size', '800x600');
const fps = Number(option('--fps', '5'));
const startupRuns = Number(option('--startup-runs', '3'));

// Where each view begins, in show seconds (the step beginnings --trace writes).
const views = [['title', 0], ['mushrooms', 20.2], ['flower', 40], ['poles', 60], ['poles with shadows', 79.9],
               ['crow', 112.3], ['corridor', 122.1]];
const viewAt = (t) => views.reduce((found, [name, start]) => (t >= start ? name : found), views[0][0]);
const median = (a) => { const s = [...a].sort((x, y) => x - y); return s.length ? s[Math.floor(s.length / 2)] : NaN; };
const p99 = (a) => { const s = [...a].sort((x, y) => x - y); return s.length ? s[Math.min(s.length - 1, Math.floor(s.length * 0.99))] : NaN; };

function transfer() {
    let bytes = 0, gzipped = 0;
    const rows = [];
    for (const name of fs.readdirSync(pageDir).sort()) {
        const data = fs.readFileSync(path.join(pageDir, name));
        const packed = zlib.gzipSync(data, { level: 9 }).length;
        bytes += data.length;
        gzipped += packed;
        rows.push(`  ${name.padEnd(20)} ${(data.length / 1024).toFixed(0).padStart(7)} KB  (${(packed / 1024).toFixed(0)} KB gzip)`);
    }
    console.log(`The page's transfer: ${(bytes / 1048576).toFixed(2)} MB (${(gzipped / 1048576).toFixed(2)} MB with gzip)`);
    console.log(rows.join('\n'));
}

// Opens the page in the deterministic frame mode; when each frame reached the page.
async function capture(browser, url, args) {
    const page = await openPage(browser, `${url}?nokeep&args=${encodeURIComponent(args)}`);
    const phase = await waitForPhase(page, ['ended', 'failed', 'unsupported'], 3600000);
    if (phase !== 'ended') throw new Error(`the page ended as ${phase}:\n${page.quenLog.join('\n')}`);
    const times = await page.evaluate(() => window.quen.frameTimes);
    await page.close();
    return times;
}

const server = await servePage();
const browser = await launchBrowser();
try {
    transfer();
    const firsts = [];
    for (let run = 0; run < startupRuns; ++run) {
        const times = await capture(browser, server.url, `--capture f/ --frames 0 --size ${size}`);
        firsts.push(times[0]);
    }
    console.log(`Start-up to the first frame (page opened to the first frame drawn, no pause), median of ${startupRuns}: ${median(firsts).toFixed(0)} ms`);

    const times = await capture(browser, server.url, `--capture f/ --size ${size} --fps ${fps}`);
    const perView = Object.fromEntries(views.map(([name]) => [name, []]));
    const all = [];
    for (let k = 1; k < times.length; ++k) {
        const ms = times[k] - times[k - 1];
        perView[viewAt(k / fps)].push(ms);
        all.push(ms);
    }
    console.log(`\nFrame time in headless Chromium at ${size}, ms (median / p99), ${times.length} frames:`);
    for (const [name] of views)
        console.log(`  ${name.padEnd(20)} ${median(perView[name]).toFixed(1).padStart(7)} / ${p99(perView[name]).toFixed(1)}`);
    console.log(`  ${'whole show'.padEnd(20)} ${median(all).toFixed(1).padStart(7)} / ${p99(all).toFixed(1)}`);
} finally {
    await browser.close();
    server.close();
}
