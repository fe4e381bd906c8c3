// What the page's tests share: a static server for the built page, the system's browsers driven
// through puppeteer-core (Chromium headless with software WebGL 2; Firefox in a window on an X
// server of its own, since it offers WebGL 2 only with a display), the page's state (window.quen),
// and the native program the page is compared with.
//
// Every page a test opens fails the test on a console error or an uncaught exception, reported
// when the browser closes; a test that provokes one names it with page.expectErrors(pattern).
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
export const pageDir = process.env.QUEN_PAGE || path.join(root, 'build-web/page');
export const nativeBuild = process.env.QUEN_NATIVE_BUILD || path.join(root, 'build');
export const nativeProgram = path.join(nativeBuild, 'production/quenmere');
export const nativeData = path.join(nativeBuild, 'data');
const chromium = process.env.QUEN_CHROMIUM || '/usr/bin/chromium';
const firefox = process.env.QUEN_FIREFOX || '/usr/bin/firefox-esr';

// The browsers every page test runs in; QUEN_BROWSERS=chromium (or firefox) narrows a run by hand.
export const Browsers = (process.env.QUEN_BROWSERS || 'chromium,firefox').split(',').filter(Boolean);

const types = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
    '.wasm': 'application/wasm', '.json': 'application/json', '.ttf': 'font/ttf',
};

// Serves the page folder on a free port of 127.0.0.1, as any static server would.
// options.gzip: compressed as a host may (Content-Encoding: gzip, the compressed Content-Length).
// options.override: {name: bytes} serves other bytes as that file, {name: null} none (404).
export async function servePage({ gzip = false, override = {} } = {}) {
    const packed = new Map();
    const server = http.createServer((request, response) => {
        const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
        const file = path.join(pageDir, name === '/' ? 'index.html' : name);
        const replaced = Object.hasOwn(override, path.basename(file)) ? override[path.basename(file)] : undefined;
        if (!file.startsWith(pageDir) || replaced === null ||
            (!replaced && (!fs.existsSync(file) || fs.statSync(file).isDirectory()))) {
            response.writeHead(404).end('not found');
            return;
        }
        let bytes = replaced || fs.readFileSync(file);
        const headers = { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' };
        if (gzip && /\bgzip\b/.test(request.headers['accept-encoding'] || '')) {
            if (!packed.has(file)) packed.set(file, zlib.gzipSync(bytes, { level: 1 }));
            bytes = packed.get(file);
            headers['Content-Encoding'] = 'gzip';
        }
        response.writeHead(200, { ...headers, 'Content-Length': bytes.length });
        response.end(bytes);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    return { url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() };
}

// An X server of the test's own (Xvfb picks a free display number), gone with the browser.
async function startXServer() {
    const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
                         { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
    let errors = '';
    server.stderr.on('data', (d) => (errors += d));
    const display = await new Promise((resolve, reject) => {
        let text = '';
        server.stdio[3].on('data', (d) => {
            text += d;
            if (text.includes('\n')) resolve(`:${text.trim()}`);
        });
        server.on('error', reject);
        server.on('exit', (code) => reject(new Error(`Xvfb ended (${code}) before it had a display: ${errors}`)));
    });
    return { display, stop: () => server.kill() };
}

// The browser `kind` ('chromium' or 'firefox'). Chromium: software WebGL 2 (SwiftShader), as on a
// machine without a GPU, extra flags after. Firefox: Mesa's llvmpipe in a window on its own X
// server. options.autoplay = false keeps the browser's own autoplay policy (sound only after a
// user gesture); by default a page may start its sound by itself. options.prefs: more Firefox
// preferences (e.g. { 'webgl.enable-webgl2': false }); Chromium takes flags instead.
export async function launchBrowser(kind = 'chromium', extraFlags = [], { autoplay = true, prefs = {} } = {}) {
    const errors = [];
    let browser, xServer = null;
    if (kind === 'chromium') {
        browser = await puppeteer.launch({
            executablePath: chromium,
            headless: true,
            args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                   // Headless Chromium lets any page start its sound; a desktop one waits for the
                   // viewer's gesture.
                   `--autoplay-policy=${autoplay ? 'no-user-gesture-required' : 'document-user-activation-required'}`,
                   '--window-size=1024,768', ...extraFlags],
            defaultViewport: { width: 1024, height: 768 },
            dumpio: Boolean(process.env.QUEN_BROWSER_LOG), // the browser's own output, for looking into a failure
        });
    } else if (kind === 'firefox') {
        xServer = await startXServer();
        try {
            browser = await puppeteer.launch({
                browser: 'firefox',
                executablePath: firefox,
                headless: false,
                args: ['--width=1024', '--height=768', ...extraFlags],
                defaultViewport: { width: 1024, height: 768 },
                extraPrefsFirefox: {
                    'media.autoplay.default': autoplay ? 0 : 1, // 0 allows sound, 1 blocks it until a gesture
                    'media.autoplay.blocking_policy': 0,
                    ...prefs,
                },
                env: { ...process.env, DISPLAY: xServer.display },
                dumpio: Boolean(process.env.QUEN_BROWSER_LOG),
            });
        } catch (e) {
            xServer.stop();
            throw e;
        }
    } else {
        throw new Error(`no browser called ${kind}`);
    }
    browser.quenKind = kind;
    browser.quenErrors = errors;
    browser.quenDisplay = xServer?.display ?? null; // Firefox's X server, whose screen xscreen.mjs reads
    const close = browser.close.bind(browser);
    browser.close = async () => {
        try {
            await close();
        } finally {
            xServer?.stop();
        }
        const unexpected = errors.filter((e) => !e.expected);
        if (unexpected.length)
            throw new Error(`${kind}: the page reported errors:\n${unexpected.map((e) => e.text).join('\n')}`);
    };
    return browser;
}

// Opens the page and collects what it prints, for the failure messages; console errors and
// uncaught exceptions fail the test when the browser closes, unless expected.
export async function openPage(browser, url) {
    const page = await browser.newPage();
    const log = [];
    const allowed = [];
    const errors = browser.quenErrors || [];
    const error = (text) => {
        log.push(text);
        errors.push({ text, expected: allowed.some((pattern) => pattern.test(text)) });
    };
    page.on('console', (m) => {
        if (m.type() === 'error') error(`console error: ${m.text()}`);
        else log.push(m.text());
    });
    page.on('pageerror', (e) => error(`page error: ${e.message}`));
    page.on('error', (e) => error(`the page crashed: ${e.message}`));
    page.expectErrors = (pattern) => {
        allowed.push(pattern);
        for (const e of errors) if (pattern.test(e.text)) e.expected = true;
    };
    page.quenLog = log;
    await page.goto(url, { waitUntil: 'load' });
    return page;
}

export async function waitForPhase(page, phases, timeout = 120000) {
    await page.waitForFunction((p) => window.quen && p.includes(window.quen.phase), { timeout, polling: 100 },
                               phases);
    return page.evaluate(() => window.quen.phase);
}

export function scratchDir(name) {
    return fs.mkdtempSync(path.join(os.tmpdir(), `quen-page-${name}-`));
}

// The native program, run as a test of the native build runs it.
export function runNative(args) {
    return execFileSync(nativeProgram, [...args, '--data', nativeData], { encoding: 'utf8', stdio: 'pipe',
                                                                         maxBuffer: 64 << 20 });
}
