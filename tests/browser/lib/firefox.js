// Firefox for the browser tests: Debian's firefox-esr driven headless over
// WebDriver BiDi by puppeteer-core (which never downloads a browser), the
// watch for console errors on every page and frame, frames found by name,
// and the log-in through the station's log-in page. The test runner and
// the assertions are those of harness.js.
"use strict";

const fs = require("fs");
const { skip } = require("./harness");

function loadPuppeteer() {
  try {
    return require("puppeteer-core");
  } catch (e) {
    skip("puppeteer-core is not installed (run scripts/setup, or npm ci in tests/browser)");
  }
  return null;
}

function firefoxPath() {
  const p = process.env.BRIXY_FIREFOX || "/usr/bin/firefox-esr";
  if (!fs.existsSync(p)) skip(`no Firefox at ${p} (apt package firefox-esr, or set BRIXY_FIREFOX)`);
  return p;
}

// A headless Firefox with one page of that viewport.
async function launchFirefox(width, height) {
  const puppeteer = loadPuppeteer();
  const browser = await puppeteer.launch({
    browser: "firefox",
    executablePath: firefoxPath(),
    headless: true,
    defaultViewport: { width, height },
    // No update, telemetry or remote settings fetches at start.
    extraPrefsFirefox: {
      "app.update.enabled": false,
      "datareporting.policy.dataSubmissionEnabled": false,
      "messaging-system.rsexperimentloader.enabled": false,
      "browser.shell.checkDefaultBrowser": false,
    },
  });
  const pages = await browser.pages();
  const page = pages.length ? pages[0] : await browser.newPage();
  // The first tab does not take the default viewport.
  await page.setViewport({ width, height });
  return { browser, page };
}

// Collects the console errors, uncaught errors and failed requests of a
// page and of all its frames (puppeteer reports a frame's on its page).
class FirefoxErrorWatch {
  constructor(page) {
    this.errors = [];
    page.on("console", (msg) => {
      if (msg.type() !== "error") return;
      const loc = msg.location();
      this.errors.push(`console error: ${msg.text()}${loc && loc.url ? ` (${loc.url}:${loc.lineNumber})` : ""}`);
    });
    page.on("pageerror", (err) => this.errors.push(`page error: ${err.message || err}`));
    page.on("requestfailed", (req) => {
      const why = req.failure() ? req.failure().errorText : "";
      // Navigating away aborts what the old page still loads.
      if (/ABORTED/i.test(why)) return;
      this.errors.push(`request failed: ${req.method()} ${req.url()} ${why}`);
    });
    // Firefox, unlike Chromium, logs no console error for an answer in
    // error (a missing script or picture).
    page.on("response", (res) => {
      if (res.status() < 400) return;
      this.errors.push(`answer ${res.status()}: ${res.request().method()} ${res.url()}`);
    });
  }
  // Errors seen since the last call.
  take() {
    const e = this.errors;
    this.errors = [];
    return e;
  }
}

// The window name of a frame, or null while it is being replaced.
async function frameName(frame) {
  try {
    return await frame.evaluate(() => window.name);
  } catch (e) {
    return null;
  }
}

// Waits until the frame of that window name shows a URL matching re and
// has loaded; gives the frame.
async function frameAt(page, name, re, timeout = 15000) {
  let frame;
  try {
    frame = await page.waitForFrame(
      async (f) => re.test(f.url()) && (await frameName(f)) === name, { timeout });
  } catch (e) {
    const seen = [];
    for (const f of page.frames()) seen.push(`${await frameName(f)}=${f.url()}`);
    throw new Error(`no frame ${name} at ${re} (frames: ${seen.join(", ")})`);
  }
  await frame.waitForFunction(() => document.readyState === "complete", { timeout });
  return frame;
}

// Logs in through the station's log-in page at base ("http://host:port"):
// the anonymous request is sent on to it; its button posts BP_12 (a submit
// input or a script button). Gives the session prefix "/VSID" + 10 digits;
// skips the suite when the station shows no log-in form.
async function logIn(page, base, login, password) {
  await page.goto(`${base}/`);
  try {
    await page.waitForSelector("input[name=C_00010001]", { timeout: 15000 });
  } catch (e) {
    skip(`no login form at ${base}/`);
  }
  await page.type("input[name=C_00010001]", login);
  await page.type("input[name=C_00010002]", password);
  const button = await page.$('input[name="BP_12"], table[WClass="WBP"] tr[onclick*="BP_12"]');
  if (!button) throw new Error("the log-in page has no button BP_12");
  await button.click();
  // The posted log-in may pass through further pages before the session's.
  const re = /\/VSID\d{10}/;
  try {
    await page.waitForFrame((f) => f === page.mainFrame() && re.test(f.url()), { timeout: 15000 });
  } catch (e) {
    throw new Error(`no session after the log-in: ${page.url()}`);
  }
  await page.mainFrame().waitForFunction(() => document.readyState === "complete");
  return re.exec(page.url())[0];
}

// The setup of a suite against the station on that port (browser_station_
// runner gives it as BRIXY_HTTP_PORT; skipped without it): a 1280 x 900
// page with its error watch, as { browser, watch, page }.
async function firefoxStationPage(port) {
  if (!port) skip("BRIXY_HTTP_PORT is not set: run through browser_station_runner");
  const { browser, page } = await launchFirefox(1280, 900);
  page.setDefaultTimeout(15000);
  const watch = new FirefoxErrorWatch(page);
  return { browser, watch, page };
}

// The teardown that goes with it.
async function closeFirefox({ browser }) {
  if (browser) await browser.close();
}

module.exports = {
  launchFirefox, FirefoxErrorWatch, frameAt, frameName, logIn, firefoxStationPage, closeFirefox,
};
