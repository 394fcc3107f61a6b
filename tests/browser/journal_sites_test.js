// The journal's filter panel with two remote sites in a real browser
// (browser_station_runner with two Modbus sites, Boiler and Chiller, and
// the station's own point Level in alarm, --events): the panel opened from
// the menu lists the station and both sites, each with its caption;
// choosing a site narrows the journal to that site's events (Level's alarm
// is the station's), choosing the station brings the alarm back. Any
// console error fails the test.
"use strict";

const path = require("path");
const { assert, run, artifactsDir, logIn, stationPage, closeBrowser, frameAt } =
  require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;

async function shot(p, name) {
  const file = path.join(artifactsDir(), name);
  await p.screenshot({ path: file });
  console.log(`     screenshot: ${file}`);
}

// The journal grid's rows in WMain (the date cell is titled with the
// event's number).
async function rows(main) {
  return main.locator('td[title*=" #"]').count();
}

const tests = [
  ["the panel lists the station and the two sites", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    const bar = await frameAt(p, "WTopMenu", /./);
    await bar.locator("td[id] span", { hasText: /^Journal$/ }).click();
    s.main = await frameAt(p, "WMain", /\/JRNL\?/);
    s.panel = await frameAt(p, "WChoice", /./);
    const text = await s.panel.evaluate(() => document.body.innerText.replace(/\u00a0/g, " "));
    for (const caption of ["Boiler", "Chiller"])
      assert(text.includes(caption), `the panel names ${caption}: ${text}`);
    await shot(p, "journal_sites_panel.png");
    // Level's alarm is listed before any choice, once journalled.
    for (let i = 0; i < 40 && await rows(s.main) === 0; i++) {
      await p.waitForTimeout(500);
      await s.main.goto(s.main.url());
    }
    assert(await rows(s.main) > 0, "the station's alarm is listed");
  }],

  ["a site narrows the journal to its events, the station brings them back", async (s) => {
    const p = s.page;
    await s.panel.getByText("Boiler", { exact: true }).click();
    let main = await frameAt(p, "WMain", /JRNL.*Boiler/);
    assertRows(await rows(main), 0, "no event of the station under Boiler");
    await shot(p, "journal_sites_boiler.png");
    await s.panel.getByText("Browser test station", { exact: true }).click();
    main = await frameAt(p, "WMain", /JRNL(?!.*Boiler)/);
    for (let i = 0; i < 20 && await rows(main) === 0; i++) await p.waitForTimeout(250);
    assert(await rows(main) > 0, `the station's alarm is back (${main.url()})`);
    await shot(p, "journal_sites_station.png");
  }],
];

function assertRows(have, want, what) {
  assert(have === want, `${what}: ${have} rows`);
}

run("journal sites", () => stationPage(PORT), tests, closeBrowser);
