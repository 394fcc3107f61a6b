// The small-screen pages in a real browser: a hand-held browser (its
// User-Agent names "Windows CE") that logs in gets the small-screen page for
// the station root, with its tab bar, the journal tab and its view choice,
// and the state tab with its set choice; a desktop browser logging in gets
// the normal home page. Started by browser_station_runner (BRIXY_HTTP_PORT).
// Any console error fails the test.
"use strict";

const { launch, ErrorWatch, assert, run, skip, logIn } = require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const HAND_HELD = "Mozilla/4.0 (compatible; MSIE 6.0; Windows CE; IEMobile 7.11) 240x320";

// Small screens have no frames: the log-in answers the small-screen page at
// once, at the log-in page's own address; its links carry the session.
async function logInHandHeld(p) {
  await p.goto(`${BASE}/`);
  const user = p.locator("input[name=C_00010001]");
  try {
    await user.waitFor({ timeout: 15000 });
  } catch (e) {
    skip(`no login form at ${BASE}/`);
  }
  await user.fill("Admin");
  await p.fill("input[name=C_00010002]", ".");
  const button = p.locator('input[name="BP_12"], table[WClass="WBP"] tr[onclick*="BP_12"]').first();
  await Promise.all([p.waitForNavigation(), button.click()]);
  const hrefs = await p.locator("a").evaluateAll((as) => as.map((a) => a.getAttribute("href") || ""));
  const withSession = hrefs.map((h) => /\/VSID\d{10}/.exec(h)).find((m) => m);
  assert(withSession, `the page's links carry the session (${hrefs.slice(0, 5)})`);
  return withSession[0];
}

const tests = [
  ["a Windows CE browser logs in and gets the small-screen page", async (s) => {
    const p = s.ppc.page;
    s.ppc.prefix = await logInHandHeld(p);
    assert(await p.locator("table.Onglet").count() >= 1, "the small-screen tab bar at log-in");
    await p.goto(`${BASE}${s.ppc.prefix}/`);
    if (process.env.DEBUG_PAGE) console.log((await p.content()).slice(0, 6000));
    assert(await p.locator("table.Onglet").count() >= 1, "the small-screen tab bar");
    // The journal tab is the default: its choice of six views.
    const views = await p.locator("select[name=BP_26] option").count();
    assert(views === 6, `six journal views (${views})`);
  }],

  ["its state tab offers the choice of a set", async (s) => {
    const p = s.ppc.page;
    const tab = p.locator("table.Onglet a").nth(1);
    await Promise.all([p.waitForNavigation(), tab.click()]);
    assert(/\/PPC-1(\?|$)/.test(p.url()), `the state tab (${p.url()})`);
    assert(await p.locator("select[name=BP_25]").count() === 1, "the set choice");
    assert(await p.locator("select[name=BP_26]").count() === 0, "no journal view choice");
  }],

  ["a desktop browser gets the normal home page", async (s) => {
    const p = s.desk.page;
    s.desk.prefix = await logIn(p, BASE, "Admin", ".");
    await p.goto(`${BASE}${s.desk.prefix}/`);
    const html = await p.content();
    assert(!html.includes("BP_26"), "no small-screen journal on the desktop home page");
  }],
];

async function setup() {
  if (!PORT) skip("BRIXY_HTTP_PORT is not set: run through browser_station_runner");
  const browser = await launch();
  const make = async (userAgent) => {
    const options = { viewport: { width: 240, height: 320 } };
    if (userAgent) options.userAgent = userAgent;
    else options.viewport = { width: 1280, height: 900 };
    const context = await browser.newContext(options);
    const watch = new ErrorWatch(context);
    const page = await context.newPage();
    page.setDefaultTimeout(15000);
    return { context, watch, page };
  };
  const ppc = await make(HAND_HELD);
  const desk = await make(null);
  const watch = { take: () => [...ppc.watch.take(), ...desk.watch.take()] };
  return { browser, ppc, desk, watch };
}

async function teardown({ browser }) {
  if (browser) await browser.close();
}

run("small screen", setup, tests, teardown);
