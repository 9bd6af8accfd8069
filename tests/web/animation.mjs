// SPDX-License-Identifier: MIT
// An animation moving in a real browser: mkshow makes a web show of an
// animated GIF made with ImageMagick (four frames of a colour of their own,
// a white box further to the right in each); screenshots of the page in the
// hold are each exactly one of the frames iffshot --frame N renders, two
// different ones among them or more.
//   node animation.mjs chromium|firefox MKSHOW IFFSHOT
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import * as show from "./webshow.mjs";

const [browserName, mkshow, iffshot] = process.argv.slice(2);
const { fail, waitFor, scratch } = show;

const frames = [];
["#D04020", "#2050D0", "#30B040", "#E0C030"].forEach((colour, k) => {
    const x = 20 + 70 * k;
    frames.push(`${scratch}/frame${k}.png`);
    execFileSync("convert", ["-size", "320x240", "xc:" + colour, "-fill", "white", "-draw",
                             `rectangle ${x},70 ${x + 60},170`, frames[k]]);
});
execFileSync("convert", ["-delay", "40", "-loop", "0", ...frames, scratch + "/moving.gif"]);
const file = scratch + "/moving.html";
execFileSync(mkshow, ["-o", file, scratch + "/moving.gif"], { stdio: "ignore" });
fs.writeFileSync(scratch + "/pictures.iff", show.picturesOf(file));
const references = [0, 1, 2, 3].map((k) => {
    const out = `${scratch}/frame${k}.ppm`;
    execFileSync(iffshot, ["--frame", String(k), scratch + "/pictures.iff", out], { stdio: "ignore" });
    return show.readPpm(out);
});
if (new Set(references.map(show.frameHash)).size !== 4) fail("iffshot does not give four different frames");

const browser = await show.launchBrowser(browserName);
try {
    const { page } = await show.openAtIntroduction(browser, file);
    await page.keyboard.press(" ");
    // Screenshots until four show frames, two different ones among them; one
    // caught in a fade shows none.
    const seen = new Set();
    let matched = 0, shots = 0;
    await waitFor("two different frames", async () => {
        const shot = await show.screenPicture(page, {});
        ++shots;
        const k = shot ? references.findIndex((r) => !show.firstDifference(shot, r)) : -1;
        if (k >= 0) {
            ++matched;
            seen.add(k);
        }
        return seen.size >= 2 && matched >= 4;
    }, 120, () => `: frames ${[...seen]} in ${matched} of ${shots} screenshots`);
    console.log(`frames ${[...seen].join(" ")} seen in ${matched} of ${shots} screenshots`);
    await page.keyboard.press("Escape");
    await waitFor("the introduction after Escape", () => show.atIntroduction(page), 30);
} finally {
    await browser.close();
}
console.log("web animation tests passed");
