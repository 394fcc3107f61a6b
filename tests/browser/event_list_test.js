// The event list on a synoptic page in a real browser. The station holds
// the analog point Level, journalled and driven into alarm, and the
// synoptic page SYN_EV with the event list E (browser_station_runner
// --events). The list shows Level's alarm; its acknowledge icon
// acknowledges it (the row keeps no acknowledge icon); the list's property
// page offers the filters and takes a start date, after which the window
// ends before the alarm and the list is empty. Any console error fails the
// test.
"use strict";

const path = require("path");
const { assert, run, artifactsDir, logIn, stationPage, closeBrowser } = require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const SYN = "/brix/SYN/SYN_EV";

async function shot(p, name) {
  const file = path.join(artifactsDir(), name);
  await p.screenshot({ path: file });
  console.log(`     screenshot: ${file}`);
}

// The frame of the synoptic page whose event list shows a row of Level,
// reloading the page until the alarm has been journalled.
async function listFrame(p) {
  for (let i = 0; i < 60; i++) {
    for (const f of p.frames()) {
      const n = await f.locator("td", { hasText: /^Level$/ }).count().catch(() => 0);
      if (n > 0) return f;
    }
    await p.waitForTimeout(500);
    if (i % 10 === 9) await p.goto(`${BASE}${p.prefix || ""}${SYN}`);
  }
  throw new Error(`no frame lists Level: ${p.frames().map((f) => f.url())}`);
}

// The acknowledge links of the list (picture 72011 inside a link).
async function ackLinks(f) {
  return f.locator('a:has(img[src$="-72011"])').count();
}

const tests = [
  ["the event list shows the alarm and acknowledges it", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    p.prefix = s.prefix;
    await p.goto(`${BASE}${s.prefix}${SYN}`);
    let f = await listFrame(p);
    await shot(p, "event_list.png");
    assert(await ackLinks(f) >= 1, "the alarm waits for its acknowledgement");
    await f.locator('a:has(img[src$="-72011"])').first().click();
    // The page reloads; the row keeps its legend and loses the link.
    for (let i = 0; i < 40; i++) {
      await p.waitForTimeout(250);
      f = await listFrame(p);
      if (await ackLinks(f) === 0) break;
    }
    assert(await ackLinks(f) === 0, "the alarm is acknowledged");
    await shot(p, "event_list_acknowledged.png");
  }],

  ["the list's search narrows it and its clear button brings it back", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}${SYN}`);
    let f = await listFrame(p);
    const box = f.locator('input[name^="GS_"]');
    assert(await box.count() === 1, "the list has a search box");
    // The box lies inside the page, where a user sees and reaches it.
    const inside = await box.evaluate((b) => {
      const r = b.parentElement.getBoundingClientRect();
      return r.left >= 0 && r.right <= document.documentElement.clientWidth;
    });
    assert(inside, "the search box is inside the page");
    // A text that no status or legend holds: Enter posts the page's form.
    await box.fill("zzz-nothing");
    await Promise.all([f.waitForNavigation(), box.press("Enter")]);
    let levels = 0;
    for (const g of p.frames())
      levels += await g.locator("td", { hasText: /^Level$/ }).count().catch(() => 0);
    assert(levels === 0, "the search leaves Level out");
    for (const g of p.frames())
      if (await g.locator('input[name^="GS_"]').count().catch(() => 0)) f = g;
    assert(await f.locator('input[name^="GS_"]').inputValue() === "zzz-nothing",
      "the box keeps the text searched");
    await shot(p, "event_list_searched.png");
    // Its name: Level is listed again through its legend.
    // The frames may be loaded again meanwhile (the list refreshes itself):
    // a search typed into a frame that went away is typed again.
    for (let attempt = 0; ; attempt++) {
      const box = f.locator('input[name^="GS_"]');
      try {
        await box.fill("Level", { timeout: 10000 });
        await Promise.all([f.waitForNavigation({ timeout: 15000 }), box.press("Enter")]);
        break;
      } catch (e) {
        if (attempt >= 2) throw e;
        for (const g of p.frames())
          if (await g.locator('input[name^="GS_"]').count().catch(() => 0)) f = g;
      }
    }
    f = await listFrame(p);
    // The clear button (present once a text is searched) forgets the text.
    const clear = f.locator('input[type="image"][name="BP_10"]');
    assert(await clear.count() === 1, "a clear button beside the searched text");
    await Promise.all([f.waitForNavigation(), clear.click()]);
    f = await listFrame(p);
    assert(await f.locator('input[name^="GS_"]').inputValue() === "", "the search is cleared");
  }],

  ["the list's property page offers its filters and takes a start date", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}${SYN}/E`);
    const range = p.locator('select[name$=".SelDate"]');
    await range.waitFor();
    await shot(p, "event_list_params.png");
    // No range: the start date input appears.
    await Promise.all([p.waitForNavigation(), p.evaluate(() => {
      document.querySelector('select[name$=".SelDate"]').value = "0";
      if (typeof ValidPage === "function") ValidPage(); else document.forms[0].submit();
    })]);
    await p.goto(`${BASE}${s.prefix}${SYN}/E`);
    const date = p.locator('input[name="C_00000001"]');
    await date.waitFor();
    await Promise.all([p.waitForNavigation(), p.evaluate(() => {
      document.querySelector('input[name="C_00000001"]').value = "01/01/2020";
      if (typeof ValidPage === "function") ValidPage(); else document.forms[0].submit();
    })]);
    await p.goto(`${BASE}${s.prefix}${SYN}/E`);
    assert(await p.locator('input[name="C_00000001"]').inputValue() === "01/01/2020",
      "the start date is kept");
    await shot(p, "event_list_params_dated.png");
    // The window now ends in 2020: Level's alarm is no longer listed.
    await p.goto(`${BASE}${s.prefix}${SYN}`);
    await p.waitForTimeout(1000);
    for (const f of p.frames()) {
      const n = await f.locator("td", { hasText: /^Level$/ }).count().catch(() => 0);
      assert(n === 0, "no event before 2020");
    }
  }],
];

run("event list", () => stationPage(PORT), tests, closeBrowser);
