// The browser interface's frameset in a real browser: after the log-in the
// home page is the frameset with its five frames; the menu bar selects the
// configuration menu and its System entry, which opens the System page in
// the main frame. Started by browser_station_runner (BRIXY_HTTP_PORT). Any
// console error on any page or frame fails the test.
"use strict";

const path = require("path");
const {
  assert, run, artifactsDir, logIn, stationPage, closeBrowser, frameAt,
} = require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const FRAMES = ["WTitle", "WLogo", "WTopMenu", "WMain", "WChoice"];

const tests = [
  ["log in as Admin: the home page is the frameset with its five frames", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    await p.waitForLoadState("load");
    for (const name of FRAMES) {
      await frameAt(p, name, new RegExp(`^${BASE}${s.prefix}/.+/GUI(/Menu)?(-\\d+)?(\\?|$)`));
    }
    const main = p.frame({ name: "WMain" });
    assert(/\/GUI-1280/.test(main.url()), `WMain shows the welcome frame: ${main.url()}`);
    assert(await p.frame({ name: "WTopMenu" }).locator("td[onclick*='OnSubMenuClick'], b").count() > 0,
           "the menu bar shows menus");
    const shot = path.join(artifactsDir(), "gui-frameset.png");
    await p.screenshot({ path: shot });
    console.log(`     screenshot: ${shot}`);
  }],

  ["the menu opens the System page in the main frame", async (s) => {
    const p = s.page;
    let bar = p.frame({ name: "WTopMenu" });
    // Menu 3 (id 768): the bar reloads with it selected.
    const menu3 = bar.locator("td[onclick*='Menu-768']");
    if (await menu3.count()) {
      await Promise.all([bar.waitForNavigation(), menu3.first().click()]);
      bar = await frameAt(p, "WTopMenu", /Menu-768/);
    }
    // Entry 1 of menu 3 (id 769) is the System node's.
    const entry = bar.locator("td[id='769'] span");
    await entry.waitFor({ timeout: 10000 });
    await entry.click();
    await frameAt(p, "WChoice", /\/GUI\/Menu\/MM3\/MS1/);
    const main = await frameAt(p, "WMain", new RegExp(`${s.prefix}/System(\\?|$)`));
    assert(/[?&]SCD=\d+,\d+/.test(main.url()), `the main frame gets its size: ${main.url()}`);
    // The entry panel stays in WChoice and shows the user with a log-off link.
    const choice = p.frame({ name: "WChoice" });
    assert(await choice.locator("a[href*='DoLogOff']").count() === 1, "log-off link in WChoice");
  }],

  ["the keep-alive page answers inside the session", async (s) => {
    const p = s.page;
    const res = await p.request.get(`${BASE}${s.prefix}/brix/GUI/Menu-1`);
    assert(res.status() === 200, `keep-alive status ${res.status()}`);
    assert((await res.text()).includes("parent.gPong=true;"), "keep-alive page body");
  }],
];

const setup = () => stationPage(PORT);
const teardown = closeBrowser;

run("GUI frameset", setup, tests, teardown);
