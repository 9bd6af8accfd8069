// SPDX-License-Identifier: MIT
// What the browser tests share: a web show made by the real mkshow, the
// references iffshot renders for its pictures, the browsers, and reading
// screenshots back.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { execFileSync } from "node:child_process";
import puppeteer from "puppeteer-core";

export function fail(message) {
    console.error("FAIL: " + message);
    process.exit(1);
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls f (async) until it gives something other than undefined/false;
// explain() tells what was seen last.
export async function waitFor(what, f, seconds = 20, explain = () => "") {
    const end = Date.now() + seconds * 1000;
    for (;;) {
        const got = await f();
        if (got !== undefined && got !== false) return got;
        if (Date.now() > end) fail("timed out waiting for " + what + explain());
        await sleep(20);
    }
}

// The program named by an environment variable, or the first name on PATH.
export function findProgram(setting, names) {
    if (process.env[setting]) return process.env[setting];
    for (const dir of (process.env.PATH || "").split(":"))
        for (const name of names) {
            const candidate = path.join(dir, name);
            try {
                fs.accessSync(candidate, fs.constants.X_OK);
                return candidate;
            } catch {}
        }
    return null;
}

export const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "webshow-"));
process.on("exit", () => fs.rmSync(scratch, { recursive: true, force: true }));

export async function launchChromium() {
    const executablePath = findProgram("CHROMIUM", ["chromium", "chromium-browser", "google-chrome"]);
    if (!executablePath) fail("no chromium on PATH (or in $CHROMIUM)");
    const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync"];
    if (process.getuid?.() === 0) args.push("--no-sandbox");
    // DUMPIO=1 passes the browser's own output on, for a run that goes wrong.
    return puppeteer.launch({ executablePath, headless: true, args, userDataDir: fs.mkdtempSync(scratch + "/chromium-"), dumpio: !!process.env.DUMPIO,
                              defaultViewport: { width: 1600, height: 1200 } });
}

export async function launchFirefox() {
    const executablePath = findProgram("FIREFOX", ["firefox-esr", "firefox"]);
    if (!executablePath) return null;
    return puppeteer.launch({ browser: "firefox", executablePath, headless: true,
                              userDataDir: fs.mkdtempSync(scratch + "/firefox-"),
                              defaultViewport: { width: 1600, height: 1200 } });
}

// The browser a test was asked for; where Firefox is not installed the
// test skips.
export async function launchBrowser(name) {
    const browser = name === "firefox" ? await launchFirefox() : await launchChromium();
    if (!browser) {
        console.log("SKIP: no " + name + " on PATH");
        process.exit(0);
    }
    return browser;
}

// A new page on a show, once its introduction stands: the page, and what
// its console says.
export async function openAtIntroduction(browser, file) {
    const page = await browser.newPage();
    page.on("pageerror", (e) => fail("the page threw: " + e.message));
    await page.goto("file://" + file);
    const text = () => page.$eval("#console", (e) => e.textContent);
    await waitFor("the introduction", async () => (await text()).endsWith("Press any key to begin."), 90);
    return { page, text };
}

// The page is back at its introduction: no picture on it.
export const atIntroduction = (page) => page.$eval("body", (e) => !e.classList.contains("graphics"));

// A 24-bit BMP of w x h from f(x, y) -> [r, g, b].
function writeBmp(file, w, h, f) {
    const row = Math.ceil((w * 3) / 4) * 4;
    const b = Buffer.alloc(54 + row * h);
    b.write("BM", 0);
    b.writeUInt32LE(b.length, 2);
    b.writeUInt32LE(54, 10);
    b.writeUInt32LE(40, 14);
    b.writeInt32LE(w, 18);
    b.writeInt32LE(h, 22);
    b.writeUInt16LE(1, 26);
    b.writeUInt16LE(24, 28);
    for (let y = 0; y < h; y++)
        for (let x = 0; x < w; x++) {
            const [r, g, bl] = f(x, h - 1 - y);
            b.set([bl, g, r], 54 + y * row + 3 * x);
        }
    fs.writeFileSync(file, b);
}

// Two photos of 4:3, so each fills the screen: smooth colour everywhere (each
// of the 256 palette entries in use), and bold blocks.
export function makePhotos() {
    const a = scratch + "/a.bmp", b = scratch + "/b.bmp";
    writeBmp(a, 320, 240, (x, y) => [(x * 255) / 319, (y * 255) / 239, 255 - ((x + y) * 255) / 558]);
    const blocks = [[230, 120, 40], [200, 30, 60], [40, 180, 70], [30, 60, 200], [240, 220, 50], [60, 200, 210]];
    writeBmp(b, 320, 240, (x, y) => blocks[(Math.floor(x / 80) + 3 * Math.floor(y / 120)) % 6]);
    return [a, b];
}

// The FORMs inside a web show, as the page carries them.
export function picturesOf(showFile) {
    const page = fs.readFileSync(showFile, "latin1");
    const m = /<script type="application\/octet-stream" id="pictures">([^<]*)<\/script>/.exec(page);
    if (!m) fail(showFile + " holds no pictures element");
    return Buffer.from(m[1], "base64");
}

// What the empty viewer page says, above its chooser.
export const emptyAdvice = "No pictures are in this page: choose IFF pictures below, or drop them on it, to show " +
    'them here (they go nowhere else). A web show to hand on is made with mkshow: "mkshow -o holiday.html PICTURE..."\n';

// The two FORMs as files a person would choose, named so that the natural
// order puts the second first (img2.lbm, then img10.lbm), and a file that
// is no picture among them.
export function chosenFiles(forms) {
    const first = 8 + forms.readUInt32BE(4) + (forms.readUInt32BE(4) & 1);
    const files = [scratch + "/img10.lbm", scratch + "/notes.txt", scratch + "/img2.lbm"];
    fs.writeFileSync(files[0], forms.subarray(0, first));
    fs.writeFileSync(files[1], "not a picture\n");
    fs.writeFileSync(files[2], forms.subarray(first));
    return files;
}

// Drops the files on the page as a file manager's drag would.
export async function dropFiles(page, files) {
    const data = files.map((f) => ({ name: path.basename(f), bytes: [...fs.readFileSync(f)] }));
    await page.evaluate((data) => {
        const transfer = new DataTransfer();
        for (const { name, bytes } of data) transfer.items.add(new File([new Uint8Array(bytes)], name));
        for (const type of ["dragover", "drop"])
            document.body.dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, data);
}

// A 320 x 200 picture as rows of RGB bytes.
export function readPpm(file) {
    const b = fs.readFileSync(file);
    const header = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(b.toString("latin1", 0, 40));
    if (!header) fail(file + " is no PPM");
    return { width: +header[1], height: +header[2], rgb: b.subarray(header[0].length) };
}

// iffshot's rendering of FORM `index` of file: the colours the screen shows.
export function reference(iffshot, file, index) {
    const out = `${scratch}/ref-${path.basename(file)}-${index}.ppm`;
    execFileSync(iffshot, [file, String(index), out], { stdio: "ignore" });
    return readPpm(out);
}

// The picture at DAC level L of 16: each 6-bit value v (the reference's
// 8-bit value >> 2) becomes (v * L) / 16, shown as (v << 2) | (v >> 4).
export function atLevel(picture, level) {
    const rgb = picture.rgb.map((c) => {
        const v = ((c >> 2) * level) >> 4;
        return (v << 2) | (v >> 4);
    });
    return { ...picture, rgb };
}

// What the page's canvas hashes each drawn frame to (see drawRecorder).
export function frameHash(picture) {
    let h = 2166136261;
    const c = picture.rgb;
    for (let i = 0; i < c.length; i += 3) {
        h ^= c[i] | (c[i + 1] << 8) | (c[i + 2] << 16);
        h = Math.imul(h, 16777619);
    }
    return h >>> 0;
}

// Put into the page before its script runs: every frame the page draws (the
// 320 x 200 picture it scales to the screen), with its time and hash, and the
// time of the last key. Watches from outside; the page's own code is
// unchanged.
export const drawRecorder = () => {
    window.draws = [];
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
        if (image.width !== 320 || image.height !== 200) return put.call(this, image, ...rest);
        let h = 2166136261;
        const d = image.data;
        for (let i = 0; i < d.length; i += 4) {
            h ^= d[i] | (d[i + 1] << 8) | (d[i + 2] << 16);
            h = Math.imul(h, 16777619);
        }
        window.draws.push({ at: performance.now(), hash: h >>> 0 });
        return put.call(this, image, ...rest);
    };
    addEventListener("keydown", () => (window.keyAt = performance.now()), true);
    addEventListener("click", () => (window.keyAt = performance.now()), true);
};

export function decodePng(buffer) {
    let at = 8, width = 0, height = 0, type = 0;
    const data = [];
    while (at < buffer.length) {
        const length = buffer.readUInt32BE(at), name = buffer.toString("latin1", at + 4, at + 8);
        const body = buffer.subarray(at + 8, at + 8 + length);
        if (name === "IHDR") {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            type = body[9];
            if (body[8] !== 8 || (type !== 2 && type !== 6) || body[12] !== 0) fail("a PNG this test cannot read");
        } else if (name === "IDAT") data.push(body);
        at += 12 + length;
    }
    const raw = zlib.inflateSync(Buffer.concat(data));
    const n = type === 6 ? 4 : 3, stride = width * n;
    const out = Buffer.alloc(width * height * n);
    for (let y = 0; y < height; y++) {
        const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        for (let i = 0; i < stride; i++) {
            const a = i >= n ? out[y * stride + i - n] : 0, b = y ? out[(y - 1) * stride + i] : 0;
            const c = i >= n && y ? out[(y - 1) * stride + i - n] : 0;
            const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
            const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
            out[y * stride + i] = (line[i] + predictor) & 255;
        }
    }
    const rgb = Buffer.alloc(width * height * 3);
    for (let i = 0; i < width * height; i++) rgb.set(out.subarray(i * n, i * n + 3), 3 * i);
    return { width, height, rgb };
}

// The picture in a screenshot of the 1600 x 1200 window: each picture pixel
// is 5 x 6 screen pixels. Null, with why, when a block is not one colour.
export function pictureIn(shot, why = {}) {
    if (shot.width !== 1600 || shot.height !== 1200) fail(`a screenshot of ${shot.width} x ${shot.height}`);
    const rgb = Buffer.alloc(320 * 200 * 3);
    for (let y = 0; y < 200; y++)
        for (let x = 0; x < 320; x++) {
            const first = 3 * (6 * y * 1600 + 5 * x);
            for (let dy = 0; dy < 6; dy++)
                for (let dx = 0; dx < 5; dx++) {
                    const at = 3 * ((6 * y + dy) * 1600 + 5 * x + dx);
                    if (shot.rgb.compare(shot.rgb, first, first + 3, at, at + 3) !== 0) {
                        why.text = `picture pixel ${x},${y} is not one colour on the screen`;
                        return null;
                    }
                }
            shot.rgb.copy(rgb, 3 * (320 * y + x), first, first + 3);
        }
    return { width: 320, height: 200, rgb };
}

// Where two pictures first differ, or null.
export function firstDifference(a, b) {
    for (let i = 0; i < a.rgb.length; i += 3)
        if (a.rgb[i] !== b.rgb[i] || a.rgb[i + 1] !== b.rgb[i + 1] || a.rgb[i + 2] !== b.rgb[i + 2]) {
            const p = i / 3;
            return { x: p % 320, y: Math.floor(p / 320), got: [...a.rgb.subarray(i, i + 3)],
                     want: [...b.rgb.subarray(i, i + 3)] };
        }
    return null;
}

export async function screenPicture(page, why) {
    return pictureIn(decodePng(await page.screenshot({ type: "png" })), why);
}
