// The page from the keyboard and through the browser's accessibility tree: every control of the
// setup form is reached with Tab and named, Enter and Space press the focused button and Enter
// elsewhere runs, focus moves to what appears (the form's Run, the canvas, "Watch again"), and
// "Watch again" comes only after a show (Quit offers the setup again instead).
//
// Names are looked up in the browser's own accessibility tree: puppeteer's ARIA query
// (::-p-aria), which Chromium answers from its tree over CDP and Firefox through WebDriver BiDi's
// accessibility locator; in Chromium the whole tree is also read (page.accessibility.snapshot(),
// which puppeteer offers there only) to find any control without a name.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { Browsers, launchBrowser, openPage, servePage, waitForPhase } from './support.mjs';

let server;
before(async () => {
    server = await servePage();
});
after(() => server?.close());

// The form's controls in tab order, as focus() below names them (data-caption, or the part of
// the combo box), with their role and name in the accessibility tree. The post-process box is
// hidden, as in the native form: neither reached nor in the tree.
const Controls = [
    { focus: 'combo:edit', role: 'textbox', name: 'Resolution' },
    { focus: 'combo:list', role: 'combobox', name: 'Resolution list' },
    { focus: 'fullscreen', role: 'checkbox', name: 'fullscreen' },
    { focus: 'vertical sync', role: 'checkbox', name: 'vertical sync' },
    { focus: 'hight resolution textures', role: 'checkbox', name: 'hight resolution textures' },
    { focus: 'dynamic shadow (slow!)', role: 'checkbox', name: 'dynamic shadow (slow!)' },
    { focus: '&Run', role: 'button', name: 'Run' },
    { focus: '&Quit', role: 'button', name: 'Quit' },
];

// What has the focus: a form control by its caption (or the combo box's part), else the
// element's id.
function focused(page) {
    return page.evaluate(() => {
        const e = document.activeElement;
        const control = e && e.closest('#setup [data-kind]');
        if (control) return control.dataset.caption ?? `${control.dataset.kind}:${e.dataset.part}`;
        return e ? e.id || e.tagName.toLowerCase() : null;
    });
}

// The element the accessibility tree gives for role and name, described as focused() does.
async function named(page, role, name) {
    const element = await page.$(`::-p-aria([name=${JSON.stringify(name)}][role=${JSON.stringify(role)}])`);
    if (!element) return null;
    return element.evaluate((e) => {
        const control = e.closest('#setup [data-kind]');
        if (control) return control.dataset.caption ?? `${control.dataset.kind}:${e.dataset.part}`;
        return e.id;
    });
}

async function waitForFocus(page, what, timeout = 60000) {
    await page.waitForFunction((w) => {
        const e = document.activeElement;
        const control = e && e.closest('#setup [data-kind]');
        const name = control ? control.dataset.caption ?? `${control.dataset.kind}:${e.dataset.part}` : e && e.id;
        return name === w;
    }, { timeout, polling: 100 }, what).catch(async () => {
        throw new Error(`focus stayed on ${await focused(page)}, not on ${what}`);
    });
}

// The page after a run: which of its buttons show.
function buttons(page) {
    return page.evaluate(() => ({ again: !document.getElementById('again').hidden,
                                  back: !document.getElementById('back').hidden }));
}

// Chromium's whole tree: the roles of controls that have no name.
async function unnamedControls(page) {
    const roles = new Set(['textbox', 'combobox', 'checkbox', 'button', 'progressbar', 'image', 'dialog']);
    const unnamed = [];
    const walk = (node) => {
        if (roles.has(node.role) && !node.name) unnamed.push(node.role);
        for (const child of node.children || []) walk(child);
    };
    walk(await page.accessibility.snapshot({ interestingOnly: false }));
    return unnamed;
}

for (const kind of Browsers)
    test(`${kind}: the form and the page work from the keyboard, and every control has a name`,
         { timeout: 300000 }, async () => {
        const browser = await launchBrowser(kind);
        try {
            const page = await openPage(browser, server.url);
            await page.waitForSelector('#setup [data-kind]', { visible: true, timeout: 120000 });
            // The form opens with Run focused, as natively.
            await waitForFocus(page, '&Run');

            // Names, from the accessibility tree.
            assert.equal(await named(page, 'dialog', 'Quenmere by Norrgate, 2007'), 'setup');
            for (const c of Controls)
                assert.equal(await named(page, c.role, c.name), c.focus, `no ${c.role} named "${c.name}"`);
            // The progress bar, hidden once loaded, is named as well.
            await page.evaluate(() => (document.getElementById('loading').hidden = false));
            assert.equal(await named(page, 'progressbar', 'Loading the show'), 'progress');
            if (kind === 'chromium') assert.deepEqual(await unnamedControls(page), []);
            await page.evaluate(() => (document.getElementById('loading').hidden = true));

            // Tab and Shift+Tab reach every control in the form's order.
            const backwards = [];
            for (let i = 0; i < 6; ++i) {
                await page.keyboard.down('Shift');
                await page.keyboard.press('Tab');
                await page.keyboard.up('Shift');
                backwards.push(await focused(page));
            }
            assert.deepEqual(backwards, Controls.slice(0, 6).map((c) => c.focus).reverse());
            const forwards = [];
            for (let i = 0; i < 7; ++i) {
                await page.keyboard.press('Tab');
                forwards.push(await focused(page));
            }
            assert.deepEqual(forwards, Controls.slice(1).map((c) => c.focus));

            // Enter on the focused Quit quits: no show, and no "Watch again" for what was not
            // watched; the page offers the setup again, focused.
            await page.keyboard.press('Enter');
            assert.equal(await waitForPhase(page, ['ended', 'failed'], 30000), 'ended', page.quenLog.join('\n'));
            assert.deepEqual(await buttons(page), { again: false, back: true });
            await waitForFocus(page, 'back', 5000);

            // Space presses it: the form comes back, Run focused.
            await page.keyboard.press(' ');
            await page.waitForFunction(() => window.quen.runs === 2 && document.querySelector('#setup [data-kind]'),
                                       { timeout: 60000, polling: 100 });
            await waitForFocus(page, '&Run');

            // Space on a check box checks it off; Enter there runs, with that choice: a window.
            await page.focus('#setup [data-caption="fullscreen"] [data-part="box"]');
            await page.keyboard.press(' ');
            assert.equal(await page.$eval('#setup [data-caption="fullscreen"] [data-part="box"]', (e) => e.checked), false);
            await page.keyboard.press('Enter');
            await page.waitForSelector('#canvas', { visible: true, timeout: 60000 });
            await waitForFocus(page, 'canvas', 10000);
            assert.equal(await page.$eval('#canvas', (c) => c.dataset.window), 'windowed');
            assert.equal(await named(page, 'image', 'The show (Escape ends it)'), 'canvas');

            // Escape ends the show; "Watch again" appears, focused, and Enter presses it.
            await page.keyboard.press('Escape');
            assert.equal(await waitForPhase(page, ['ended', 'failed'], 60000), 'ended', page.quenLog.join('\n'));
            assert.deepEqual(await buttons(page), { again: true, back: false });
            await waitForFocus(page, 'again', 5000);
            await page.keyboard.press('Enter');
            await page.waitForFunction(() => window.quen.runs === 3 && document.querySelector('#setup [data-kind]'),
                                       { timeout: 60000, polling: 100 });
            await waitForFocus(page, '&Run');

            // Space on the focused Quit (not the default button) quits.
            await page.keyboard.press('Tab');
            await page.keyboard.press(' ');
            assert.equal(await waitForPhase(page, ['ended', 'failed'], 30000), 'ended', page.quenLog.join('\n'));
            assert.deepEqual(await buttons(page), { again: false, back: true });
            assert.equal(await page.evaluate(() => window.quen.exitCode), 0);
        } finally {
            await browser.close();
        }
    });
