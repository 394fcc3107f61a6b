// A grid of the station in a real browser: the users list. After the
// log-in the administrator makes three users; a click on a column header
// sorts the rows (descending first, then ascending, with the arrow of the
// order), the search box keeps only the rows holding the text, the search
// stays with the session, and its cancel button shows every row again.
// Started by browser_station_runner (BRIXY_HTTP_PORT). Any console error
// fails the test.
"use strict";

const path = require("path");
const { assert, assertEqual, run, artifactsDir, logIn, stationPage, closeBrowser, submitWith } = require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const USERS = "/System/User";
const NAMES = ["Mia", "Zoe", "Bob"];


// The grid's data rows: the text of their name cell (the second cell).
async function names(p) {
  return p.locator("table.fsgrid tr[border='1']").evaluateAll((rows) =>
    rows.map((r) => (r.cells[1] ? r.cells[1].textContent : "")));
}

// The names of ours among them, in the order shown.
async function ours(p) {
  return (await names(p)).filter((n) => NAMES.includes(n) || n === "Admin");
}

function searchBox(p) {
  return p.locator("input[type=text][name^='GS_']");
}

const tests = [
  ["log in as Admin and make three users", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    for (const name of NAMES) {
      await p.goto(`${BASE}${s.prefix}${USERS}`);
      await submitWith(p, "BP_13", "1");  // lands on the new user's page
      await p.fill("input[name=C_00010001]", name);
      await Promise.all([p.waitForNavigation(), p.evaluate(() => document.forms[0].submit())]);
    }
    await p.goto(`${BASE}${s.prefix}${USERS}`);
    const shown = await names(p);
    for (const name of NAMES) assert(shown.includes(name), `${name} listed: ${shown}`);
  }],

  ["a header click sorts descending, the next ascending, with the arrow of the order", async (s) => {
    const p = s.page;
    const header = () => p.locator("table.fsgrid a[href*='FieldOrder']").first();
    // Unsorted, the first click asks for the opposite of ascending.
    assert(/FieldOrder=%2D1&/.test(await header().getAttribute("href")), "first click: descending");
    await Promise.all([p.waitForNavigation(), header().click()]);
    assertEqual(await ours(p), ["Zoe", "Mia", "Bob", "Admin"], "descending by name");
    assert(await header().locator("img[src$='-11650']").count() === 1, "down arrow");
    assert(/FieldOrder=1&/.test(await header().getAttribute("href")), "next click: ascending");
    await Promise.all([p.waitForNavigation(), header().click()]);
    assertEqual(await ours(p), ["Admin", "Bob", "Mia", "Zoe"], "ascending by name");
    assert(await header().locator("img[src$='-11574']").count() === 1, "up arrow");
    const shot = path.join(artifactsDir(), "grid-users-sorted.png");
    await p.screenshot({ path: shot });
    console.log(`     screenshot: ${shot}`);
  }],

  ["the search box keeps the rows holding the text, for the rest of the session", async (s) => {
    const p = s.page;
    await searchBox(p).fill("zO");
    await Promise.all([p.waitForNavigation(), searchBox(p).press("Enter")]);
    assertEqual(await names(p), ["Zoe"], "rows holding \"zO\"");
    assertEqual(await searchBox(p).inputValue(), "zO", "the search text is shown");
    // The session keeps it: the list shows the same rows when loaded again.
    await p.goto(`${BASE}${s.prefix}${USERS}`);
    assertEqual(await names(p), ["Zoe"], "search kept by the session");
    // The cancel button (BP_10) is there while a search is set.
    const cancel = p.locator("input[type=image][name=BP_10]");
    assert(await cancel.count() === 1, "cancel button shown");
    const shot = path.join(artifactsDir(), "grid-users-search.png");
    await p.locator("table.fsgrid").screenshot({ path: shot });
    console.log(`     screenshot: ${shot}`);
    await Promise.all([p.waitForNavigation(), cancel.click()]);
    const all = await names(p);
    for (const name of [...NAMES, "Admin"]) assert(all.includes(name), `${name} back after cancel: ${all}`);
    assertEqual(await searchBox(p).inputValue(), "", "search box emptied");
    assert(await p.locator("input[type=image][name=BP_10]").count() === 0, "no cancel button without a search");
  }],

  ["a search matching no row leaves an empty grid", async (s) => {
    const p = s.page;
    await searchBox(p).fill("no such user");
    await Promise.all([p.waitForNavigation(), searchBox(p).press("Enter")]);
    assertEqual(await names(p), [], "no rows");
    await Promise.all([p.waitForNavigation(), p.locator("input[type=image][name=BP_10]").click()]);
    assert((await names(p)).length >= 4, "rows back");
  }],
];

const setup = () => stationPage(PORT);
const teardown = closeBrowser;

run("grid", setup, tests, teardown);
