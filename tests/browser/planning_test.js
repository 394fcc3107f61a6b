// The planning editor in a real browser: on a weekly planning's page the
// operator picks a period in the palette, paints four quarter-hours of
// Monday, validates, and the programme comes back from the station with
// those cells. Started by browser_station_runner with a weekly planning
// "Week" (class 341). Any console error fails the test.
"use strict";

const path = require("path");
const { assert, assertEqual, run, logIn, stationPage, closeBrowser, artifactsDir } =
  require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const MONDAY = "C_01040000";

async function shot(p, name) {
  const file = path.join(artifactsDir(), name);
  await p.screenshot({ path: file, fullPage: true });
  console.log(`     screenshot: ${file}`);
}

const cell = (p, s) => p.locator(`[id="01040000:${s}"]`);
const row = (p) => p.locator(`input[name="${MONDAY}"]`).inputValue();

const tests = [
  ["the editor shows seven days of 96 quarter-hours and the palette", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    s.url = `${BASE}${s.prefix}/brix/RESS/Week-10`;
    await p.goto(s.url);
    assertEqual(await p.locator("td.WHR0").count(), 7 * 96, "the cells");
    assertEqual(await p.locator("input.WHD").count(), 7, "one row field a day");
    assert(await p.locator("td.CHM0").count() >= 2, "the palette");
    assertEqual(await row(p), "0".repeat(96), "an empty Monday");
    // The page script painted the cells from their digits.
    assertEqual(await cell(p, 1).evaluate((e) => getComputedStyle(e).backgroundColor),
                "rgb(192, 192, 192)", "period 0's colour");
  }],

  ["painting 08:00 to 09:00 with period 1 and validating keeps it", async (s) => {
    const p = s.page;
    await p.locator("td.CHM0").nth(1).click();
    for (const q of [33, 34, 35, 36]) await cell(p, q).click();
    assertEqual(await row(p), "0".repeat(32) + "1111" + "0".repeat(60), "the row field");
    assertEqual(await cell(p, 34).evaluate((e) => getComputedStyle(e).backgroundColor),
                "rgb(0, 255, 0)", "the painted cell");
    await shot(p, "planning_painted.png");
    await Promise.all([p.waitForNavigation(), p.locator('input[name="C_99980000"]').click()]);
    await p.goto(s.url);
    assertEqual(await row(p), "0".repeat(32) + "1111" + "0".repeat(60), "the stored Monday");
    assertEqual(await cell(p, 36).evaluate((e) => getComputedStyle(e).backgroundColor),
                "rgb(0, 255, 0)", "painted after the reload");
    assertEqual(await cell(p, 37).evaluate((e) => getComputedStyle(e).backgroundColor),
                "rgb(192, 192, 192)", "the next quarter-hour untouched");
    await shot(p, "planning_reloaded.png");
  }],
];

run("planning editor", () => stationPage(PORT), tests, closeBrowser);
