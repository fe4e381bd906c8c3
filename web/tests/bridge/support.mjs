// What the bridge tests share: the native build's data and reference printer, and the archive's
// entries read as the native reader reads them.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

export const dataDir = process.env.QUEN_DATA || path.join(root, 'build/data');
export const referenceProgram =
    process.env.QUEN_WEB_REFERENCE || path.join(root, 'build/tests/web/web_bridge_reference');
export const archiveTool = process.env.QUEN_KRR || path.join(root, 'build/tools/krr/krr');
export const archivePath = path.join(dataDir, 'Quenmere.krr');
export const musicPath = path.join(dataDir, 'Quenmere.ogg');

export function bytesOf(file) {
    const buffer = fs.readFileSync(file);
    return new Uint8Array(buffer.buffer, buffer.byteOffset, buffer.length);
}

// Runs the native reference printer; its standard output, split into lines.
export function reference(...args) {
    return execFileSync(referenceProgram, args, { encoding: 'utf8', maxBuffer: 64 << 20 }).trim().split('\n');
}

// A fresh folder, removed when the test file's process ends.
const scratchDirs = [];
process.on('exit', () => scratchDirs.forEach((dir) => fs.rmSync(dir, { recursive: true, force: true })));
export function scratchDir(name) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), `quen-bridge-${name}-`));
    scratchDirs.push(dir);
    return dir;
}

// The archive: "kreResource1.00", an entry count, then per entry a 68-byte header and its data.
export function readArchive(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const count = view.getInt32(15, true);
    const entries = [];
    let at = 19;
    for (let i = 0; i < count; ++i) {
        const nameLength = bytes[at];
        const entry = {
            name: bytes.slice(at + 1, at + 1 + nameLength),
            kind: bytes[at + 41],
            size: view.getInt32(at + 48, true),
            packedSize: view.getInt32(at + 52, true),
            compressed: bytes[at + 64] !== 0,
        };
        at += 68;
        const stored = entry.compressed ? entry.packedSize : entry.size;
        entry.data = bytes.subarray(at, at + stored);
        at += stored;
        entries.push(entry);
    }
    return entries;
}

export function writeArchive(entries) {
    const parts = [new TextEncoder().encode('kreResource1.00'), new Uint8Array(4)];
    new DataView(parts[1].buffer).setInt32(0, entries.length, true);
    for (const entry of entries) {
        const header = new Uint8Array(68);
        const view = new DataView(header.buffer);
        header[0] = entry.name.length;
        header.set(entry.name, 1);
        header[41] = entry.kind;
        view.setInt32(48, entry.size, true);
        view.setInt32(52, entry.data.length, true);
        header[64] = entry.compressed ? 1 : 0;
        parts.push(header, entry.data);
    }
    return Buffer.concat(parts);
}

// Where the archive tool extracts an entry to: a file named by the entry's bytes as they are.
export function extractedPath(dir, entry) {
    return Buffer.concat([Buffer.from(dir + path.sep), Buffer.from(entry.name)]);
}

// Largest and mean absolute difference of two byte arrays of one length, and how many differ.
export function compareBytes(a, b) {
    let max = 0;
    let sum = 0;
    let differing = 0;
    for (let i = 0; i < a.length; ++i) {
        const d = Math.abs(a[i] - b[i]);
        if (d > max) max = d;
        sum += d;
        if (d) ++differing;
    }
    return { max, mean: sum / a.length, differing };
}
