// SPDX-License-Identifier: MIT
// The web platform's half in the page. The viewer itself is the WebAssembly
// module in #viewer, the same driver, show and reader as on Linux; this script
// is its PC: a console and one read-only file (the module's bytes with the
// pictures of #pictures behind them, as a self-contained show carries them),
// a clock, the screen drawn through the DAC on a canvas, keys, clicks and taps.
// The empty viewer (no pictures in #pictures) also takes the person's own
// pictures, chosen or dropped on it, and shows them the same way: they are
// read here and go nowhere else.
//
// The show waits by counting bus cycles and sleeps where it shows something
// or looks at the keys (page.h). That sleep is the module's one asynchronous
// import: Asyncify unwinds the module's stack into pageAsyncifyData, the
// browser gets its turn, and a timer (or a key, click or tap) rewinds it where
// it left off.
"use strict";
(() => {
    const consoleText = document.getElementById("console");
    const canvas = document.getElementById("screen");
    const spoken = document.getElementById("spoken");
    const context = canvas.getContext("2d", { alpha: false });
    // The frame through the DAC, 320 x 200, on a canvas of its own; the
    // screen's canvas has a device pixel for each screen pixel of the 4:3
    // rectangle, drawn from it here.
    const frameCanvas = document.createElement("canvas");
    frameCanvas.width = 320;
    frameCanvas.height = 200;
    const frameContext = frameCanvas.getContext("2d", { alpha: false });
    const image = frameContext.createImageData(320, 200);
    const pixels = new Uint32Array(image.data.buffer);
    const colours = new Uint32Array(256);

    function bytesOf(id) {
        const text = atob(document.getElementById(id).textContent);
        const bytes = new Uint8Array(text.length);
        for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
        return bytes;
    }
    const viewer = bytesOf("viewer");
    const pictures = bytesOf("pictures");
    // The show is called what the page is called: its executable's name.
    let pageName = "";
    try {
        pageName = decodeURIComponent(location.pathname.split("/").pop()).replace(/\.html?$/i, "");
    } catch {}
    const exeName = pageName || "vgashow", exePath = "/" + exeName, pageTitle = document.title;
    let exe = withPictures(pictures);
    const bare = pictures.length === 0;

    // The module's file: the viewer, the pictures behind it.
    function withPictures(forms) {
        const file = new Uint8Array(viewer.length + forms.length);
        file.set(viewer);
        file.set(forms, viewer.length);
        return file;
    }

    // WASI's numbers.
    const ok = 0, badFile = 8, invalid = 28, noEntry = 44, noSys = 52, readOnly = 69;
    const characterDevice = 2, directory = 3, regularFile = 4;
    const rootFd = 3;
    const keyRingSize = 64;
    const frameMs = 1000 / 60;

    class ProgramExit {
        constructor(status) { this.status = status; }
    }

    let program = null;  // the running instance: exports, memory and its state
    const module = WebAssembly.compile(viewer);

    function memory() { return program.exports.memory.buffer; }
    // A new view only when the memory has grown (its old buffer is then gone).
    let memoryView = null;
    function view() {
        if (!memoryView || memoryView.buffer !== memory()) memoryView = new DataView(memory());
        return memoryView;
    }
    function bytes(at, length) { return new Uint8Array(memory(), at, length); }

    // Each iovec is (address, length).
    function eachBuffer(iovs, count, f) {
        const v = view();
        let done = 0;
        for (let i = 0; i < count; i++) {
            const n = f(bytes(v.getUint32(iovs + 8 * i, true), v.getUint32(iovs + 8 * i + 4, true)));
            done += n;
            if (n < v.getUint32(iovs + 8 * i + 4, true)) break;
        }
        return done;
    }

    // The one file's filestat: its type and size.
    function fileStat(out) {
        bytes(out, 64).fill(0);
        view().setUint8(out + 16, regularFile);
        view().setBigUint64(out + 32, BigInt(exe.length), true);
    }

    const decoder = new TextDecoder();
    const argumentZero = new TextEncoder().encode(exePath + "\0");
    const wasi = {
        args_sizes_get(argc, size) {
            view().setUint32(argc, 1, true);
            view().setUint32(size, argumentZero.length, true);
            return ok;
        },
        args_get(argv, buffer) {
            view().setUint32(argv, buffer, true);
            bytes(buffer, argumentZero.length).set(argumentZero);
            return ok;
        },
        clock_time_get(id, precision, out) {
            // Read at each of the bus's waits: no BigInt to make and drop.
            const ns = Math.round((id === 0 ? Date.now() : performance.now()) * 1e6);
            view().setUint32(out, ns % 2 ** 32, true);
            view().setUint32(out + 4, Math.floor(ns / 2 ** 32), true);
            return ok;
        },
        fd_prestat_get(fd, out) {
            if (fd !== rootFd) return badFile;
            view().setUint8(out, 0);
            view().setUint32(out + 4, 1, true);
            return ok;
        },
        fd_prestat_dir_name(fd, path, length) {
            if (fd !== rootFd || length < 1) return badFile;
            bytes(path, 1)[0] = 0x2f;
            return ok;
        },
        fd_fdstat_get(fd, out) {
            const type = fd <= 2 ? characterDevice : fd === rootFd ? directory : program.files[fd] ? regularFile : 0;
            if (!type) return badFile;
            const v = view();
            v.setUint8(out, type);
            v.setUint16(out + 2, 0, true);
            v.setBigUint64(out + 8, 0xffffffffffffffffn, true);
            v.setBigUint64(out + 16, 0xffffffffffffffffn, true);
            return ok;
        },
        fd_filestat_get(fd, out) {
            if (!program.files[fd]) return badFile;
            fileStat(out);
            return ok;
        },
        path_filestat_get(dirFd, lookup, path, pathLength, out) {
            if (dirFd !== rootFd) return badFile;
            if (decoder.decode(bytes(path, pathLength)) !== exeName) return noEntry;
            fileStat(out);
            return ok;
        },
        path_open(dirFd, lookup, path, pathLength, openFlags, rights, inherited, fdFlags, out) {
            if (dirFd !== rootFd) return badFile;
            if (decoder.decode(bytes(path, pathLength)) !== exeName) return noEntry;
            if (openFlags & ~2 || fdFlags & 1) return readOnly;  // create, exclusive, truncate; append
            const fd = program.nextFd++;
            program.files[fd] = { position: 0 };
            view().setUint32(out, fd, true);
            return ok;
        },
        fd_read(fd, iovs, count, out) {
            const file = program.files[fd];
            if (!file && fd !== 0) return badFile;
            const n = !file ? 0 : eachBuffer(iovs, count, (buffer) => {
                const part = exe.subarray(file.position, file.position + buffer.length);
                buffer.set(part);
                file.position += part.length;
                return part.length;
            });
            view().setUint32(out, n, true);
            return ok;
        },
        fd_seek(fd, offset, whence, out) {
            const file = program.files[fd];
            if (!file) return badFile;
            const base = [0, file.position, exe.length][whence];
            if (base === undefined || base + Number(offset) < 0) return invalid;
            file.position = base + Number(offset);
            view().setBigUint64(out, BigInt(file.position), true);
            return ok;
        },
        fd_close(fd) {
            if (!program.files[fd]) return badFile;
            delete program.files[fd];
            return ok;
        },
        fd_write(fd, iovs, count, out) {
            if (fd !== 1 && fd !== 2) return fd in program.files ? readOnly : badFile;
            const n = eachBuffer(iovs, count, (buffer) => {
                consoleText.textContent += decoder.decode(buffer);
                return buffer.length;
            });
            view().setUint32(out, n, true);
            return ok;
        },
        random_get(buffer, length) {
            crypto.getRandomValues(bytes(buffer, length));
            return ok;
        },
        proc_exit(status) { throw new ProgramExit(status); },
    };

    // The sleep: called once to unwind, and again, the same way, while the
    // module rewinds to where it slept.
    function sleep(untilMs) {
        const e = program.exports;
        if (e.asyncify_get_state() === 2) {
            e.asyncify_stop_rewind();
            return;
        }
        program.wake = { untilMs };
        const data = e.pageAsyncifyData.value;
        view().setUint32(data, data + 8, true);
        view().setUint32(data + 4, data + 8 + 4 * 4096, true);
        e.asyncify_start_unwind(data);
    }

    // One turn of the module: from where it slept to its next sleep, or to its end.
    function turn() {
        const p = program;
        p.timer = 0;
        if (p.wake) {
            p.wake = null;
            p.exports.asyncify_start_rewind(p.exports.pageAsyncifyData.value);
        }
        try {
            p.exports._start();
        } catch (e) {
            if (!(e instanceof ProgramExit)) {
                consoleText.textContent += "\nThe show stopped: " + e + "\n";
                showMode(0x03);
                throw e;
            }
            ended(e.status);
            return;
        }
        p.exports.asyncify_stop_unwind();
        // Each wake-up costs the browser a task, so the show sleeps at least a
        // display frame while the screen changes (the screen shows no more);
        // its clock then catches up at once. A key, click or tap wakes it at
        // once.
        // A timer's delay counts whole milliseconds: rounded up, so that it
        // does not fire a fraction early and ask for another.
        const least = showScreen() ? frameMs : 0;
        p.timer = setTimeout(turn, Math.ceil(Math.max(least, p.wake.untilMs - performance.now())));
    }

    // Escape, Ctrl-C or the end of the show: the page goes back to its
    // introduction. A run that ended with no key from the person failed on
    // its own; its words stay on the page.
    function ended(status) {
        showMode(0x03);
        if (document.fullscreenElement) document.exitFullscreen();
        if (program.input) start();
        else if (!bare || exe.length > viewer.length) consoleText.textContent += "\n(exit status " + status + ")\n";
    }

    // Only the latest start runs: pictures chosen while the introduction came
    // back replace it.
    let starts = 0;
    async function start() {
        const mine = ++starts;
        const m = await module;
        const imports = { vgashow: { sleep }, wasi_snapshot_preview1: {} };
        for (const { module: from, name } of WebAssembly.Module.imports(m))
            if (from === "wasi_snapshot_preview1") imports[from][name] = wasi[name] || (() => noSys);
        const instance = await WebAssembly.instantiate(m, imports);
        if (mine !== starts) return;
        program = { exports: instance.exports, files: {}, nextFd: rootFd + 1, wake: null, timer: 0, input: false,
                    drawn: 0, frameAsked: false, titles: 0 };
        memoryView = null;
        document.title = pageTitle;
        consoleText.textContent = "";
        turn();
    }

    let mode = 0x03;
    function showMode(m) {
        if (m === mode) return;
        mode = m;
        document.body.classList.toggle("graphics", m === 0x13);
    }

    // Drawn at the browser's next frame, and only when the show changed it;
    // true when it did.
    function showScreen() {
        const at = program.exports.pageScreen.value;
        showMode(view().getUint32(at + 4, true));
        const titles = view().getUint8(at + 64778);
        if (titles !== program.titles) {
            program.titles = titles;
            const title = bytes(at + 64779, 256);
            document.title = decoder.decode(title.subarray(0, title.indexOf(0)));
            // The picture's number and caption (drawn into its pixels) for
            // screen readers too.
            canvas.setAttribute("aria-label", document.title);
            spoken.textContent = document.title;
        }
        if (view().getUint32(at, true) === program.drawn) return false;
        if (!program.frameAsked) {
            program.frameAsked = true;
            requestAnimationFrame(draw);
        }
        return true;
    }

    // A 6-bit DAC value v shows as the 8-bit (v << 2) | (v >> 4).
    const shownFrame = new Uint8Array(64000), shownDac = new Uint8Array(768);
    function draw() {
        const p = program;
        if (!p) return;
        p.frameAsked = false;
        const at = p.exports.pageScreen.value;
        p.drawn = view().getUint32(at, true);
        const dac = bytes(at + 8, 768), frame = bytes(at + 778, 64000);
        const wide = (v) => (v << 2) | (v >> 4);
        for (let i = 0; i < 256; i++)
            colours[i] = (0xff000000 | (wide(dac[3 * i + 2]) << 16) | (wide(dac[3 * i + 1]) << 8) | wide(dac[3 * i])) >>> 0;
        for (let i = 0; i < 64000; i++) pixels[i] = colours[frame[i]];
        frameContext.putImageData(image, 0, 0);
        // Only what changed is scaled again: a new palette is the whole
        // picture, the pause indicator a few screen pixels.
        let part = [0, 0, 320, 200];
        if (sharp.drawnOnce && dac.every((v, i) => v === shownDac[i])) part = changedPixels(frame);
        shownFrame.set(frame);
        shownDac.set(dac);
        sharp.drawnOnce = true;
        drawSharp(part);
    }

    function changedPixels(frame) {
        let x0 = 320, y0 = 200, x1 = 0, y1 = 0;
        for (let y = 0; y < 200; y++)
            for (let x = 0, i = 320 * y; x < 320; x++, i++)
                if (frame[i] !== shownFrame[i]) {
                    x0 = Math.min(x0, x), x1 = Math.max(x1, x + 1), y0 = Math.min(y0, y), y1 = y + 1;
                }
        return x1 ? [x0, y0, x1, y1] : null;
    }

    // Sharp scaling: each screen pixel shows the picture pixels it covers, by
    // the share of it each covers, mixed in linear light, so a screen pixel
    // inside one picture pixel shows its colour exactly and only the line
    // an edge between two crosses is a blend. An axis: for each screen pixel,
    // its first picture pixel, how many it shows and their overlaps (in
    // parts of the source's length, adding up to it); for each picture pixel
    // the screen pixels that show any of it.
    function mapAxis(source, length) {
        const first = new Int32Array(length), count = new Int32Array(length), weightAt = new Int32Array(length);
        const weights = [], firstShown = new Int32Array(source).fill(length), endShown = new Int32Array(source);
        for (let k = 0; k < length; k++) {
            const from = k * source, to = (k + 1) * source;
            const i0 = Math.floor(from / length), i1 = Math.floor((to - 1) / length);
            first[k] = i0;
            count[k] = i1 - i0 + 1;
            weightAt[k] = weights.length;
            for (let i = i0; i <= i1; i++) {
                weights.push(Math.min(to, (i + 1) * length) - Math.max(from, i * length));
                firstShown[i] = Math.min(firstShown[i], k);
                endShown[i] = Math.max(endShown[i], k + 1);
            }
        }
        return { source, first, count, weightAt, weights: Int32Array.from(weights), firstShown, endShown };
    }

    // 8-bit sRGB to linear light (0 to 65535), and linear light to the code
    // whose light is nearest.
    const linear = new Uint16Array(256), encoded = new Uint8Array(65536);
    for (let v = 0; v < 256; v++) {
        const c = v / 255;
        linear[v] = Math.round((c <= 0.04045 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4)) * 65535);
    }
    for (let l = 0, code = 0; l < 65536; l++) {
        while (code < 255 && 2 * l >= linear[code] + linear[code + 1]) code++;
        encoded[l] = code;
    }

    const sharp = { width: 0, height: 0, image: null, out: null, columns: null, rows: null, drawnOnce: false };
    function drawSharp(part) {
        const { width, out, columns, rows } = sharp;
        if (!part || !out) return;
        const span = (m, from, to) => {
            let a = Infinity, b = 0;
            for (let i = from; i < to; i++) a = Math.min(a, m.firstShown[i]), b = Math.max(b, m.endShown[i]);
            return [a, Math.max(a, b)];
        };
        const [left, right] = span(columns, part[0], part[2]), [top, bottom] = span(rows, part[1], part[3]);
        if (right <= left || bottom <= top) return;
        const whole = 320 * 200;
        for (let y = top; y < bottom; y++) {
            const ry = rows.first[y], ny = rows.count[y], row = y * width;
            if (y > top && ny === 1 && rows.count[y - 1] === 1 && rows.first[y - 1] === ry) {
                out.copyWithin(row + left, row - width + left, row - width + right);
                continue;
            }
            const wy = rows.weightAt[y];
            for (let x = left; x < right; x++) {
                const rx = columns.first[x], nx = columns.count[x];
                if (nx === 1 && ny === 1) {
                    out[row + x] = pixels[320 * ry + rx];
                    continue;
                }
                const wx = columns.weightAt[x];
                let r = 0, g = 0, b = 0;
                for (let j = 0; j < ny; j++) {
                    const v = ny === 1 ? 200 : rows.weights[wy + j];
                    for (let i = 0; i < nx; i++) {
                        const c = pixels[320 * (ry + j) + rx + i], w = v * (nx === 1 ? 320 : columns.weights[wx + i]);
                        r += w * linear[c & 0xff];
                        g += w * linear[(c >>> 8) & 0xff];
                        b += w * linear[(c >>> 16) & 0xff];
                    }
                }
                const e = (s) => encoded[Math.floor((s + whole / 2) / whole)];
                out[row + x] = (0xff000000 | (e(b) << 16) | (e(g) << 8) | e(r)) >>> 0;
            }
        }
        context.putImageData(sharp.image, 0, 0, left, top, right - left, bottom - top);
    }

    // The largest 4:3 rectangle of the window, centred, counted in device
    // pixels: the canvas has one pixel for each of them.
    function place() {
        const scale = window.devicePixelRatio || 1;
        const W = Math.round(innerWidth * scale), H = Math.round(innerHeight * scale);
        let w = W, h = H;
        if (W * 3 > H * 4) w = Math.min(W, Math.floor((H * 4 + 1) / 3));
        else h = Math.min(H, Math.floor((W * 3 + 2) / 4));
        w = Math.max(w, 1), h = Math.max(h, 1);
        Object.assign(canvas.style, {
            left: Math.floor((W - w) / 2) / scale + "px", top: Math.floor((H - h) / 2) / scale + "px",
            width: w / scale + "px", height: h / scale + "px",
        });
        if (w === sharp.width && h === sharp.height) return;
        canvas.width = w;
        canvas.height = h;
        const scaled = context.createImageData(w, h);
        Object.assign(sharp, { width: w, height: h, image: scaled, out: new Uint32Array(scaled.data.buffer),
                                columns: mapAxis(320, w), rows: mapAxis(200, h) });
        if (sharp.drawnOnce) drawSharp([0, 0, 320, 200]);
    }
    addEventListener("resize", place);
    place();

    function toggleFullScreen() {
        if (document.fullscreenElement) document.exitFullscreen();
        else if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen();
    }

    // A key, click or tap reaches the show and wakes it.
    function input(codes) {
        const p = program;
        if (!p) return;
        p.input = true;
        const keys = p.exports.pageKeys.value, v = view();
        for (const code of codes.filter((c) => c < 0)) v.setUint32(keys + 8, 1, true);
        const typed = codes.filter((c) => c >= 0);
        const head = v.getUint32(keys, true), tail = v.getUint32(keys + 4, true);
        // Both codes of a key go in, or neither: a full buffer drops the key, as a PC's does.
        if (tail - head + typed.length <= keyRingSize) {
            typed.forEach((code, i) => v.setInt32(keys + 12 + 4 * ((tail + i) % keyRingSize), code, true));
            v.setUint32(keys + 4, (tail + typed.length) >>> 0, true);
        }
        if (p.wake) {
            clearTimeout(p.timer);
            turn();
        }
    }

    // Codes as a PC keyboard gives them: ASCII, or 0 and the scan code.
    const plain = { Enter: 13, Backspace: 8, Tab: 9, Escape: 27 };
    const scan = { ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77, Home: 71, End: 79, PageUp: 73,
                   PageDown: 81, Insert: 82, Delete: 83 };
    for (let f = 1; f <= 10; f++) scan["F" + f] = 58 + f;
    delete scan.F5;  // reload stays the browser's

    addEventListener("keydown", (e) => {
        if (e.isComposing) return;
        // Enter and Space on the chooser's buttons are the buttons'.
        if ((e.key === "Enter" || e.key === " ") && chooser.contains(e.target)) return;
        if (e.key === "F11" || (e.key === "Enter" && e.altKey)) {
            e.preventDefault();
            if (!e.repeat) toggleFullScreen();
            return;
        }
        if (e.ctrlKey && !e.altKey && !e.metaKey && e.key.toLowerCase() === "c") {
            e.preventDefault();
            input([-1]);
            return;
        }
        if (e.ctrlKey || e.altKey || e.metaKey) return;  // the browser's own
        let codes = null;
        if (e.key in plain) codes = [plain[e.key]];
        else if (e.key in scan) codes = [0, scan[e.key]];
        else if (e.key.length === 1 && e.key >= " " && e.key <= "~") codes = [e.key.charCodeAt(0)];
        if (!codes) return;
        e.preventDefault();
        input(codes);
    });

    // A click or a tap is a key (a space); two in quick succession toggle full
    // screen instead, so the first waits a moment for a second. A swipe on the
    // picture is Right (to the left) or Left (to the right).
    let pressed = null, swiped = false, clickTimer = 0;
    addEventListener("pointerdown", (e) => { pressed = { x: e.clientX, y: e.clientY }; });
    addEventListener("pointerup", (e) => {
        if (!pressed) return;
        const dx = e.clientX - pressed.x, dy = e.clientY - pressed.y;
        pressed = null;
        if (mode !== 0x13 || Math.abs(dx) < 50 || Math.abs(dx) < 2 * Math.abs(dy)) return;
        swiped = true;
        input([0, dx < 0 ? 77 : 75]);
    });
    addEventListener("click", (e) => {
        if (chooser.contains(e.target)) return;
        if (swiped) {
            swiped = false;
            return;
        }
        if (e.detail === 2 && clickTimer) {
            clearTimeout(clickTimer);
            clickTimer = 0;
            toggleFullScreen();
        } else if (e.detail <= 1) {
            clickTimer = setTimeout(() => {
                clickTimer = 0;
                input([32]);
            }, 300);
        }
    });

    // The wheel moves a picture on (down) or back (up), as Right and Left; a
    // touchpad's many small steps add up to one picture a notch's worth.
    let wheeled = 0;
    addEventListener("wheel", (e) => {
        if (mode !== 0x13 || e.ctrlKey) return;
        e.preventDefault();
        wheeled += e.deltaMode === 0 ? e.deltaY : e.deltaY * 100;
        if (Math.abs(wheeled) < 100) return;
        input([0, wheeled > 0 ? 77 : 75]);
        wheeled = 0;
    }, { passive: false });

    // The person's own pictures: the FORMs the show reads, whole and back to
    // back, from the start of each file, as a self-contained show carries
    // them; a FORM cut short at the end of its file has its missing bytes
    // read as 255, as the reader reads bytes missing from a file.
    const chooser = document.getElementById("chooser"), refused = document.getElementById("refused");
    const readable = new Set(["PBM ", "ILBM"]);
    const mostMissing = 1 << 20;
    function picturesIn(bytes) {
        const forms = [];
        let at = 0;
        while (at + 12 <= bytes.length) {
            const type = String.fromCharCode(...bytes.subarray(at + 8, at + 12));
            const size = new DataView(bytes.buffer, bytes.byteOffset + at + 4, 4).getUint32(0);
            if (!readable.has(type)) break;
            const whole = 8 + size + (size & 1);
            const form = new Uint8Array(whole).fill(255);
            if (at + whole > bytes.length && at + whole - bytes.length > mostMissing) break;
            form.set(bytes.subarray(at, at + whole));
            forms.push(form);
            at += whole;
        }
        return forms;
    }

    // Names in the order a folder lists them for a person: img2 before img10.
    const naturalOrder = new Intl.Collator(undefined, { numeric: true, sensitivity: "base" });

    async function showChosen(files) {
        const taken = [], notes = [];
        files = [...files].sort((a, b) => naturalOrder.compare(a.path, b.path));
        for (const { file, path } of files) {
            const forms = picturesIn(new Uint8Array(await file.arrayBuffer()));
            if (forms.length) taken.push(...forms);
            else notes.push(path + ": not an IFF picture (FORM PBM or ILBM)");
        }
        if (!files.length) notes.push("No file came with that.");
        else if (!taken.length) notes.push("None of these is an IFF picture: there is nothing to show.");
        refused.textContent = notes.join("\n");
        if (!taken.length) return;
        const forms = new Uint8Array(taken.reduce((n, f) => n + f.length, 0));
        taken.reduce((at, f) => (forms.set(f, at), at + f.length), 0);
        if (program) clearTimeout(program.timer);
        program = null;
        exe = withPictures(forms);
        if (document.activeElement) document.activeElement.blur();
        // The choice is the key that begins the show.
        await start();
        input([13]);
    }

    // A folder is the files in it, not those in its subfolders, nor its
    // hidden ones, as vgashow takes a folder.
    const visible = (name) => !name.startsWith(".");
    function entryFiles(entry) {
        return new Promise((resolve) => entry.file((file) => resolve({ file, path: entry.fullPath.slice(1) }),
                                                   () => resolve(null)));
    }
    async function droppedFiles(transfer) {
        const entries = [...transfer.items].map((item) => item.webkitGetAsEntry && item.webkitGetAsEntry()).filter(Boolean);
        if (!entries.length) return [...transfer.files].map((file) => ({ file, path: file.name }));
        const found = [];
        for (const entry of entries) {
            if (entry.isFile) found.push(entryFiles(entry));
            if (!entry.isDirectory) continue;
            const reader = entry.createReader();
            for (;;) {
                const batch = await new Promise((resolve) => reader.readEntries(resolve, () => resolve([])));
                if (!batch.length) break;
                for (const inner of batch) if (inner.isFile && visible(inner.name)) found.push(entryFiles(inner));
            }
        }
        return (await Promise.all(found)).filter(Boolean);
    }

    if (bare) {
        chooser.hidden = false;
        const filesInput = document.getElementById("choose-files"), folderInput = document.getElementById("choose-folder");
        filesInput.addEventListener("change", () => showChosen([...filesInput.files].map((file) => ({ file, path: file.name }))));
        folderInput.addEventListener("change", () => showChosen([...folderInput.files]
            .map((file) => ({ file, path: file.webkitRelativePath || file.name }))
            .filter(({ path }) => path.split("/").length <= 2 && visible(path.split("/").pop()))));
        addEventListener("dragover", (e) => {
            e.preventDefault();
            document.body.classList.add("dragging");
        });
        addEventListener("dragleave", (e) => {
            if (!e.relatedTarget) document.body.classList.remove("dragging");
        });
        addEventListener("drop", async (e) => {
            e.preventDefault();
            document.body.classList.remove("dragging");
            showChosen(await droppedFiles(e.dataTransfer));
        });
    }

    start();
})();
