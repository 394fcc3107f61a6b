// The web menu's bar in Firefox (Debian's firefox-esr, headless): when the
// bar first loads, the first menu is drawn selected and every caption, of
// the top menus and of the entries, lies inside the bar's frame; choosing
// the third menu draws it selected. A screenshot of the bar is kept as an
// artifact. Started by browser_station_runner (BRIXY_HTTP_PORT).
"use strict";

const path = require("path");
const { assert, assertEqual, run, artifactsDir } = require("./lib/harness");
const { firefoxStationPage, closeFirefox, frameAt, logIn } = require("./lib/firefox");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;

// The top-menu cells (caption, drawn selected, bottom edge) and the frame's
// height and content height.
function barLayout() {
  const cells = [...document.querySelectorAll("table:first-of-type b")].map((b) => ({
    caption: b.textContent,
    selected: !b.parentElement.hasAttribute("onclick"),
    bottom: b.getBoundingClientRect().bottom,
  }));
  const spans = [...document.querySelectorAll("td[id] span")];
  return {
    cells,
    entries: spans.length,
    entriesBottom: Math.max(0, ...spans.map((e) => e.getBoundingClientRect().bottom)),
    height: window.innerHeight,
    scroll: document.documentElement.scrollHeight,
  };
}

function checkInside(layout, what) {
  assert(layout.scroll <= layout.height,
         `${what}: the content (${layout.scroll} px) fits the frame (${layout.height} px)`);
  for (const c of layout.cells) assert(c.bottom <= layout.height, `${what}: ${c.caption} is cut`);
  assert(layout.entries > 0, `${what}: the bar shows entries`);
  assert(layout.entriesBottom <= layout.height, `${what}: the entries are cut`);
}

const tests = [
  ["the bar first loads with the first menu selected, its captions inside the bar", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    const bar = await frameAt(p, "WTopMenu", /\/GUI-768(\?|$)/);
    const layout = await bar.evaluate(barLayout);
    assertEqual(layout.cells.map((c) => c.selected), [true, false, false], "selected top menu");
    checkInside(layout, "first load");
    const frame = await p.$("frame[name=WTopMenu]");
    const shot = path.join(artifactsDir(), "menu-bar-firefox.png");
    await frame.screenshot({ path: shot });
    console.log(`     screenshot: ${shot}`);
  }],

  ["the chosen menu is drawn selected", async (s) => {
    const p = s.page;
    let bar = await frameAt(p, "WTopMenu", /./);
    const menu3 = await bar.$("td[onclick*='Menu-768']");
    assert(menu3, "the third menu's cell");
    await Promise.all([bar.waitForNavigation(), menu3.click()]);
    bar = await frameAt(p, "WTopMenu", /Menu-768/);
    const layout = await bar.evaluate(barLayout);
    assertEqual(layout.cells.map((c) => c.selected), [false, false, true], "selected top menu");
    checkInside(layout, "third menu");
    const frame = await p.$("frame[name=WTopMenu]");
    await frame.screenshot({ path: path.join(artifactsDir(), "menu-bar-firefox-menu3.png") });
  }],
];

const setup = () => firefoxStationPage(PORT);
const teardown = closeFirefox;

run("Web menu in Firefox", setup, tests, teardown);
