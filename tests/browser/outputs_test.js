// Output and control points in a real browser: an intrusion alarm and an
// analog setpoint are added to the resource folder (tokened creation
// requests), the alarm's parameters are typed and validated on its
// "Parameters" section, and a setpoint typed on the setpoint's status
// section is kept within its limits. Started by browser_station_runner
// (BRIXY_HTTP_PORT). Any console error fails the test.
"use strict";

const { assert, assertEqual, run, logIn, stationPage, closeBrowser, shot,
        createResource } = require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;

// Creates a resource of the class in the resource folder; its name.
function create(s, classId) {
  return createResource(s, BASE, classId);
}

async function validate(p) {
  await Promise.all([p.waitForNavigation(), p.click('input[name="BP_12"]')]);
}

const tests = [
  ["an intrusion alarm's parameters are typed and kept", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    s.alarm = await create(s, 347);
    const url = `${BASE}${s.prefix}/brix/RESS/${s.alarm}-13`;
    await p.goto(url);
    assertEqual(await p.locator(`a[href$="/brix/RESS/${s.alarm}-13"]`).count(), 1, "the tab");
    const at = `:brix.RESS.${s.alarm}`;
    const mode = p.locator(`select[name="${at}.AlarmMode"]`);
    assertEqual(await mode.count(), 1, "the start-up select");
    const options = await mode.locator("option").allTextContents();
    assert(/par la zone \?\?\?/.test(options[0].replace(/\u00a0/g, " ")), `options ${options}`);
    await mode.selectOption("1");
    await p.fill(`input[name="${at}.OutDelay"]`, "30");
    await p.fill(`input[name="${at}.AlarmMax"]`, "500");
    await validate(p);
    await p.goto(url);
    assertEqual(await p.locator(`select[name="${at}.AlarmMode"]`).inputValue(), "1", "H24");
    assertEqual(await p.locator(`input[name="${at}.OutDelay"]`).inputValue(), "30", "exit delay");
    assertEqual(await p.locator(`input[name="${at}.AlarmMax"]`).inputValue(), "100", "limited");
    await shot(p, "outputs_alarm_parameters.png");
    // Without a zone the status tells the configuration error.
    // The state is the resource's next cycle's: the page is asked again
    // until it shows (the station speaks French unless told otherwise).
    const stateShown = async () => {
      await p.goto(`${BASE}${s.prefix}/brix/RESS/${s.alarm}-10`);
      return /Erreur de configuration|Configuration error/.test(
          (await p.content()).replace(/&nbsp;/g, " "));
    };
    let shown = await stateShown();
    for (let i = 0; i < 20 && !shown; ++i) {
      await p.waitForTimeout(250);
      shown = await stateShown();
    }
    assert(shown, "state 9 in the status");
    await shot(p, "outputs_alarm_status.png");
  }],

  ["a setpoint typed on its status section stays within its limits", async (s) => {
    const p = s.page;
    const sp = await create(s, 328);
    const at = `:brix.RESS.${sp}`;
    await p.goto(`${BASE}${s.prefix}/brix/RESS/${sp}-13`);
    await p.fill(`input[name="${at}.MinLimit"]`, "15");
    await p.fill(`input[name="${at}.MaxLimit"]`, "20");
    await validate(p);
    await shot(p, "outputs_setpoint_parameters.png");
    const status = `${BASE}${s.prefix}/brix/RESS/${sp}-10`;
    await p.goto(status);
    await p.fill(`input[name="${at}.SetPoint"]`, "21,5");
    await validate(p);
    await p.goto(status);
    assertEqual(await p.locator(`input[name="${at}.SetPoint"]`).inputValue(), "20", "limited");
    await shot(p, "outputs_setpoint_status.png");
  }],
];

run("output points", () => stationPage(PORT), tests, closeBrowser);
