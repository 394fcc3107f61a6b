// The "Disk Management" pages in a real browser: the tab bar leads from the
// file list to the configuration store's page and to the configuration
// files; a USER entry added in the store's form is kept and listed (with the
// warning of a path that names no node), and its delete button removes it.
// Started by browser_station_runner (BRIXY_HTTP_PORT). Any console error
// fails the test.
"use strict";

const path = require("path");
const { assert, run, artifactsDir, logIn, stationPage, closeBrowser } = require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const ENTRY = ":brix.NoSuchNode";

function entryField(p) {
  return p.locator(`input[name^="U_Path"][value="${ENTRY}"]`);
}

const tests = [
  ["log in as Admin", async (s) => {
    s.prefix = await logIn(s.page, BASE, "Admin", ".");
  }],

  ["the tab bar leads from the files to the configuration store", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}/Net/FlashDisk-1`);
    await Promise.all([p.waitForNavigation(), p.locator("a", { hasText: "Config.ini" }).first().click()]);
    assert(await p.locator("td", { hasText: "IDENTITY" }).count() === 1, "the SYSTEM keys are listed");
    assert(await p.locator('input[name="U_Path0"]').count() === 1, "the USER entries are listed");
  }],

  ["an entry added in the form is kept and its delete button removes it", async (s) => {
    const p = s.page;
    // The empty row after the last entry takes a new one.
    const fresh = p.locator('input[name^="U_Path"][value=""]').first();
    const name = await fresh.getAttribute("name");
    await fresh.fill(ENTRY);
    await p.fill(`input[name="${name.replace("Path", "Val")}"]`, "5");
    await Promise.all([p.waitForNavigation(), p.locator('input[type=submit][value="OK"]').click()]);
    assert(await entryField(p).count() === 1, "the new entry is listed");
    const row = p.locator("tr", { has: entryField(p) });
    assert(await row.locator("img").count() >= 1, "a path naming no node is marked");
    const shot = path.join(artifactsDir(), "disk-management-config.png");
    await p.screenshot({ path: shot });
    console.log(`     screenshot: ${shot}`);
    await Promise.all([p.waitForNavigation(), row.locator('button[name="KILL"]').click()]);
    assert(await entryField(p).count() === 0, "the entry is gone");
  }],

  ["the advanced tab shows the configuration files and the file panel", async (s) => {
    const p = s.page;
    await Promise.all([p.waitForNavigation(), p.locator('a[href*="FlashDisk-3"]').first().click()]);
    assert(await p.locator("table.FDConfig").count() === 1, "the configuration file list");
    assert(await p.locator("form[name=FDPanel] textarea").count() === 1, "the file panel");
    assert(await p.locator("input[name=UpLoad]").count() === 1, "the upload of a configuration file");
  }],
];

const setup = () => stationPage(PORT);
const teardown = closeBrowser;

run("disk management", setup, tests, teardown);
