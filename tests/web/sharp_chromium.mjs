// SPDX-License-Identifier: MIT
// The web page scales sharply: a one-pixel checkerboard shown in headless
// Chromium at 1280 x 960 (4 x 4.8 screen pixels a picture pixel) and
// 1000 x 700 (the 4:3 rectangle 933 x 700: 2.92 x 3.5), each picture pixel's
// light within 0.25 screen pixel of its share, its middle exact and no blend
// wider than a line, as the window's checkerboard tool measures it.
//   node sharp_chromium.mjs MKSHOW CHECKERBOARD
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import * as show from "./webshow.mjs";

const [mkshow, checkerboard] = process.argv.slice(2);
const { fail, waitFor, scratch } = show;

const board = scratch + "/board.iff", file = scratch + "/board.html";
let pbm = "P1 320 200\n";
for (let y = 0; y < 200; y++)
    for (let x = 0; x < 320; x++) pbm += (x + y) % 2 ? "1\n" : "0\n";
fs.writeFileSync(board, execFileSync("sh", ["-c", "pnmtoplainpnm | ppmtoilbm -maxplanes 8 2>/dev/null"], { input: pbm }));
execFileSync(mkshow, ["-o", file, board], { stdio: "ignore" });
// The picture at full brightness, as the page hashes what it draws.
const rgb = Buffer.alloc(320 * 200 * 3);
for (let i = 0; i < 64000; i++) rgb.fill((i % 320 + Math.floor(i / 320)) % 2 ? 0 : 255, 3 * i, 3 * i + 3);
const held = show.frameHash({ rgb });

const browser = await show.launchChromium();
try {
    const page = await browser.newPage();
    page.on("pageerror", (e) => fail("the page threw: " + e.message));
    await page.evaluateOnNewDocument(show.drawRecorder);
    await page.setViewport({ width: 1280, height: 960 });
    await page.goto("file://" + file);
    await page.keyboard.press("Enter");
    await waitFor("the checkerboard at full brightness", async () =>
        (await page.evaluate(() => window.draws)).some((d) => d.hash === held), 60);
    for (const [width, height, where] of [[1280, 960, "1280x960 at 0,0"], [1000, 700, "933x700 at 33,0"]]) {
        await page.setViewport({ width, height });
        let said = "";
        await waitFor(`the checkerboard at ${width} x ${height}`, async () => {
            fs.writeFileSync(scratch + "/shot.png", await page.screenshot({ type: "png" }));
            execFileSync("convert", [scratch + "/shot.png", scratch + "/shot.ppm"]);
            try {
                said = execFileSync(checkerboard, [scratch + "/shot.ppm", "0.25"], { encoding: "utf8" }).trim();
            } catch (e) {
                said = String(e.stdout || e.stderr).trim();
                return false;
            }
            return said.startsWith(`picture ${where}:`);
        }, 30, () => `: ${said}`);
        console.log(`${width} x ${height}: ${said}`);
    }
    console.log("the page shows each picture pixel its share");
} finally {
    await browser.close();
}
