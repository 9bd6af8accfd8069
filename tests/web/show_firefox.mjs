// SPDX-License-Identifier: MIT
// The web show in headless Firefox: the page loads, shows its introduction,
// and after a key holds the first picture exactly as iffshot renders it; the
// empty viewer takes pictures from its chooser and shows the first of them
// (by the natural order of their names) exactly.
//   node show_firefox.mjs MKSHOW IFFSHOT
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import * as show from "./webshow.mjs";

const [mkshow, iffshot] = process.argv.slice(2);
const { fail, waitFor, scratch } = show;

const file = scratch + "/holiday.html";
execFileSync(mkshow, ["-o", file, ...show.makePhotos()], { stdio: "ignore" });
const forms = show.picturesOf(file);
fs.writeFileSync(scratch + "/pictures.iff", forms);
const first = show.reference(iffshot, scratch + "/pictures.iff", 0);
const second = show.reference(iffshot, scratch + "/pictures.iff", 1);

// Waits for the page to show `picture` exactly.
async function shows(page, what, picture) {
    const why = {};
    let difference;
    await waitFor(what, async () => {
        const shot = await show.screenPicture(page, why);
        difference = shot && show.firstDifference(shot, picture);
        return shot && !difference;
    }, 90, () => (difference ? `: at ${difference.x},${difference.y} ${difference.got} instead of ${difference.want}`
                              : why.text ? ": " + why.text : ""));
}

const browser = await show.launchFirefox();
if (!browser) {
    console.log("SKIP: no firefox on PATH (or in $FIREFOX)");
    process.exit(0);
}
try {
    const page = await browser.newPage();
    page.on("pageerror", (e) => fail("the page threw: " + e.message));
    await page.goto("file://" + file);
    await waitFor("the introduction", async () =>
        (await page.$eval("#console", (e) => e.textContent)).endsWith("Press any key to begin."));
    await page.keyboard.press(" ");
    await shows(page, "the first picture", first);
    console.log("web show in Firefox: the first picture shows exactly as iffshot renders it");

    const empty = await browser.newPage();
    empty.on("pageerror", (e) => fail("the empty viewer threw: " + e.message));
    await empty.goto("file://" + path.resolve(path.dirname(mkshow), "vgashow.html"));
    await waitFor("the empty viewer's advice", async () =>
        (await empty.$eval("#console", (e) => e.textContent)).includes(show.emptyAdvice));
    const [fileChooser] = await Promise.all([empty.waitForFileChooser(), empty.click("#chooser label")]);
    await fileChooser.accept(show.chosenFiles(forms));
    await shows(empty, "the first chosen picture (img2.lbm)", second);
    console.log("the empty viewer in Firefox: the first chosen picture shows exactly as iffshot renders it");
} finally {
    await browser.close();
}
