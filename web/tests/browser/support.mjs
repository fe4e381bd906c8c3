// What the page's tests share: a static server for the built page, headless Chromium from the
// system driven through puppeteer-core, the page's state (window.quen), and the native program
// the page is compared with.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
export const pageDir = process.env.QUEN_PAGE || path.join(root, 'build-web/page');
export const nativeBuild = process.env.QUEN_NATIVE_BUILD || path.join(root, 'build');
export const nativeProgram = path.join(nativeBuild, 'production/quenmere');
export const nativeData = path.join(nativeBuild, 'data');
const chromium = process.env.QUEN_CHROMIUM || '/usr/bin/chromium';

const types = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
    '.wasm': 'application/wasm', '.json': 'application/json', '.ttf': 'font/ttf',
};

// Serves the page folder on a free port of 127.0.0.1, as any static server would.
export async function servePage() {
    const server = http.createServer((request, response) => {
        const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
        const file = path.join(pageDir, name === '/' ? 'index.html' : name);
        if (!file.startsWith(pageDir) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
            response.writeHead(404).end('not found');
            return;
        }
        const bytes = fs.readFileSync(file);
        response.writeHead(200, {
            'Content-Type': types[path.extname(file)] || 'application/octet-stream',
            'Content-Length': bytes.length,
        });
        response.end(bytes);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    return { url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() };
}

// Software WebGL 2 (SwiftShader), as on a machine without a GPU; extra flags after.
export async function launchBrowser(extraFlags = []) {
    return puppeteer.launch({
        executablePath: chromium,
        headless: true,
        args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
               '--autoplay-policy=no-user-gesture-required', '--window-size=1024,768', ...extraFlags],
        defaultViewport: { width: 1024, height: 768 },
        dumpio: Boolean(process.env.QUEN_BROWSER_LOG), // the browser's own output, for looking into a failure
    });
}

// Opens the page and collects what it prints, for the failure messages.
export async function openPage(browser, url) {
    const page = await browser.newPage();
    const log = [];
    page.on('console', (m) => log.push(m.text()));
    page.on('pageerror', (e) => log.push(`page error: ${e.message}`));
    page.on('error', (e) => log.push(`the page crashed: ${e.message}`));
    await page.goto(url, { waitUntil: 'load' });
    page.quenLog = log;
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
