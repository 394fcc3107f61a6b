// The browser interface in Firefox (Debian's firefox-esr, headless, driven
// by puppeteer-core over WebDriver BiDi): the log-in form leads to the
// frameset with its five frames, the menu opens the System page in the main
// frame, a sub-window opened from the menu frame lies over the main frame,
// a changed identity on the System page is kept, and with the Ping
// preference the menu bar's hidden frame loads the keep-alive page. Started
// by browser_station_runner (BRIXY_HTTP_PORT). Any console error, uncaught
// error, failed request or answer in error on any page or frame fails it.
"use strict";

const path = require("path");
const { assert, assertEqual, run, artifactsDir } = require("./lib/harness");
const { firefoxStationPage, closeFirefox, frameAt, logIn } = require("./lib/firefox");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const FRAMES = ["WTitle", "WLogo", "WTopMenu", "WMain", "WChoice"];
const IDENTITY = "Poste Firefox \u00e9 " + (Date.now() % 1000);

// Blanks of attribute values come back from the station as non-breaking
// blanks.
function plain(text) {
  return String(text).replace(/\u00a0/g, " ");
}

const tests = [
  ["log in as Admin: the home page is the frameset with its five frames", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    for (const name of FRAMES) {
      await frameAt(p, name, new RegExp(`^${BASE}${s.prefix}/.+/GUI(/Menu)?(-\\d+)?(\\?|$)`));
    }
    const main = await frameAt(p, "WMain", /./);
    assert(/\/GUI-1280/.test(main.url()), `WMain shows the welcome frame: ${main.url()}`);
    const bar = await frameAt(p, "WTopMenu", /./);
    assert((await bar.$$("td[onclick*='OnSubMenuClick'], b")).length > 0, "the menu bar shows menus");
    const shot = path.join(artifactsDir(), "firefox-frameset.png");
    await p.screenshot({ path: shot });
    console.log(`     screenshot: ${shot}`);
  }],

  ["the menu opens the System page in the main frame", async (s) => {
    const p = s.page;
    let bar = await frameAt(p, "WTopMenu", /./);
    // Menu 3 (id 768): the bar reloads with it selected.
    const menu3 = await bar.$("td[onclick*='Menu-768']");
    if (menu3) {
      await Promise.all([bar.waitForNavigation(), menu3.click()]);
      bar = await frameAt(p, "WTopMenu", /Menu-768/);
    }
    // Entry 1 of menu 3 (id 769) is the System node's.
    const entry = await bar.waitForSelector("td[id='769'] span", { timeout: 10000 });
    await entry.click();
    await frameAt(p, "WChoice", /\/GUI\/Menu\/MM3\/MS1/);
    const main = await frameAt(p, "WMain", new RegExp(`${s.prefix}/System(\\?|$)`));
    assert(/[?&]SCD=\d+,\d+/.test(main.url()), `the main frame gets its size: ${main.url()}`);
    const choice = await frameAt(p, "WChoice", /./);
    assertEqual((await choice.$$("a[href*='DoLogOff']")).length, 1, "log-off links in WChoice");
    s.systemUrl = main.url();
  }],

  ["a sub-window opens over the main frame from the menu frame and closes again", async (s) => {
    const p = s.page;
    const bar = await frameAt(p, "WTopMenu", /./);
    const main = await frameAt(p, "WMain", /\/System(\?|$)/);
    // The call the pages write for a sub-window on WMain, 100% by 300 px.
    await bar.evaluate((url) => {
      WGUIOpenSubWindowOn(url, WAbsMainFrame(), "WMain", "100%", "300", false, false);
    }, `${s.prefix}/System/Pref`);
    const size = await main.evaluate(() => {
      const fr = document.querySelector(".WSubVeil iframe");
      const box = fr ? fr.getBoundingClientRect() : { width: 0, height: 0 };
      return [Math.round(box.width), Math.round(box.height), document.documentElement.clientWidth];
    });
    assertEqual(size, [size[2], 302, size[2]], "sub-window of the main frame's width by 300 px with its border");
    const sub = await p.waitForFrame((f) => /\/System\/Pref(\?|$)/.test(f.url()));
    await sub.waitForSelector('select[name$=".ScSize"]');
    const shot = path.join(artifactsDir(), "firefox-subwindow.png");
    await p.screenshot({ path: shot });
    assertEqual(await bar.evaluate(() => WGUICloseSubWindow()), true, "a sub-window was open");
    assertEqual((await main.$$(".WSubVeil")).length, 0, "sub-windows left");
  }],

  ["the System page in the main frame keeps a changed identity", async (s) => {
    const p = s.page;
    let main = await frameAt(p, "WMain", /\/System(\?|$)/);
    const field = await main.waitForSelector('form input[type=text][name$=".Identity"]');
    const name = await field.evaluate((el) => el.name);
    await field.evaluate((el) => { el.value = ""; });
    await field.type(IDENTITY);
    // The record button (BP_1) or the validation button (BP_12).
    const button = await main.$('table[WClass="WBP"] tr[onclick*="\'BP_1\'"], input[name="BP_1"], ' +
                                'table[WClass="WBP"] tr[onclick*="\'BP_12\'"], input[name="BP_12"]');
    assert(button, "the System form has a record button");
    await Promise.all([
      p.waitForResponse((r) => r.request().method() === "POST"),
      main.waitForNavigation(),
      button.click(),
    ]);
    await main.goto(s.systemUrl);
    main = await frameAt(p, "WMain", /\/System(\?|$)/);
    const kept = await main.waitForSelector(`form input[name="${name}"]`);
    assertEqual(plain(await kept.evaluate((el) => el.value)), IDENTITY, "identity after the reload");
  }],

  ["with the Ping preference the menu bar's hidden frame loads the keep-alive page", async (s) => {
    const p = s.page;
    let main = await frameAt(p, "WMain", /./);
    // The Ping preference sits on the System page's maintenance tab.
    await main.goto(`${BASE}${s.prefix}/System-4`);
    main = await frameAt(p, "WMain", /\/System-4(\?|$)/);
    const ping = await main.waitForSelector('form input[type=checkbox][name$="Ping"]');
    if (!(await ping.evaluate((el) => el.checked))) await ping.click();
    // The tab posts its fields with any of its buttons: "Sauvegarder" (25).
    const button = await main.$('table[WClass="WBP"] tr[onclick*="\'BP_25\'"]');
    assert(button, "the maintenance tab has its save button");
    await Promise.all([
      p.waitForResponse((r) => r.request().method() === "POST"),
      main.waitForNavigation(),
      button.click(),
    ]);
    const bar = await frameAt(p, "WTopMenu", /./);
    await Promise.all([bar.waitForNavigation(), bar.evaluate(() => location.reload())]);
    await frameAt(p, "EdPingServ", /\/GUI\/Menu-1(\?|$)/);
    await (await frameAt(p, "WTopMenu", /./)).waitForFunction(() => window.gPong === true);
  }],
];

const setup = () => firefoxStationPage(PORT);
const teardown = closeFirefox;

run("Firefox", setup, tests, teardown);
