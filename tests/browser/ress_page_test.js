// A resource's configuration page in a real browser: an installer opens an
// analog point's status section, types its thresholds and validates; the
// page comes back with them saved, the witness and children sections show,
// and the information page opens. Started by browser_station_runner with
// an analog point "Meter" in the resource folder (BRIXY_HTTP_PORT).
"use strict";

const path = require("path");
const { assert, assertEqual, run, logIn, stationPage, closeBrowser, artifactsDir } =
  require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const WMAX = ":brix.RESS.Meter.WMax";
const WMIN = ":brix.RESS.Meter.WMin";
const WHYST = ":brix.RESS.Meter.WHysteresis";

async function inputValue(p, name) {
  return p.locator(`input[name="${name}"]`).inputValue();
}

const tests = [
  ["the status section offers the thresholds", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    s.url = `${BASE}${s.prefix}/brix/RESS/Meter-10`;
    await p.goto(s.url);
    for (const name of [WMAX, WMIN, WHYST])
      assert(await p.locator(`input[name="${name}"]`).isVisible(), `input ${name}`);
    assertEqual(await inputValue(p, WHYST), "1", "default hysteresis");
    // The tab bar: the base tabs and the point's processing tabs.
    for (const arg of [1, 2, 3, 5, 6, 7, 8, 38, 39, 10])
      assertEqual(await p.locator(`a[href$="/brix/RESS/Meter-${arg}"]`).count(), 1, `tab ${arg}`);
  }],

  ["thresholds typed and validated are saved", async (s) => {
    const p = s.page;
    await p.fill(`input[name="${WMAX}"]`, "80");
    await p.fill(`input[name="${WMIN}"]`, "20");
    await p.fill(`input[name="${WHYST}"]`, "2");
    await Promise.all([p.waitForNavigation(), p.click('input[name="BP_12"]')]);
    // A fresh request shows what the station kept.
    await p.goto(s.url);
    assertEqual(await inputValue(p, WMAX), "80", "maximum threshold");
    assertEqual(await inputValue(p, WMIN), "20", "minimum threshold");
    assertEqual(await inputValue(p, WHYST), "2", "hysteresis");
    await p.screenshot({ path: path.join(artifactsDir(), "ress_page_status.png") });
  }],

  ["the witness section shows the thresholds and the delays", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}/brix/RESS/Meter-5`);
    assertEqual(await inputValue(p, WMAX), "80", "threshold on the witness section");
    assert(await p.locator('input[name=":brix.RESS.Meter.WUpDelay"]').count() === 1, "delay");
    assert(await p.locator('select[name=":brix.RESS.Meter.Jrnl"]').count() === 1, "journal mode");
    await p.screenshot({ path: path.join(artifactsDir(), "ress_page_witness.png") });
  }],

  ["the input processing section and the children grid", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}/brix/RESS/Meter-38`);
    assert(await p.locator('input[name=":brix.RESS.Meter.InFA"]').isVisible(), "factor A");
    await p.screenshot({ path: path.join(artifactsDir(), "ress_page_input.png") });
    await p.goto(`${BASE}${s.prefix}/brix/RESS/Meter-7`);
    assert((await p.content()).includes("VODClass"), "the drop row of new children");
  }],

  ["the information page shows the status", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}/brix/RESS/Meter/Info-10`);
    assert(await p.locator(`input[name="${WMAX}"]`).isVisible(), "the operator's thresholds");
    await p.screenshot({ path: path.join(artifactsDir(), "ress_info_page.png") });
  }],
];

run("resource page", () => stationPage(PORT), tests, closeBrowser);
