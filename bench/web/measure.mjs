// SPDX-License-Identifier: MIT
// The web show's costs in headless Chromium: the page's CPU while a picture
// is held, paused and (with a show of a cycling picture) cycling: Chromium's
// own per-process CPU times, the page's main-thread task time, the
// renderer's wake-ups a second (context switches of all its threads) and the
// page's own timers and animation frames a second; and the time from the
// start key to the first picture at full brightness, as the page draws it.
//   node measure.mjs SHOW.html REFERENCE.ppm RUNS [CYCLING.html]
import fs from "node:fs";
import * as show from "../../tests/web/webshow.mjs";

const [file, referenceFile, runs, cyclingFile] = [process.argv[2], process.argv[3], +process.argv[4] || 3, process.argv[5]];
const full = show.frameHash(show.readPpm(referenceFile));
const browser = await show.launchChromium();
try {
    const browserSession = await browser.target().createCDPSession();
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(show.drawRecorder);
    await page.evaluateOnNewDocument(countTimers);
    await page.goto("file://" + file);
    const session = await page.createCDPSession();
    await session.send("Performance.enable");
    const cpu = costs(browserSession, session, page);
    const holdLine = async (label) => {
        const a = await cpu();
        await show.sleep(4000);
        const b = await cpu();
        console.log(costLine(label, a, b));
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
            await holdLine("held");
            await page.keyboard.press("Space");
            await show.sleep(300);
            await holdLine("paused");
        }
        await page.keyboard.press("Escape");
    }
    if (cyclingFile) {
        await page.goto("file://" + cyclingFile);
        await show.waitFor("the introduction", () =>
            page.$eval("#console", (e) => e.textContent.endsWith("Press any key to begin.")));
        await page.keyboard.press("Enter");
        // Calibration and two fades: the hold begins about 2.3 s after the key.
        await show.sleep(2600);
        await holdLine("cycling");
    }
    starts.sort((a, b) => a - b);
    console.log(`web: start key to first picture at full brightness: ${starts.map(Math.round).join(" ")} ms ` +
                `(median ${Math.round(starts[starts.length >> 1])})`);
} finally {
    await browser.close();
}

// The page's own timers and animation frames, counted as they are asked for.
function countTimers() {
    window.timersAsked = 0;
    window.framesAsked = 0;
    const timeout = window.setTimeout, frame = window.requestAnimationFrame;
    window.setTimeout = (...a) => (window.timersAsked++, timeout(...a));
    window.requestAnimationFrame = (...a) => (window.framesAsked++, frame(...a));
}

// Context switches of all the threads of a process so far.
function switchesOf(pid) {
    let n = 0;
    try {
        for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
            const status = fs.readFileSync(`/proc/${pid}/task/${task}/status`, "utf8");
            for (const m of status.matchAll(/ctxt_switches:\s+(\d+)/g)) n += +m[1];
        }
    } catch {}
    return n;
}

// What the browser's processes and the page have used so far.
function costs(browserSession, session, page) {
    return async () => {
        const { processInfo } = await browserSession.send("SystemInfo.getProcessInfo");
        const byType = { switches: 0 };
        for (const p of processInfo) {
            byType[p.type] = (byType[p.type] || 0) + p.cpuTime;
            if (p.type === "renderer") byType.switches += switchesOf(p.id);
        }
        const { metrics } = await session.send("Performance.getMetrics");
        byType.task = metrics.find((m) => m.name === "TaskDuration").value;
        Object.assign(byType, await page.evaluate(() => ({ timers: window.timersAsked, frames: window.framesAsked })));
        byType.at = performance.now() / 1000;
        return byType;
    };
}

function costLine(label, a, b) {
    const wall = b.at - a.at;
    const share = (k) => ((100 * ((b[k] || 0) - (a[k] || 0))) / wall).toFixed(2);
    const rate = (k) => ((b[k] - a[k]) / wall).toFixed(1);
    return `web page ${label}, % of a core over ${wall.toFixed(1)} s: renderer ${share("renderer")}, ` +
           `main-thread tasks ${share("task")}, browser ${share("browser")}, GPU process ${share("GPU")}; ` +
           `renderer ${rate("switches")} wake-ups a second, the page's timers ${rate("timers")} ` +
           `and animation frames ${rate("frames")} a second`;
}
