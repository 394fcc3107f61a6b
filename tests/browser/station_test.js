// The station's web pages in a real browser: log in, edit the System
// node's identity, see it kept. Started by browser_station_runner, which
// gives the running station's HTTP port in BRIXY_HTTP_PORT. Any console
// error on any page fails the test.
"use strict";

const http = require("http");
const path = require("path");
const {
  assertEqual, run, skip, artifactsDir, logIn, stationPage, closeBrowser,
} = require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;

// Status of a plain GET, or the connection error's code.
function probe(url) {
  return new Promise((resolve) => {
    const req = http.get(url, (res) => {
      res.resume();
      resolve(res.statusCode);
    });
    req.setTimeout(5000, () => req.destroy(new Error("time-out")));
    req.on("error", (e) => resolve(e.code || e.message));
  });
}

// Blanks of attribute values come back from the station as non-breaking
// blanks (and go back to it as blanks).
function plain(text) {
  return String(text).replace(/\u00a0/g, " ");
}

const IDENTITY = "Poste d'essai \u00e9 " + (Date.now() % 1000);

// Posts the form of a field the way a user would: with the page's record
// button (BP_1) or its validation button (BP_12), as a script button or a
// submit input; a form without either is submitted as it is.
async function submit(field) {
  const form = field.locator("xpath=ancestor::form[1]");
  for (const key of ["BP_1", "BP_12"]) {
    const button = form.locator(`table[WClass="WBP"] tr[onclick*="'${key}'"], input[name="${key}"]`);
    if (await button.count()) return button.first().click();
  }
  return form.evaluate((f) => f.requestSubmit());
}

const tests = [
  ["log in as Admin through the login page", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    await p.waitForLoadState("load");
  }],

  ["the web folder and session pages open without console errors", async (s) => {
    const p = s.page;
    let shown = 0;
    for (const path of ["/WEB", "/WEB/LIB.JS", "/System/Session-2", "/System/Session-3"]) {
      const res = await p.goto(`${BASE}${s.prefix}${path}`);
      await p.waitForLoadState("load");
      if (res && res.status() === 200) shown++;
    }
    assertEqual(shown, 4, "pages served");
  }],

  ["the System page keeps a changed identity across a reload", async (s) => {
    const p = s.page;
    const url = `${BASE}${s.prefix}/System`;
    const res = await p.goto(url);
    assertEqual(res && res.status(), 200, `status of ${url}`);
    const field = p.locator('form input[type=text][name$=".Identity"]');
    await field.waitFor();
    s.fieldName = await field.getAttribute("name");
    await field.fill(IDENTITY);
    await Promise.all([
      p.waitForResponse((r) => r.request().method() === "POST"),
      submit(field),
    ]);
    await p.waitForLoadState("load");
    await p.goto(url);
    const kept = p.locator(`form input[name="${s.fieldName}"]`);
    assertEqual(plain(await kept.inputValue()), IDENTITY, "identity after the reload");
    assertEqual(await p.evaluate(() => window.gWSiteIdent), plain(IDENTITY), "identity given to the page scripts");
    await p.reload();
    assertEqual(plain(await kept.inputValue()), IDENTITY, "identity after a second reload");
    const shot = path.join(artifactsDir(), "system-page.png");
    await p.screenshot({ path: shot, fullPage: true });
    console.log(`     screenshot: ${shot}`);
  }],
];

async function setup() {
  if (!PORT) skip("BRIXY_HTTP_PORT is not set: run through browser_station_runner");
  const status = await probe(`${BASE}/`);
  if (status !== 200) throw new Error(`the station answers ${status} on ${BASE}/`);
  return stationPage(PORT);
}

run("station pages", setup, tests, closeBrowser);
