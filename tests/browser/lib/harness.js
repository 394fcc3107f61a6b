// Shared pieces of the browser tests: the headless Chromium, the watch for
// console errors on every page, and a small sequential test runner.
//
// Exit status: 0 all passed, 1 a test failed, 77 skipped (no browser, no
// Playwright, or a station that does not serve what the test needs yet).
"use strict";

const fs = require("fs");
const path = require("path");

const SKIP = 77;

class Skip extends Error {}

// Ends the run as skipped with a reason ctest shows.
function skip(reason) {
  throw new Skip(reason);
}

function loadPlaywright() {
  try {
    return require("playwright-core");
  } catch (e) {
    skip("playwright-core is not installed (run scripts/setup, or npm ci in tests/browser)");
  }
  return null;
}

// The headless shell where it is installed: the engine without the
// browser's window layers, which costs half the processor of the full
// browser to start and to draw a page. The full browser does as well.
const CHROMIUM_PATHS = ["/usr/bin/chromium-headless-shell", "/usr/bin/chromium"];

function chromiumPath() {
  if (process.env.BRIXY_CHROMIUM) {
    const p = process.env.BRIXY_CHROMIUM;
    if (!fs.existsSync(p)) skip(`no Chromium at ${p} (BRIXY_CHROMIUM)`);
    return p;
  }
  const p = CHROMIUM_PATHS.find((x) => fs.existsSync(x));
  if (!p) skip(`no Chromium at ${CHROMIUM_PATHS.join(" or ")} (apt package chromium-headless-shell)`);
  return p;
}

function launchOptions() {
  return {
    executablePath: chromiumPath(),
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--no-first-run"],
  };
}

// The address of the run's shared browser (lib/browser_server.js) kept in
// dir, or null.
function readEndpoint(dir) {
  try {
    return JSON.parse(fs.readFileSync(path.join(dir, "endpoint"), "utf8"));
  } catch (e) {
    return null;
  }
}

// The browser a suite works in: the run's shared one where ctest started it
// (lib/browser_server.js, BRIXY_BROWSER_SERVER), else one of its own. Closing
// a shared browser closes the suite's contexts and leaves the browser to the
// others.
async function launch() {
  const { chromium } = loadPlaywright();
  const dir = process.env.BRIXY_BROWSER_SERVER;
  const ep = dir ? readEndpoint(dir) : null;
  if (ep) {
    try {
      return await chromium.connect(ep.ws, { timeout: 30000 });
    } catch (e) {
      console.log(`the shared browser did not answer (${e.message}); starting one`);
    }
  }
  return chromium.launch(launchOptions());
}

// A browser that suites connect to (lib/browser_server.js).
async function launchServer() {
  const { chromium } = loadPlaywright();
  return chromium.launchServer(launchOptions());
}

// Collects every console error, uncaught page error and failed request of
// every page (and frame) of a browser context.
class ErrorWatch {
  constructor(context) {
    this.errors = [];
    this.ignored = [];
    const watchPage = (page) => {
      page.on("console", (msg) => {
        if (msg.type() !== "error") return;
        const loc = msg.location();
        this.add(`console error: ${msg.text()}${loc && loc.url ? ` (${loc.url}:${loc.lineNumber})` : ""}`);
      });
      // Where the script stopped (its frame's file and line), from the stack.
      const where = (err) => {
        const at = String(err.stack || "").split("\n").find((l) => /^\s*at /.test(l));
        return at ? `\n    ${at.trim()}` : "";
      };
      page.on("pageerror", (err) => this.add(`page error: ${err.message} on ${page.url()}${where(err)}`));
      page.on("requestfailed", (req) => {
        const why = req.failure() ? req.failure().errorText : "";
        // Navigating away aborts what the old page still loads.
        if (why === "net::ERR_ABORTED") return;
        this.add(`request failed: ${req.method()} ${req.url()} ${why}`);
      });
    };
    context.pages().forEach(watchPage);
    context.on("page", watchPage);
  }
  add(text) {
    if (this.ignored.some((re) => re.test(text))) return;
    this.errors.push(text);
  }
  // Errors seen since the last call.
  take() {
    const e = this.errors;
    this.errors = [];
    return e;
  }
}

function assert(cond, message) {
  if (!cond) throw new Error(message);
}

function assertEqual(actual, expected, what) {
  const a = JSON.stringify(actual);
  const e = JSON.stringify(expected);
  if (a !== e) throw new Error(`${what}: got ${a}, want ${e}`);
}

// Runs the tests one after the other; each gets the shared state and fails
// on its own errors and on any console error it left.
async function run(title, setup, tests, teardown) {
  let state;
  let failed = 0;
  const started = Date.now();
  try {
    state = await setup();
  } catch (e) {
    if (e instanceof Skip) {
      console.log(`SKIP ${title}: ${e.message}`);
      process.exit(SKIP);
    }
    console.log(`FAIL ${title} (setup): ${e.stack || e}`);
    process.exit(1);
  }
  let skipped = null;
  for (const [name, fn] of tests) {
    const t0 = Date.now();
    try {
      await fn(state);
      const left = state.watch ? state.watch.take() : [];
      if (left.length) throw new Error(`console errors:\n  ${left.join("\n  ")}`);
      console.log(`ok   ${name} (${Date.now() - t0} ms)`);
    } catch (e) {
      if (e instanceof Skip) {
        skipped = `${name}: ${e.message}`;
        console.log(`SKIP ${skipped}`);
        break;
      }
      failed++;
      console.log(`FAIL ${name}: ${e.stack || e}`);
      if (state.watch) state.watch.take();
    }
  }
  try {
    if (teardown) await teardown(state);
  } catch (e) {
    console.log(`teardown: ${e}`);
  }
  console.log(`${title}: ${tests.length} tests, ${failed} failed, ${Date.now() - started} ms`);
  if (failed) process.exit(1);
  if (skipped) process.exit(SKIP);
  process.exit(0);
}

// The folder for files a test leaves (screenshots): BRIXY_ARTIFACTS, made
// when missing.
function artifactsDir() {
  const dir = process.env.BRIXY_ARTIFACTS || path.join(process.cwd(), "artifacts");
  fs.mkdirSync(dir, { recursive: true });
  return dir;
}

// A screenshot of the page (or element) into the artifacts folder, named in
// the test's output.
async function shot(target, name) {
  const file = path.join(artifactsDir(), name);
  await target.screenshot({ path: file });
  console.log(`     screenshot: ${file}`);
}
// The same of the whole page, beyond the window.
async function shotFull(p, name) {
  const file = path.join(artifactsDir(), name);
  await p.screenshot({ path: file, fullPage: true });
  console.log(`     screenshot: ${file}`);
}

// How long a wait on the station's pages lasts before it fails.
const STATION_WAIT_MS = 30000;

// Logs in through the station's log-in page at base ("http://host:port"):
// the anonymous request is sent on to it; its button posts BP_12 (a submit
// input or a script button). Gives the session prefix "/VSID" + 10 digits;
// skips the suite when the station shows no log-in form.
async function logIn(p, base, login, password) {
  await p.goto(`${base}/`);
  const user = p.locator("input[name=C_00010001]");
  try {
    await user.waitFor({ timeout: STATION_WAIT_MS });
  } catch (e) {
    skip(`no login form at ${base}/`);
  }
  await user.fill(login);
  await p.fill("input[name=C_00010002]", password);
  const button = p.locator('input[name="BP_12"], table[WClass="WBP"] tr[onclick*="BP_12"]').first();
  await Promise.all([p.waitForURL(/\/VSID\d{10}(\/|$)/), button.click()]);
  return /\/VSID\d{10}/.exec(p.url())[0];
}

// A browser with one page (errors watched) for a suite against the station
// that browser_station_runner started on the port (BRIXY_HTTP_PORT).
async function stationPage(port) {
  if (!port) skip("BRIXY_HTTP_PORT is not set: run through browser_station_runner");
  const browser = await launch();
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  const watch = new ErrorWatch(context);
  const page = await context.newPage();
  // The station runs under the sanitizers beside the rest of the suite: on a
  // loaded machine a page can take many seconds. Waits end as soon as their
  // page is there; only a failure waits this long.
  page.setDefaultTimeout(STATION_WAIT_MS);
  return { browser, context, watch, page };
}

async function closeBrowser({ browser }) {
  if (browser) await browser.close();
}

// A browser with one page (errors watched) over a fixture server's pages.
async function fixturePage(server, base, width, height) {
  const browser = await launch();
  const context = await browser.newContext({ viewport: { width, height } });
  const watch = new ErrorWatch(context);
  const page = await context.newPage();
  page.setDefaultTimeout(10000);
  return { server, base, browser, context, watch, page };
}

async function closeFixture({ browser, server }) {
  if (browser) await browser.close();
  if (server) await server.stop();
}

// Waits until the frame of that name exists and shows a URL matching re.
async function frameAt(page, name, re, timeout = STATION_WAIT_MS) {
  const end = Date.now() + timeout;
  for (;;) {
    const f = page.frame({ name });
    if (f && re.test(f.url())) {
      await f.waitForLoadState("load");
      return f;
    }
    if (Date.now() > end) {
      throw new Error(`frame ${name} ${f ? `is at ${f.url()}` : "is missing"}, want ${re}`);
    }
    await page.waitForTimeout(100);
  }
}

// The frame whose URL matches re, once loaded.
async function frameMatching(p, re, timeout = STATION_WAIT_MS) {
  const end = Date.now() + timeout;
  for (;;) {
    const f = p.frames().find((x) => re.test(x.url()));
    if (f) {
      await f.waitForLoadState("load");
      return f;
    }
    assert(Date.now() < end, `no frame ${re} among ${p.frames().map((x) => x.url())}`);
    await p.waitForTimeout(100);
  }
}

// A drag with the mouse from one point of the page to another (across
// frames too), moving in small steps as a hand does.
async function dragMouse(p, from, to) {
  await p.mouse.move(from.x, from.y);
  await p.mouse.down();
  await p.mouse.move(from.x + 5, from.y + 5, { steps: 2 });
  await p.mouse.move(to.x, to.y, { steps: 8 });
  await p.mouse.up();
}

// Posts the page's first form with one more field (a command button).
async function submitWith(p, name, value) {
  await Promise.all([
    p.waitForNavigation(),
    p.evaluate(([n, v]) => {
      const f = document.forms[0];
      const i = document.createElement("input");
      i.type = "hidden";
      i.name = n;
      i.value = v;
      f.appendChild(i);
      f.submit();
    }, [name, value]),
  ]);
}

// Creates a resource of the class in the station's resource folder by the
// folder's tokened creation request (base: the station's address, s: a
// logged-in station page); the new resource's name.
async function createResource(s, base, classId) {
  const p = s.page;
  await p.goto(`${base}${s.prefix}/brix/RESS`);
  const before = new Set((await p.content()).match(/R\d{5}/g) || []);
  const token = await p.locator("input[name=VTOK]").first().getAttribute("value");
  const res = await p.request.post(`${base}${s.prefix}/brix/RESS-36?VODClass=${classId}`,
                                   { form: { VTOK: token } });
  assertEqual(res.status(), 200, "the folder took the creation");
  await p.goto(`${base}${s.prefix}/brix/RESS`);
  const added = ((await p.content()).match(/R\d{5}/g) || []).filter((n) => !before.has(n));
  assert(added.length > 0, `a new resource of class ${classId}`);
  return added[0];
}

module.exports = {
  SKIP, Skip, skip, launch, launchServer, readEndpoint, ErrorWatch, assert, assertEqual, run, artifactsDir, shot, shotFull,
  logIn,
  stationPage, closeBrowser, submitWith, fixturePage, closeFixture, frameAt,
  frameMatching, dragMouse, createResource,
};
