// What an X server really shows: the root window's pixels, read over the X protocol (GetImage),
// as a viewer's screen would show them. A browser's own screenshot is taken from its page, and
// may show a picture the browser never put on the screen. The X server is the tests' own Xvfb
// (support.mjs), which takes local connections without authorisation.
import net from 'node:net';

// Reads the whole screen of `display` (':N'): { width, height, rgba }.
export async function grabScreen(display) {
    const number = /^:(\d+)/.exec(display)?.[1];
    if (number === undefined) throw new Error(`not a local X display: ${display}`);
    const socket = net.connect(`/tmp/.X11-unix/X${number}`);
    // What has arrived and not been read yet: the chunks, and their bytes in all.
    let chunks = [];
    let arrived = 0;
    let wanted = null; // { bytes, resolve, reject }
    const feed = () => {
        if (!wanted || arrived < wanted.bytes) return;
        const all = chunks.length === 1 ? chunks[0] : Buffer.concat(chunks);
        const part = all.subarray(0, wanted.bytes);
        chunks = all.length > wanted.bytes ? [all.subarray(wanted.bytes)] : [];
        arrived -= wanted.bytes;
        const { resolve } = wanted;
        wanted = null;
        resolve(part);
    };
    let failure = null;
    const read = (bytes) =>
        new Promise((resolve, reject) => {
            if (failure) return reject(failure);
            wanted = { bytes, resolve, reject };
            feed();
        });
    socket.on('data', (d) => {
        chunks.push(d);
        arrived += d.length;
        feed();
    });
    const fail = (e) => {
        failure = e;
        wanted?.reject(e);
        wanted = null;
    };
    socket.on('error', fail);
    socket.on('close', () => fail(new Error(`the X server of ${display} closed the connection`)));
    try {
        await new Promise((resolve, reject) => {
            socket.once('connect', resolve);
            socket.once('error', reject);
        });
        // Connection set-up: little-endian, protocol 11.0, no authorisation.
        const hello = Buffer.alloc(12);
        hello.write('l', 0);
        hello.writeUInt16LE(11, 2);
        socket.write(hello);
        const head = await read(8);
        const setup = await read(head.readUInt16LE(6) * 4);
        if (head[0] !== 1) throw new Error(`the X server of ${display} refused: ${setup.toString('latin1')}`);
        const vendorLength = setup.readUInt16LE(16);
        const formats = setup[21];
        const screen = 32 + Math.ceil(vendorLength / 4) * 4 + formats * 8;
        const root = setup.readUInt32LE(screen);
        const width = setup.readUInt16LE(screen + 20);
        const height = setup.readUInt16LE(screen + 22);
        const depth = setup[screen + 38];
        // The bits per pixel of the screen's depth.
        let bitsPerPixel = 0;
        for (let f = 0; f < formats; ++f) {
            const at = 32 + Math.ceil(vendorLength / 4) * 4 + f * 8;
            if (setup[at] === depth) bitsPerPixel = setup[at + 1];
        }
        if (bitsPerPixel !== 32) throw new Error(`the screen of ${display} has ${bitsPerPixel} bits a pixel, not 32`);

        // GetImage of the root window, ZPixmap, all planes.
        const request = Buffer.alloc(20);
        request[0] = 73;
        request[1] = 2;
        request.writeUInt16LE(5, 2);
        request.writeUInt32LE(root, 4);
        request.writeUInt16LE(width, 12);
        request.writeUInt16LE(height, 14);
        request.writeUInt32LE(0xffffffff, 16);
        socket.write(request);
        const reply = await read(32);
        if (reply[0] !== 1) throw new Error(`the X server of ${display} gave no image (error ${reply[1]})`);
        const pixels = await read(reply.readUInt32LE(4) * 4);
        // Little-endian 32-bit pixels are blue, green, red, unused.
        const rgba = new Uint8Array(width * height * 4);
        for (let i = 0; i < width * height; ++i) {
            rgba[i * 4] = pixels[i * 4 + 2];
            rgba[i * 4 + 1] = pixels[i * 4 + 1];
            rgba[i * 4 + 2] = pixels[i * 4];
            rgba[i * 4 + 3] = 255;
        }
        return { width, height, rgba };
    } finally {
        socket.destroy();
    }
}
