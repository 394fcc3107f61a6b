// The remote yearly planning point's pages in a real browser: the year
// editor on section 11 with a row of digits a month, the day types on the
// "Days" tab (section 38). Started by browser_station_runner with a point
// "YearVN" (class 496). Any console error fails the test.
"use strict";

const path = require("path");
const { assert, assertEqual, run, logIn, stationPage, closeBrowser, artifactsDir } =
  require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;

async function shot(p, name) {
  const file = path.join(artifactsDir(), name);
  await p.screenshot({ path: file, fullPage: true });
  console.log(`     screenshot: ${file}`);
}

const tests = [
  ["the year editor shows twelve month rows", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    await p.goto(`${BASE}${s.prefix}/brix/RESS/YearVN-11`);
    for (let m = 1; m <= 12; ++m) {
      const name = `C_${String(4 + m).padStart(4, "0")}0000`;
      assertEqual(await p.locator(`input[name="${name}"]`).count(), 1, `month ${m}'s row`);
    }
    assert((await p.content()).match(/Années|Years/), "the statistics tab shows the years");
    await shot(p, "vn_planning_year.png");
  }],

  ["the Days tab lists the day types with their add button", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}/brix/RESS/YearVN-38`);
    assert(await p.locator('input[name="BP_27"]').count() === 1, "the add button");
    assert((await p.content()).match(/Jours|Days/), "the Days tab");
    await shot(p, "vn_planning_days.png");
  }],
];

run("remote yearly planning", () => stationPage(PORT), tests, closeBrowser);
