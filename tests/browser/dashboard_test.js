// The dashboards page in a real browser: the page that
// browser_dashboard_fixture writes (BRIXY_DASHBOARD_FIXTURE: a fixture
// dashboard over a record table of two meters) served with the built-in
// files of the page kit. The charts are drawn from the page's data, the
// date picker opens, the time-scale menu posts its choice and the menu
// toggle folds the sidebar. Any console error or failed load fails the test.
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
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "dashboard-")), "page.html");
  execFileSync(fixture, [file]);
  const server = new FixtureServer();
  const base = await server.start();
  server.add("dashboard", fs.readFileSync(file));
  const state = await fixturePage(server, base, 1280, 900);
  await state.page.goto(`${base}/fixture/dashboard`);
  return state;
}

const tests = [
  ["the page kit loads and the charts are drawn", async ({ page: p }) => {
    await p.waitForSelector("#Graph1 .panel-vurara svg rect");
    assertEqual(await p.evaluate(() => typeof window.jQuery.fn.datetimepicker), "function", "picker");
    assertEqual(await p.evaluate(() => window.jQuery.fn.jquery.split(".")[0]), "3", "jQuery");
    // A month by days: 30 days of September, two series; days without
    // records draw no column.
    const bars = await p.locator("#Graph1 .panel-vurara svg rect[fill='#2a9fd6']").count();
    assert(bars >= 14 && bars <= 31, `water columns: ${bars}`);
    assert(await p.locator("#Graph1 svg rect[fill='#e67e22']").count() > 0, "gas columns");
    assert(await p.locator("#GraphPie svg path, #GraphPie svg circle").count() >= 1, "the pie");
    // The legend and the statistics use the series' colours and labels.
    assertEqual(await p.locator(".panel-legend .legend").count(), 2, "legend items");
    const rows = await p.locator(".table-stats tbody tr").allInnerTexts();
    assertEqual(rows.length, 2, "statistics rows");
    assert(/Eau froide/.test(rows[0]) && /\d/.test(rows[0]), `water row: ${rows[0]}`);
    // The glyph font comes from the page kit's own style sheet.
    const font = await p.evaluate(async () => {
      await document.fonts.load("14px 'Dashboard Glyphs'", "\ue118");
      return [...document.fonts].some((f) => /Dashboard Glyphs/.test(f.family) && f.status === "loaded");
    });
    assert(font, "the glyph font is loaded");
    await shot(p, "dashboard_month.png");
  }],
  ["the navigation bar and the sidebar list the dashboards", async ({ page: p }) => {
    assertEqual((await p.locator(".navbar-title").innerText()).trim(), "Chaufferie Nord", "title");
    const items = await p.locator("#sidebar-wrapper .sidebar-nav li").allInnerTexts();
    assertEqual(items.length, 3, "new-window item and two dashboards");
    assertEqual((await p.locator("#sidebar-wrapper li.active").innerText()).trim(), "Chaufferie Nord", "active");
  }],
  ["the date picker opens on the recorded months", async ({ page: p }) => {
    await p.click("#TDBPicker .input-group-addon");
    const picker = p.locator(".datetimepicker").first();
    await picker.waitFor({ state: "visible" });
    assert(/2023/.test(await picker.innerText()), "the picker shows 2023");
    await shot(p, "dashboard_picker.png");
    await p.keyboard.press("Escape");
    await p.click("main h3.section-title", { position: { x: 5, y: 5 } });
  }],
  ["the time-scale menu posts the chosen scale", async ({ page: p, server, base }) => {
    await p.click("#DDTimeScale");
    const disabled = p.locator("#FormTimeScale li.disabled");
    assertEqual(await disabled.count(), 0, "an hourly table allows every scale");
    const post = server.nextPost(10000);
    await p.click("#FormTimeScale li[value='0'] a");
    const posted = await post;
    assert(/(^|&)BP_27=0(&|$)/.test(posted.body), `posted: ${posted.body}`);
    assertEqual(posted.path, "/fixture/dashboard", "posted to the page itself");
    await p.goto(`${base}/fixture/dashboard`);
    await p.waitForSelector("#Graph1 .panel-vurara svg rect");
  }],
  ["the menu toggle folds the sidebar and the charts follow", async ({ page: p }) => {
    const before = await p.locator("#Graph1 .panel-vurara svg").getAttribute("width");
    await p.click("#menu-toggle");
    await p.waitForFunction(() => document.querySelector("#wrapper").classList.contains("toggled"));
    await p.waitForFunction(
      (w) => document.querySelector("#Graph1 .panel-vurara svg").getAttribute("width") !== w, before,
      { timeout: 10000 });
    const width = await p.evaluate(() => document.querySelector("#sidebar-wrapper").getBoundingClientRect().width);
    assert(width < 1, `sidebar width ${width}`);
    await shot(p, "dashboard_folded.png");
  }],
];

run("dashboard page", setup, tests, closeFixture);
