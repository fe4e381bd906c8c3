// The live show reaches the screen in each browser: while it plays, the picture a viewer sees on
// the canvas is neither black nor still, and framed by black letterbox bars (drawn again only
// when their rows may have changed: the canvas shows the device's kept back buffer every frame). Firefox's is read from its X server's screen, since a
// page screenshot is taken from the page and may show a picture the browser never put on the
// screen; headless Chromium has no screen, and its screenshot is its compositor's output.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import UPNG from 'upng-js';
import { Browsers, launchBrowser, openPage, servePage, waitForPhase } from './support.mjs';
import { grabScreen } from './xscreen.mjs';

const Width = 320, Height = 240;
// The poles, then the crow: a lit, moving scene from its first frame on.
const Start = 95;
const Args = `--windowed --no-setup --size ${Width}x${Height} --start ${Start}`;
const Samples = 4;
const SampleGapMs = 1500;
// A pixel is lit above this in some channel; a picture is shown when this share of its pixels is
// lit, and has changed when its mean difference per channel from the one before exceeds
// ChangeLimit. A page thread busy on a loaded machine may hold one picture over a gap: most gaps,
// not all, must show a change.
const Lit = 24;
const LitShareLimit = 0.2;
const ChangeLimit = 1;
const ChangesNeeded = 2;
// The letterbox bars: Height / 8 rows at the top, from Height - Height / 8 + 1 at the bottom.
// Rows within two of the picture's edge are left out, where scaling the canvas may blend them.
const Bar = Height / 8;
const BarRows = [...Array(Height).keys()].filter((y) => y < Bar - 2 || y >= Height - Bar + 3);
const BarBlack = 4;

let server;
before(async () => {
    server = await servePage();
});
after(() => server?.close());

// The show's picture as the viewer sees it, at the picture's own size: the canvas fills the page's
// window, the picture scaled to fit in its middle.
async function shownPicture(browser, page) {
    const place = await page.evaluate(() => {
        const r = document.querySelector('#canvas').getBoundingClientRect();
        return { x: r.x, y: r.y, width: r.width, height: r.height, scale: devicePixelRatio,
                 screenX: window.mozInnerScreenX ?? 0, screenY: window.mozInnerScreenY ?? 0 };
    });
    const fit = Math.min(place.width / Width, place.height / Height);
    const css = { x: place.x + (place.width - Width * fit) / 2, y: place.y + (place.height - Height * fit) / 2,
                  width: Width * fit, height: Height * fit };
    let source;
    if (browser.quenDisplay) {
        const screen = await grabScreen(browser.quenDisplay);
        const s = place.scale;
        source = { ...screen, x: (place.screenX + css.x) * s, y: (place.screenY + css.y) * s,
                   w: css.width * s, h: css.height * s };
    } else {
        const png = UPNG.decode(await page.screenshot({ encoding: 'binary', clip: css }));
        source = { width: png.width, height: png.height, rgba: new Uint8Array(UPNG.toRGBA8(png)[0]),
                   x: 0, y: 0, w: png.width, h: png.height };
    }
    // Sampled at the picture's own pixels (their middles), inside the scaled picture.
    const picture = new Uint8Array(Width * Height * 3);
    for (let y = 0; y < Height; ++y)
        for (let x = 0; x < Width; ++x) {
            const sx = Math.min(source.width - 1, Math.floor(source.x + ((x + 0.5) * source.w) / Width));
            const sy = Math.min(source.height - 1, Math.floor(source.y + ((y + 0.5) * source.h) / Height));
            for (let c = 0; c < 3; ++c) picture[(y * Width + x) * 3 + c] = source.rgba[(sy * source.width + sx) * 4 + c];
        }
    return picture;
}

function litShare(picture) {
    let lit = 0;
    for (let i = 0; i < picture.length; i += 3)
        if (picture[i] > Lit || picture[i + 1] > Lit || picture[i + 2] > Lit) ++lit;
    return lit / (picture.length / 3);
}

// Pixels of the bars' rows that are not black.
function litInBars(picture) {
    let lit = 0;
    for (const y of BarRows)
        for (let x = 0; x < Width; ++x) {
            const i = (y * Width + x) * 3;
            if (picture[i] > BarBlack || picture[i + 1] > BarBlack || picture[i + 2] > BarBlack) ++lit;
        }
    return lit;
}

function meanDifference(a, b) {
    let sum = 0;
    for (let i = 0; i < a.length; ++i) sum += Math.abs(a[i] - b[i]);
    return sum / a.length;
}

for (const kind of Browsers)
    test(`${kind}: the live show's pictures reach the screen, lit, moving and between black bars`, { timeout: 240000 }, async () => {
        const browser = await launchBrowser(kind);
        try {
            const page = await openPage(browser, `${server.url}?trace=1&args=${encodeURIComponent(Args)}`);
            await page.waitForSelector('#canvas', { visible: true, timeout: 120000 });
            // Live: the show has run ahead to its start and reached a step after it (the trace's
            // lines are part, step, game time in ms, music position).
            await page.waitForFunction((startMs) => (window.quen.readFile('/quen-trace.log') || '').trim().split('\n')
                                                        .slice(1).some((l) => Number(l.split(',')[2]) >= startMs),
                                       { timeout: 120000, polling: 200 }, Start * 1000);
            const pictures = [];
            for (let i = 0; i < Samples; ++i) {
                if (i) await new Promise((r) => setTimeout(r, SampleGapMs));
                pictures.push(await shownPicture(browser, page));
            }
            assert.equal(await page.evaluate(() => window.quen.phase), 'running', page.quenLog.join('\n'));
            const shares = pictures.map(litShare);
            const changes = pictures.slice(1).map((p, i) => meanDifference(p, pictures[i]));
            console.log(`${kind}: lit share ${shares.map((s) => s.toFixed(3)).join(', ')}; ` +
                        `change from the picture before ${changes.map((c) => c.toFixed(2)).join(', ')}`);
            for (const [i, share] of shares.entries())
                assert.ok(share >= LitShareLimit, `picture ${i + 1} is dark on the screen: ${share.toFixed(3)} of it lit`);
            for (const [i, picture] of pictures.entries())
                assert.equal(litInBars(picture), 0, `picture ${i + 1} shows more than black in the bars' rows`);
            const changed = changes.filter((c) => c >= ChangeLimit).length;
            assert.ok(changed >= ChangesNeeded, `the picture on the screen changed in ${changed} of ${changes.length} gaps`);
            await page.keyboard.press('Escape');
            assert.equal(await waitForPhase(page, ['ended', 'failed'], 60000), 'ended', page.quenLog.join('\n'));
        } finally {
            await browser.close();
        }
    });
