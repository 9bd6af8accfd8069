// SPDX-License-Identifier: MIT
// A web show made with mkshow's show options, in a real browser: the
// introduction is the show's title; the captioned picture shows exactly as
// iffshot renders it (the caption in its pixels) and its caption reaches
// screen readers (the live region and the canvas's label); the wheel moves
// on and back, End goes to the last picture, a click pauses and resumes, q
// ends the show, and played once the show goes back to its introduction by
// itself.
//   node author.mjs chromium|firefox MKSHOW IFFSHOT
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import * as show from "./webshow.mjs";

const [browserName, mkshow, iffshot] = process.argv.slice(2);
const { fail, waitFor, scratch } = show;

const [a, b] = show.makePhotos();
const file = scratch + "/holiday.html";
execFileSync(mkshow, ["-o", file, "--title", "Summer by the sea", "--once", "--hold", "60", "--fade", "0",
                      "--caption", "Beach at dawn", a, b, "--hold", "1", a], { stdio: "ignore" });
fs.writeFileSync(scratch + "/pictures.iff", show.picturesOf(file));
const first = show.reference(iffshot, scratch + "/pictures.iff", 0);

const browser = await show.launchBrowser(browserName);
try {
    const { page, text } = await show.openAtIntroduction(browser, file);
    const intro = await text();
    if (intro !== "Summer by the sea\n\nPress any key to begin.")
        fail("the introduction is not the show's title: " + JSON.stringify(intro));

    const spoken = () => page.$eval("#spoken", (e) => e.textContent);
    const said = async (what) => {
        await waitFor(`"${what}" for screen readers`, async () => (await spoken()) === what, 60,
                      async () => ": it says " + JSON.stringify(await spoken()));
    };
    await page.keyboard.press(" ");
    await said("holiday \u2014 1 of 3 \u2014 Beach at dawn");
    const label = await page.$eval("#screen", (e) => e.getAttribute("aria-label"));
    if (label !== "holiday \u2014 1 of 3 \u2014 Beach at dawn") fail("the canvas's label is " + JSON.stringify(label));
    if (!(await page.$eval("#spoken", (e) => e.getAttribute("aria-live"))))
        fail("the caption's region is not live");
    // The picture with its caption, exactly as iffshot renders it.
    const why = {};
    let difference;
    await waitFor("the captioned picture", async () => {
        const shot = await show.screenPicture(page, why);
        difference = shot && show.firstDifference(shot, first);
        return shot && !difference;
    }, 90, () => (difference ? `: at ${difference.x},${difference.y} ${difference.got} instead of ${difference.want}`
                              : why.text ? ": " + why.text : ""));

    // The wheel, End, a click.
    await page.mouse.move(800, 600);
    await page.mouse.wheel({ deltaY: 120 });
    await said("holiday \u2014 2 of 3");
    await page.mouse.wheel({ deltaY: -120 });
    await said("holiday \u2014 1 of 3 \u2014 Beach at dawn");
    await page.keyboard.press("End");
    await said("holiday \u2014 3 of 3");
    await page.keyboard.press("Home");
    await said("holiday \u2014 1 of 3 \u2014 Beach at dawn");
    await page.mouse.click(800, 600);
    await said("holiday \u2014 1 of 3 \u2014 Beach at dawn \u2014 paused");
    await page.mouse.click(800, 600);
    await said("holiday \u2014 1 of 3 \u2014 Beach at dawn");

    // q: back to the introduction.
    await page.keyboard.press("q");
    await waitFor("the introduction after q", async () =>
        (await show.atIntroduction(page)) && (await text()).endsWith("Press any key to begin."), 30);

    // Played once: the last picture (held a second) ends the show and the
    // introduction comes back by itself.
    await page.keyboard.press(" ");
    await said("holiday \u2014 1 of 3 \u2014 Beach at dawn");
    await page.keyboard.press("End");
    await said("holiday \u2014 3 of 3");
    await waitFor("the introduction after the last picture", () => show.atIntroduction(page), 60);
    console.log(`the author's web show in ${browserName}: title, caption, wheel, End, click, q and once`);
} finally {
    await browser.close();
}
