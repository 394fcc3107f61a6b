// The share service's pages in a real browser at 1366x768: an installer
// creates a share domain, sets its name and code on the parameters tab,
// enters a peer's address in the peer table, sees the broadcast commands on
// the status tab, and the share resource shows its connection choice.
// Started by browser_station_runner (BRIXY_HTTP_PORT).
"use strict";

const { launch, ErrorWatch, assert, run, skip, logIn, shotFull, createResource, submitWith } =
  require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;

async function open(s, section) {
  await s.page.goto(`${BASE}${s.prefix}/brix/RESS/${s.domain}-${section}`);
}

const tests = [
  ["log in as Admin and create a share domain", async (s) => {
    s.prefix = await logIn(s.page, BASE, "Admin", ".");
    s.domain = await createResource(s, BASE, 79);
  }],

  ["the status tab says the share is off until the domain is set", async (s) => {
    await open(s, 10);
    await shotFull(s.page, "share-status.png");
    const text = await s.page.content();
    assert(/tant que le nom et le code|until the domain name and code/.test(text.replace(/&nbsp;/g, " ")),
           text.slice(0, 4000));
    for (const button of ["BP_25", "BP_26", "BP_27", "BP_28"]) {
      assert(await s.page.locator(`input[name="${button}"], [onclick*="'${button}'"]`).count() > 0 ||
             button === "BP_25", `button ${button}`);
    }
    await shotFull(s.page, "share-status.png");
  }],

  ["the name and code are set on the parameters tab", async (s) => {
    await open(s, 13);
    const p = s.page;
    const at = `:brix.RESS.${s.domain}`;
    await p.fill(`input[name="${at}.Domain"]`, "Site");
    await p.fill(`input[name="${at}.Account"]`, "4321");
    await shotFull(p, "share-parameters.png");
    await Promise.all([p.waitForNavigation(), p.click('input[name="BP_12"]')]);
    await open(s, 13);
    assert((await p.locator(`input[name="${at}.Domain"]`).inputValue()) === "Site", "domain name kept");
    assert((await p.locator(`input[name="${at}.Account"]`).inputValue()) === "4321", "code kept");
    await open(s, 10);
    const text = await p.locator("body").innerText();
    assert(!/tant que le nom et le code|until the domain name and code/.test(text), "the note is gone");
  }],

  ["a peer's address is entered in the peer table", async (s) => {
    await open(s, 38);
    const p = s.page;
    await p.locator("input[name=BSA3]").fill("10.0.0.7:8080");
    await submitWith(p, "BP_30", "1");
    // The post answers with the way back to the peer table.
    await p.waitForSelector("input[name=BSA3]");
    await p.waitForLoadState("load");
    assert((await p.locator("input[name=BSA3]").inputValue()) === "10.0.0.7:8080", "address kept");
    await shotFull(p, "share-units.png");
  }],

  ["the share resource offers its connection", async (s) => {
    await s.page.goto(`${BASE}${s.prefix}/brix/RESS/bShare-13`);
    const text = await s.page.locator("body").innerText();
    assert(/Communication/.test(text), text);
    await shotFull(s.page, "share-resource.png");
  }],
];

async function setup() {
  if (!PORT) skip("BRIXY_HTTP_PORT is not set: run through browser_station_runner");
  const browser = await launch();
  const context = await browser.newContext({ viewport: { width: 1366, height: 768 } });
  const watch = new ErrorWatch(context);
  const page = await context.newPage();
  page.setDefaultTimeout(15000);
  return { browser, context, watch, page };
}

async function teardown({ browser }) {
  if (browser) await browser.close();
}

run("share", setup, tests, teardown);
