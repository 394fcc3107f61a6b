// The log-in page of a touch screen in a real browser: the page asked with
// TScreen=1 draws the on-screen keyboard under the form; its keys type into
// the focused field, and the user logs in with what they typed. Without the
// flag the page has no keyboard. Started by browser_station_runner
// (BRIXY_HTTP_PORT). Any console error fails the test.
"use strict";

const { launch, ErrorWatch, assert, run, skip } = require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const LOGIN = "/System/Session-1";

// Clicks the keyboard's key with that label.
async function press(p, label) {
  await p.locator("#keyboard button", { hasText: label }).first().click();
}

const tests = [
  ["without TScreen the page has no keyboard", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${LOGIN}`);
    await p.locator("input[name=C_00010001]").waitFor();
    assert((await p.locator("#keyboard").count()) === 0, "no keyboard place");
    assert(await p.evaluate(() => typeof window.VKbInit === "undefined"), "no keyboard script");
  }],

  ["with TScreen=1 the keyboard is drawn on load", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${LOGIN}?TScreen=1`);
    await p.locator("input[name=C_00010001]").waitFor();
    const keys = p.locator("#keyboard button");
    await keys.first().waitFor();
    assert((await keys.count()) > 30, `keys drawn: ${await keys.count()}`);
  }],

  ["its keys type into the focused field and the user logs in", async (s) => {
    const p = s.page;
    const user = p.locator("input[name=C_00010001]");
    const password = p.locator("input[name=C_00010002]");
    await user.fill("");
    await user.focus();
    await press(p, "ABC");  // upper case for the "A"
    await press(p, "A");
    await press(p, "abc");
    for (const c of "dmin") await press(p, c);
    assert((await user.inputValue()) === "Admin", `typed: ${await user.inputValue()}`);
    await password.focus();
    await press(p, ".");
    assert((await password.inputValue()) === ".", "the password typed");
    // The keyboard's own OK key posts the form with its log-in button.
    await Promise.all([p.waitForURL(/\/VSID\d{10}(\/|$)/), press(p, "OK")]);
  }],
];

async function setup() {
  if (!PORT) skip("BRIXY_HTTP_PORT is not set: run through browser_station_runner");
  const browser = await launch();
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  const watch = new ErrorWatch(context);
  const page = await context.newPage();
  page.setDefaultTimeout(15000);
  return { browser, watch, page };
}

async function teardown({ browser }) {
  if (browser) await browser.close();
}

run("login keyboard", setup, tests, teardown);
