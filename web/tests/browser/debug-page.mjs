// Opens the built page with the given query and prints its state and output as it goes (a tool
// for looking into the page by hand): [QUEN_BROWSER=firefox] node web/tests/browser/debug-page.mjs '?args=...' [seconds]
import { launchBrowser, openPage, servePage } from './support.mjs';

const query = process.argv[2] || '';
const seconds = Number(process.argv[3] || 60);
const server = await servePage();
const browser = await launchBrowser(process.env.QUEN_BROWSER || 'chromium');
try {
    const page = await openPage(browser, server.url + query);
    let shown = 0;
    for (let t = 0; t < seconds; ++t) {
        await new Promise((r) => setTimeout(r, 1000));
        const phase = await page.evaluate(() => window.quen && window.quen.phase).catch((e) => `(${e.message})`);
        for (; shown < page.quenLog.length; ++shown) console.log(`  | ${page.quenLog[shown]}`);
        console.log(`${t + 1} s: ${phase}`);
        if (['ended', 'failed', 'unsupported'].includes(phase) || phase.startsWith('(')) break;
    }
} finally {
    await browser.close();
    server.close();
}
