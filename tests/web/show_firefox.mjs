// SPDX-License-Identifier: MIT
// The web show in headless Firefox: the page loads, shows its introduction,
// and after a key holds the first picture exactly as iffshot renders it.
//   node show_firefox.mjs MKSHOW IFFSHOT
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import * as show from "./webshow.mjs";

const [mkshow, iffshot] = process.argv.slice(2);
const { fail, waitFor, scratch } = show;

const file = scratch + "/holiday.html";
execFileSync(mkshow, ["-o", file, ...show.makePhotos()], { stdio: "ignore" });
fs.writeFileSync(scratch + "/pictures.iff", show.picturesOf(file));
const first = show.reference(iffshot, scratch + "/pictures.iff", 0);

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
    const why = {};
    let difference;
    await waitFor("the first picture", async () => {
        const shot = await show.screenPicture(page, why);
        difference = shot && show.firstDifference(shot, first);
        return shot && !difference;
    }, 90, () => (difference ? `: at ${difference.x},${difference.y} ${difference.got} instead of ${difference.want}`
                              : why.text ? ": " + why.text : ""));
    console.log("web show in Firefox: the first picture shows exactly as iffshot renders it");
} finally {
    await browser.close();
}
