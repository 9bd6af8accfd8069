// SPDX-License-Identifier: MIT
// The web show in headless Chromium, as a person sees it: the introduction,
// a key, the held picture exactly as iffshot renders it, every frame of a
// change at one of the 17 DAC levels, the second picture at its designed
// time (also after the page was held up in the calibration), the pause
// indicator, Escape back to the introduction, a click to
// start again, full screen, Ctrl+C, a tap and swipes on a phone, no request
// outside the file; and the empty viewer's chooser, its pictures shown
// exactly, and pictures dropped on it.
//   node show_chromium.mjs MKSHOW IFFSHOT
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import * as show from "./webshow.mjs";

const [mkshow, iffshot] = process.argv.slice(2);
const { fail, waitFor, scratch } = show;

// The page of a show already made carries that show's pictures byte for byte,
// and replaces a page mkshow made before.
const file = scratch + "/holiday.html", native = scratch + "/holiday";
execFileSync(mkshow, ["-o", native, ...show.makePhotos()], { stdio: "ignore" });
execFileSync(mkshow, ["-o", file, native], { stdio: "ignore" });
execFileSync(mkshow, ["-o", file, native], { stdio: "ignore" });  // a web show mkshow made is replaced
const forms = show.picturesOf(file), nativeBytes = fs.readFileSync(native);
if (!forms.length || !nativeBytes.subarray(nativeBytes.length - forms.length).equals(forms))
    fail("the page's pictures are not those of the show it was made from");
// A page mkshow did not make is never written over.
const theirs = scratch + "/index.html";
fs.writeFileSync(theirs, "<!DOCTYPE html><p>someone's page</p>\n");
try {
    execFileSync(mkshow, ["-o", theirs, native], { stdio: "ignore" });
    fail("mkshow wrote over a page it did not make");
} catch (e) {
    if (e.status !== 1 || fs.readFileSync(theirs, "utf8") !== "<!DOCTYPE html><p>someone's page</p>\n")
        fail(`mkshow -o over someone's page: status ${e.status}, the page ${fs.readFileSync(theirs, "utf8")}`);
}
fs.writeFileSync(scratch + "/pictures.iff", forms);
const size = fs.statSync(file).size;
if (size > forms.length * 1.4 + 200_000) fail(`the page is ${size} bytes for ${forms.length} bytes of pictures`);
console.log(`page: ${size} bytes for ${forms.length} bytes of pictures`);
const pictures = [0, 1].map((i) => show.reference(iffshot, scratch + "/pictures.iff", i));
const levels = pictures.map((p) => Array.from({ length: 17 }, (_, l) => show.atLevel(p, l)));
const levelOf = new Map();
levels.forEach((ls, p) => ls.forEach((l, level) => levelOf.set(show.frameHash(l), { p, level })));

const browser = await show.launchChromium();
try {
    // The empty viewer opened by itself offers its chooser: the pictures
    // chosen in it (and no other file) are shown in the natural order of
    // their names, each exactly as iffshot renders it, and nothing is sent
    // anywhere.
    const viewerPage = path.resolve(path.dirname(mkshow), "vgashow.html");
    const empty = await browser.newPage();
    const emptyRequests = [];
    empty.on("request", (r) => emptyRequests.push(r.url()));
    empty.on("pageerror", (e) => fail("the empty viewer threw: " + e.message));
    await empty.evaluateOnNewDocument(show.drawRecorder);
    await empty.goto("file://" + viewerPage);
    let said = "";
    await waitFor("the empty viewer's advice", async () => (said = await empty.$eval("#console", (e) => e.textContent)).includes(show.emptyAdvice),
                  20, () => ": the page says " + JSON.stringify(said));
    const chosen = show.chosenFiles(forms);
    const [fileChooser] = await Promise.all([empty.waitForFileChooser(), empty.click("#chooser label")]);
    await fileChooser.accept(chosen);
    const emptyDraws = () => empty.evaluate(() => window.draws);
    const drawnAt16 = async (p) => (await emptyDraws()).find((d) => levelOf.get(d.hash)?.p === p &&
                                                                    levelOf.get(d.hash)?.level === 16);
    await waitFor("the first chosen picture (img2.lbm) at full brightness", () => drawnAt16(1), 30);
    const mine = {};
    const heldMine = await show.screenPicture(empty, mine);
    if (!heldMine) fail("the chosen picture: " + mine.text);
    const offMine = show.firstDifference(heldMine, pictures[1]);
    if (offMine) fail(`the chosen picture differs from iffshot's at ${offMine.x},${offMine.y}: ${offMine.got} instead of ${offMine.want}`);
    await empty.keyboard.press("ArrowRight");
    await waitFor("the second chosen picture (img10.lbm) after Right", () => drawnAt16(0), 30);
    await empty.keyboard.press("Escape");
    const note = await waitFor("the note on the file that is no picture", async () => {
        const text = await empty.$eval("#refused", (e) => e.textContent);
        return text && text;
    });
    if (note !== "notes.txt: not an IFF picture (FORM PBM or ILBM)") fail("the chooser's note: " + JSON.stringify(note));
    // Dropped on the page: the same.
    await empty.evaluate(() => (window.draws = []));
    await show.dropFiles(empty, chosen);
    await waitFor("the first dropped picture at full brightness", () => drawnAt16(1), 30);
    const emptyOutside = emptyRequests.filter((u) => u !== "file://" + viewerPage);
    if (emptyOutside.length) fail("the empty viewer made requests: " + emptyOutside.join(" "));
    console.log("the empty viewer shows the pictures chosen in it, and those dropped on it, exactly");
    await empty.close();

    const page = await browser.newPage();
    const url = "file://" + file;
    const requests = [];
    page.on("request", (r) => requests.push(r.url()));
    page.on("pageerror", (e) => fail("the page threw: " + e.message));
    await page.evaluateOnNewDocument(show.drawRecorder);
    await page.goto(url);

    const intro = "vgashow 1.0 - slideshow of 320 x 200 x 256 IFF pictures (PBM, ILBM)\n" +
                  "Usage: vgashow [picture-file | -a file... | -c]\n" +
                  "This demo requires a VGA video card.\n\n" +
                  "To pause and unpause during the slideshow, press any key.\n" +
                  "To exit, type ESCAPE or CONTROL-C.\n\nPress any key to begin.";
    const consoleText = () => page.$eval("#console", (e) => e.textContent);
    const graphics = () => page.evaluate(() => document.body.classList.contains("graphics"));
    await waitFor("the introduction", async () => (await consoleText()) === intro);
    if (await graphics()) fail("the picture shows before any key");

    // A key; the first picture fades in and is held.
    await page.keyboard.press("Enter");
    const draws = () => page.evaluate(() => window.draws);
    const drawOf = async (p) => (await draws()).find((d) => levelOf.get(d.hash)?.p === p &&
                                                           levelOf.get(d.hash)?.level === 16);
    const first = await waitFor("the first picture at full brightness", () => drawOf(0), 30);
    const keyAt = await page.evaluate(() => window.keyAt);
    console.log(`start key to first picture at full brightness: ${Math.round(first.at - keyAt)} ms`);
    const why = {};
    const held = await show.screenPicture(page, why);
    if (!held) fail("the held picture: " + why.text);
    const d = show.firstDifference(held, pictures[0]);
    if (d) fail(`the held picture differs from iffshot's at ${d.x},${d.y}: ${d.got} instead of ${d.want}`);
    // The same on a screen of two device pixels a CSS pixel.
    await page.setViewport({ width: 800, height: 600, deviceScaleFactor: 2 });
    const sharp = await show.screenPicture(page, why);
    const off = sharp && show.firstDifference(sharp, pictures[0]);
    if (!sharp || off) fail("at 2 device pixels a pixel: " + (off ? `${off.x},${off.y} is ${off.got}` : why.text));
    await page.setViewport({ width: 1600, height: 1200 });

    // The change to the second picture: screenshots, and every frame drawn.
    const seen = new Set();
    let shots = 0;
    const shoot = async () => {
        const shot = await show.screenPicture(page, why);
        if (!shot) fail("during the change: " + why.text);
        const at = levelOf.get(show.frameHash(shot));
        if (!at) fail(`a screenshot during the change is at none of the 17 levels (${(await draws()).length} frames)`);
        seen.add(`${at.p}:${at.level}`);
        ++shots;
    };
    while (!(await drawOf(1))) {
        await shoot();
        if (performance.now() > 60_000) fail("the second picture never came");
    }
    const second = await drawOf(1);
    // Designed: 60 ms after the last level, 50 hold steps of 100 ms, then 17
    // levels out and 16 in, 60 ms each.
    const gap = second.at - first.at, designed = 60 + 5000 + 33 * 60;
    console.log(`second picture at full brightness ${Math.round(gap)} ms after the first (designed ${designed})`);
    if (Math.abs(gap - designed) > 150) fail(`the second picture came ${Math.round(gap)} ms after the first`);
    // Two screenshots between black and full brightness: on a busy machine,
    // where a screenshot is slow, the changes that follow are watched too.
    const between = () => [...seen].filter((l) => !/:(0|16)$/.test(l));
    const firstChangeShots = shots, watchedUntil = performance.now() + 120_000;
    while (between().length < 2 && performance.now() < watchedUntil) await shoot();
    for (const { hash } of await draws())
        if (!levelOf.has(hash)) fail("a frame drawn at none of the 17 levels of either picture");
    console.log(`${shots} screenshots during the changes at ${seen.size} levels: ${[...seen].join(" ")}`);
    if (between().length < 2) fail("fewer than two screenshots caught a change between black and full brightness");
    if (shots > firstChangeShots) {
        // On from the start of a hold of the second picture again.
        await page.evaluate(() => (window.draws = []));
        await waitFor("the second picture's hold again", () => drawOf(1), 60);
    }

    // A key pauses: one pixel of the top row flickers, moving right; a key resumes.
    const topRow = async () => {
        const shot = show.decodePng(await page.screenshot({ clip: { x: 0, y: 0, width: 1600, height: 6 } }));
        for (let x = 0; x < 320; x++) {
            const at = 3 * 5 * x, want = pictures[1].rgb.subarray(3 * x, 3 * x + 3);
            if (shot.rgb.compare(want, 0, 3, at, at + 3) !== 0) return x;
        }
        return -1;
    };
    await page.keyboard.press("Space");
    const column1 = await waitFor("the pause indicator", async () => (await topRow()) >= 0 && topRow(), 10);
    let last = column1;
    const column2 = await waitFor("the pause indicator to move right", async () => {
        last = await topRow();
        return last > column1 && last;
    }, 20, () => `: column ${column1}, then ${last}`);
    console.log(`pause indicator at columns ${column1} then ${column2}`);
    await page.keyboard.press("Space");
    let whole = 0;
    await waitFor("the top row whole again", async () => ((await topRow()) < 0 ? ++whole >= 5 : (whole = 0, false)));

    // Escape ends the show: the introduction again, ready to start.
    await page.keyboard.press("Escape");
    await waitFor("the introduction after Escape", async () => !(await graphics()) && (await consoleText()) === intro);

    // A click starts it again; F11, a double click and Alt+Enter toggle full screen.
    await page.evaluate(() => (window.draws = []));
    await page.mouse.click(800, 600);
    await waitFor("the first picture after a click", () => drawOf(0), 30);
    const fullScreen = () => page.evaluate(() => !!document.fullscreenElement);
    await page.keyboard.press("F11");
    await waitFor("full screen after F11", fullScreen, 5);
    await page.mouse.click(800, 600, { count: 2 });
    await waitFor("no full screen after a double click", async () => !(await fullScreen()), 5);
    await page.keyboard.down("Alt");
    await page.keyboard.press("Enter");
    await page.keyboard.up("Alt");
    await waitFor("full screen after Alt+Enter", fullScreen, 5);
    if (!(await graphics())) fail("F11 or the double click ended the show");

    // Ctrl+C ends it too, as Ctrl-C ends a self-contained show.
    await page.keyboard.down("Control");
    await page.keyboard.press("KeyC");
    await page.keyboard.up("Control");
    await waitFor("the introduction after Ctrl+C", async () => !(await graphics()) && (await consoleText()) === intro);

    // The page held up for 80 ms, 45 ms after the start key, in the middle of
    // the delay's calibration: the show keeps its timing all the same.
    await page.evaluate(() => {
        window.draws = [];
        addEventListener("keydown", () => setTimeout(() => {
            const from = performance.now();
            while (performance.now() - from < 80) {}
        }, 45), { once: true, capture: true });
    });
    await page.keyboard.press("Enter");
    const firstAfterStall = await waitFor("the first picture after the page was held up", () => drawOf(0), 30);
    const secondAfterStall = await waitFor("the second picture after the page was held up", () => drawOf(1), 30);
    const stallGap = secondAfterStall.at - firstAfterStall.at;
    console.log(`held up 80 ms in the calibration: the second picture ${Math.round(stallGap)} ms after the first (designed ${designed})`);
    if (Math.abs(stallGap - designed) > 150) fail(`held up in the calibration, the second picture came ${Math.round(stallGap)} ms after the first`);
    await page.keyboard.press("Escape");
    await waitFor("the introduction after Escape", async () => !(await graphics()) && (await consoleText()) === intro);

    // On a phone held upright the picture is a band across the middle: a tap
    // begins, and a swipe on the black bar below or above it moves on (to
    // the left) or back (to the right), as one on the picture does.
    // (A touch screen comes with the page loaded again.)
    await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
    await waitFor("the introduction on the phone", async () => (await consoleText().catch(() => "")) === intro);
    await page.touchscreen.tap(195, 422);
    await waitFor("the first picture after a tap", () => drawOf(0), 30);
    // The picture a swipe brings is at full brightness within a change
    // (2.04 s) and the hold step that sees it, long before the hold would
    // have ended by itself (7 s).
    const swipeTo = async (what, y, fromX, toX, p) => {
        await page.evaluate(() => (window.draws = []));
        const at = await page.evaluate(() => performance.now());
        await page.touchscreen.touchStart(fromX, y);
        for (let i = 1; i <= 6; i++) await page.touchscreen.touchMove(fromX + ((toX - fromX) * i) / 6, y);
        await page.touchscreen.touchEnd();
        const shown = await waitFor(what, () => drawOf(p), 10);
        if (shown.at - at > 3000) fail(`${what}: ${Math.round(shown.at - at)} ms after the swipe`);
    };
    await swipeTo("the second picture after a swipe to the left on the bar below", 780, 340, 50, 1);
    await swipeTo("the first picture after a swipe to the right on the bar above", 60, 50, 340, 0);
    await page.keyboard.press("Escape");
    await waitFor("the introduction after Escape on the phone", async () => !(await graphics()));

    const outside = requests.filter((u) => u !== url);
    if (outside.length) fail("requests outside the file: " + outside.join(" "));
    console.log("web show in Chromium: all checks passed");
} finally {
    await browser.close();
}
