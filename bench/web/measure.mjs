// SPDX-License-Identifier: MIT
// The web show's costs in headless Chromium: the page's CPU while a picture
// is held (Chromium's own per-process CPU times, and the page's main-thread
// task time), and the time from the start key to the first picture at full
// brightness, as the page draws it.
//   node measure.mjs SHOW.html REFERENCE.ppm RUNS
import * as show from "../../tests/web/webshow.mjs";

const [file, referenceFile, runs] = [process.argv[2], process.argv[3], +process.argv[4] || 3];
const full = show.frameHash(show.readPpm(referenceFile));
const browser = await show.launchChromium();
try {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(show.drawRecorder);
    await page.goto("file://" + file);
    const session = await page.createCDPSession();
    await session.send("Performance.enable");
    const browserSession = await browser.target().createCDPSession();
    const cpu = async () => {
        const { processInfo } = await browserSession.send("SystemInfo.getProcessInfo");
        const byType = {};
        for (const p of processInfo) byType[p.type] = (byType[p.type] || 0) + p.cpuTime;
        const { metrics } = await session.send("Performance.getMetrics");
        byType.task = metrics.find((m) => m.name === "TaskDuration").value;
        byType.at = performance.now() / 1000;
        return byType;
    };
    const starts = [];
    for (let run = 0; run < runs; run++) {
        await show.waitFor("the introduction", () =>
            page.$eval("#console", (e) => e.textContent.endsWith("Press any key to begin.")));
        // As a person reads the introduction first (the native figure waits as long).
        await show.sleep(1000);
        await page.evaluate(() => (window.draws = []));
        await page.keyboard.press("Enter");
        const first = await show.waitFor("the first picture", () =>
            page.evaluate((h) => window.draws.find((d) => d.hash === h), full), 30);
        starts.push(first.at - (await page.evaluate(() => window.keyAt)));
        if (run === 0) {
            // The hold lasts 5 s from 60 ms after the last level.
            await show.sleep(500);
            const a = await cpu();
            await show.sleep(4000);
            const b = await cpu();
            const wall = b.at - a.at;
            const share = (k) => ((100 * ((b[k] || 0) - (a[k] || 0))) / wall).toFixed(2);
            console.log(`web page CPU while a picture is held, % of a core over ${wall.toFixed(1)} s: ` +
                        `renderer ${share("renderer")}, main-thread tasks ${share("task")}, ` +
                        `browser ${share("browser")}, GPU process ${share("GPU")}`);
        }
        await page.keyboard.press("Escape");
    }
    starts.sort((a, b) => a - b);
    console.log(`web: start key to first picture at full brightness: ${starts.map(Math.round).join(" ")} ms ` +
                `(median ${Math.round(starts[starts.length >> 1])})`);
} finally {
    await browser.close();
}
