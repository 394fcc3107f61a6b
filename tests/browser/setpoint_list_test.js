// A planned-setpoint list's pages in a real browser: an installer gives its
// setpoints values, captions and colours on the parameters section, a
// period comes in as the agenda sends it, the list page shows the setpoint
// in force and the forcing choice, and the instruction export lists the
// planned changes; on a setpoint table an installer adds a setpoint and
// an operator chooses one. Started by browser_station_runner with a
// planned-setpoint list "Heating" (class 376) and a setpoint table "Table"
// (class 326). Any console error fails the test.
"use strict";

const { assert, assertEqual, run, logIn, stationPage, closeBrowser, shotFull } =
  require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const LIST = ":brix.RESS.Heating";
const TABLE = ":brix.RESS.Table";

// One period every day from 08:00 for two hours on setpoint 2.
const PERIODS = JSON.stringify({
  pc: 1,
  p: [{
    "p.id": 0, "p.t": "Cours", "p.d": null, "p.p": 3, "p.b": "2026-01-01T00:00:00Z",
    "p.e": null, "p.ecd": null,
    "p.r": { "r.t": "DAILY", "r.n": 1, "r.m": null, "r.s": null, "r.ym": null, "r.d": null,
             "r.ecc": 0, "r.ec": {} },
    "p.cc": 1,
    "p.c": [{ "c.id": 0, "c.o": 28800, "c.v": "2", "c.c": null, "c.t": "Jour", "c.de": null,
              "c.d": 7200 }],
  }],
});

async function validate(p) {
  await Promise.all([p.waitForNavigation(), p.click('input[name="BP_12"]')]);
}

// A request of the page's own session (its cookies and prefix).
async function call(p, method, url, body) {
  return p.evaluate(async ([m, u, b]) => {
    const r = await fetch(u, { method: m, body: b, headers: b ? { "Content-Type": "application/json" } : {} });
    return { status: r.status, text: await r.text() };
  }, [method, url, body]);
}

const tests = [
  ["the parameters section lays the setpoints beside the defaults", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    s.base = `${BASE}${s.prefix}/brix/RESS/Heating`;
    await p.goto(`${s.base}-13`);
    assertEqual(await p.locator(`input[name="${LIST}.In1"]`).count(), 1, "setpoint 1");
    assertEqual(await p.locator(`input[name="${LIST}.In3"]`).count(), 0, "two setpoints");
    // Each setpoint's colour has the toolkit's picker, as has the list's.
    assertEqual(await p.locator(`input[name="${LIST}.In1.Color"]`).count(), 1, "colour field");
    assert(await p.locator('img[onclick^="WColorPicker"]').count() >= 3, "colour pickers");
    await p.fill(`input[name="${LIST}.In1"]`, "17");
    await p.fill(`input[name="${LIST}.In2"]`, "21,5");
    await p.fill(`input[name="${LIST}.In2.Caption"]`, "Confort");
    await p.fill(`input[name="${LIST}.In2.Color"]`, "#FF8000");
    // Outside the planned periods, setpoint 1.
    await p.locator(`select[name="${LIST}.Default"]`).selectOption("1");
    await validate(p);
    await p.goto(`${s.base}-13`);
    assertEqual(await p.locator(`input[name="${LIST}.In2"]`).inputValue(), "21,5", "kept value");
    assertEqual(await p.locator(`input[name="${LIST}.In2.Color"]`).inputValue(), "#FF8000",
                "kept colour");
    // The picker opens on its icon.
    await p.locator('img[onclick^="WColorPicker"]').first().click();
    await shotFull(p, "setpoint_list_parameters.png");
  }],

  ["a period sent by the agenda is listed and planned", async (s) => {
    const p = s.page;
    await p.goto(`${s.base}-10`);
    const html = await p.content();
    const m = /resourceId=(\d+)/.exec(html);
    assert(m, "the agenda button names the list");
    s.id = m[1];
    const url = `${s.prefix}/brix/RIA/Agenda/periods?resourceId=${s.id}`;
    const put = await call(p, "PUT", url, PERIODS);
    assertEqual(put.status, 200, `the import (${put.text})`);
    const got = await call(p, "GET", url);
    const doc = JSON.parse(got.text);
    assert(doc.periods.some((x) => x.t === "Cours" && x.c.length === 1),
           `the period listed in ${got.text}`);
    const instructions = JSON.parse((await call(p, "GET",
      `${s.prefix}/brix/RIA/Agenda/instructions?resourceId=${s.id}`)).text);
    assert(JSON.stringify(instructions).includes("21.5"), "setpoint 2 planned");
  }],

  ["the list page shows the forcing choice and takes it", async (s) => {
    const p = s.page;
    await p.goto(`${s.base}-10`);
    const status = await p.locator("body").innerText();
    assert(/Consigne courante : (Consigne 1 = 17|Confort = 21,5)/.test(status.replace(/\u00a0/g, " ")),
           `the status text in ${status.slice(0, 200)}`);
    const select = p.locator(`select[name="${LIST}.FV"]`);
    const options = (await select.locator("option").allTextContents())
      .map((t) => t.replace(/\u00a0/g, " "));
    assertEqual(options.length, 3, "automatic and two setpoints");
    assert(options[2].includes("Confort = 21,5"), `setpoint 2 (${JSON.stringify(options)})`);
    await shotFull(p, "setpoint_list_value.png");
    await select.selectOption("2");
    await validate(p);
    await p.goto(`${s.base}-10`);
    assertEqual(await p.locator(`select[name="${LIST}.FV"]`).inputValue(), "2", "forced");
    await p.locator(`select[name="${LIST}.FV"]`).selectOption("0");
    await validate(p);
  }],

  ["the export lists the instructions as text", async (s) => {
    const p = s.page;
    const r = await call(p, "GET", `${s.prefix}/brix/RESS/Heating-41`);
    assertEqual(r.status, 200, "the download");
    const lines = r.text.split("\r");
    assert(lines.length >= 7, `a week of changes in ${JSON.stringify(r.text.slice(0, 300))}`);
    assert(lines.some((l) => /^\d\d\/\d\d\/\d{4} 08:00:00\t21,5\tConfort$/.test(l)),
           `08:00 on Confort in ${JSON.stringify(lines.slice(0, 4))}`);
    assert(lines.some((l) => /^\d\d\/\d\d\/\d{4} 10:00:00\t17\tConsigne 1$/.test(l)),
           "back to the default at 10:00");
  }],

  ["a setpoint table takes a new setpoint and a choice", async (s) => {
    const p = s.page;
    const base = `${BASE}${s.prefix}/brix/RESS/Table`;
    await p.goto(`${base}-13`);
    assertEqual(await p.locator(`input[name="${TABLE}.In3"]`).count(), 0, "two setpoints");
    await Promise.all([p.waitForNavigation(), p.click('input[type="image"][name="BP_25"]')]);
    await p.goto(`${base}-13`);
    assertEqual(await p.locator(`input[name="${TABLE}.In3"]`).count(), 1, "a third setpoint");
    await p.fill(`input[name="${TABLE}.In3"]`, "12");
    await p.fill(`input[name="${TABLE}.In3.Caption"]`, "Hors-gel");
    await validate(p);
    await shotFull(p, "setpoint_table_parameters.png");
    await p.goto(`${base}-10`);
    const select = p.locator(`select[name="${TABLE}.ManualVal"]`);
    const options = (await select.locator("option").allTextContents())
      .map((t) => t.replace(/\u00a0/g, " "));
    assertEqual(options.length, 3, `three choices in ${JSON.stringify(options)}`);
    assertEqual(options[2], "Hors-gel = 12", "the caption and value of setpoint 3");
    await select.selectOption("3");
    await validate(p);
    await p.goto(`${base}-10`);
    // The table's cycle puts the choice on its status within a moment.
    let status = "";
    for (let i = 0; i < 40 && !status.includes("Hors-gel = 12"); ++i) {
      await p.waitForTimeout(250);
      await p.reload();
      status = (await p.locator("body").innerText()).replace(/\u00a0/g, " ");
    }
    assert(status.includes("Hors-gel = 12"), `the chosen setpoint in ${status.slice(0, 200)}`);
    await shotFull(p, "setpoint_table_value.png");
  }],
];

run("planned-setpoint list pages", () => stationPage(PORT), tests, closeBrowser);
