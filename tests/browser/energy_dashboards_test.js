// The station's two energy dashboards in a real browser: the pages that
// browser_dashboard_fixture writes for a multi-energy dashboard (water, gas
// and electricity) and a distribution dashboard (three series), each over
// its own table recorded hourly for 45 days, served with the page kit's
// built-in files. Their charts are drawn, their key figures and statistics
// rows filled, their captions French. Any console error or failed load
// fails the test.
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFileSync } = require("child_process");
const { assert, assertEqual, run, fixturePage, closeFixture, shot, skip } = require("./lib/harness");
const { FixtureServer } = require("./lib/fixture_server");

async function setup() {
  const fixture = process.env.BRIXY_DASHBOARD_FIXTURE;
  if (!fixture) skip("BRIXY_DASHBOARD_FIXTURE is not set");
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "energy-dashboards-"));
  const server = new FixtureServer();
  const base = await server.start();
  for (const kind of ["multi", "distribution"]) {
    const file = path.join(dir, `${kind}.html`);
    execFileSync(fixture, [file, kind]);
    server.add(kind, fs.readFileSync(file));
  }
  const state = await fixturePage(server, base, 1280, 900);
  return state;
}

// What the page shows (not its markup: class names are English).
// Every chart stays inside its panel (the page sizes the boxes to the
// window; a chart drawn taller would run over the next panel).
async function chartsFit(p) {
  const over = await p.evaluate(() => [...document.querySelectorAll(".panel")]
    .filter((panel) => panel.querySelector(".panel-vurara svg"))
    .map((panel) => panel.querySelector(".panel-vurara svg").getBoundingClientRect().bottom -
                    panel.getBoundingClientRect().bottom)
    .filter((d) => d > 1));
  assertEqual(over.length, 0, `charts running out of their panels by ${over.join(", ")} px`);
}

async function text(p) {
  return p.locator("body").innerText();
}

const tests = [
  ["the multi-energy dashboard draws a chart per energy with its key figures", async ({ page: p, base }) => {
    await p.goto(`${base}/fixture/multi`);
    await p.waitForSelector("svg rect");
    const charts = await p.locator(".panel-vurara svg").count();
    assert(charts >= 3, `a chart per energy: ${charts}`);
    const rows = await p.locator(".table-stats tbody tr").allInnerTexts();
    assert(rows.length >= 3, `statistics rows: ${rows.length}`);
    for (const row of rows) assert(/\d/.test(row), `a row with figures: ${row}`);
    await shot(p, "dashboard_multi_energy.png");
    await chartsFit(p);
    // The first energy's colour rule is a rule of the page's style sheet.
    assertEqual(await p.evaluate(() =>
      getComputedStyle(document.querySelector(".ColorWater")).backgroundColor),
    "rgb(51, 164, 255)", "the water colour");
    const page = await text(p);
    for (const english of ["undefined", "NaN", "Water", "Electricity"])
      assert(!page.includes(english), `"${english}" on the French page`);
    await shot(p, "dashboard_multi_energy.png");
    await chartsFit(p);
    // The first energy's colour rule is a rule of the page's style sheet.
    assertEqual(await p.evaluate(() =>
      getComputedStyle(document.querySelector(".ColorWater")).backgroundColor),
    "rgb(51, 164, 255)", "the water colour");
  }],
  ["the distribution dashboard draws its series and the zoom period's pie", async ({ page: p, base }) => {
    await p.goto(`${base}/fixture/distribution`);
    await p.waitForSelector("svg rect");
    assert(await p.locator("svg path, svg circle").count() >= 1, "the pie");
    const rows = await p.locator(".table-stats tbody tr").allInnerTexts();
    assert(rows.length >= 3, `statistics rows: ${rows.length}`);
    const page = await text(p);
    for (const english of ["undefined", "NaN"])
      assert(!page.includes(english), `"${english}" on the page`);
    await shot(p, "dashboard_distribution.png");
    await chartsFit(p);
  }],
];

run("energy dashboards", setup, tests, closeFixture);
