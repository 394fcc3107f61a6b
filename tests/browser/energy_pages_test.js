// The heat and production resources set up from the pages alone in a real
// browser: a thermal energy integrator and a degree-day counter added under
// "HVAC & ECS", their parameters chosen and their totalisers set; a unit of
// production added under "Smart grid", a run planned from its dialog and
// listed on its commands tab; its motor's return wired to an input that
// stays off, the run falls in fault and the fault is acknowledged. Started by browser_station_runner
// (BRIXY_HTTP_PORT). Any console error fails the test.
"use strict";

const { assert, assertEqual, run, logIn, stationPage, closeBrowser, shotFull: shot } =
  require("./lib/harness");
const { addResource } = require("./lib/clicks");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;

async function save(p) {
  await Promise.all([p.waitForNavigation(), p.click('input[name="BP_12"]')]);
}

// Back to the station's frames (the resources' menu) before an add.
async function home(p, s) {
  await p.goto(`${BASE}${s.prefix}/`, { waitUntil: "load" });
}

async function text(p) {
  return (await p.content()).replace(/&nbsp;/g, " ");
}

// No caption of the other language or of the code on a French page.
function french(page, what) {
  for (const english of ["Parameters", "Status", "undefined", "NaN"])
    assert(!page.includes(english), `${what}: "${english}" on a French page`);
}

const tests = [
  ["a thermal energy integrator is added and set up", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    s.res = `${BASE}${s.prefix}/brix/RESS`;
    const name = await addResource(p, "Ressources", "Ajouter une ressource",
                                   "Intégrateur d'énergie thermique", "HVAC & ECS");
    const url = `${s.res}/${name}`;
    const path = `:brix.RESS.${name}`;
    await p.goto(`${url}-13`);
    const unit = p.locator(`select[name="${path}.Unit"]`);
    assertEqual(await unit.count(), 1, "the unit's choice");
    await unit.selectOption("1");
    await save(p);
    await p.goto(`${url}-13`);
    assertEqual(await p.locator(`select[name="${path}.Unit"]`).inputValue(), "1", "kWh kept");
    const params = await text(p);
    french(params, "integrator parameters");
    for (const caption of ["Période", "Unité", "kWh"]) assert(params.includes(caption), caption);
    await shot(p, "iet_parameters.png");
    await p.goto(`${url}-38`);
    await p.fill(`input[name="${path}.TotalEnergy"]`, "1234");
    await save(p);
    await p.goto(`${url}-38`);
    assertEqual(await p.locator(`input[name="${path}.TotalEnergy"]`).inputValue(), "1234",
                "the totaliser set");
    await shot(p, "iet_initialisation.png");
    await p.goto(`${url}-10`);
    french(await text(p), "integrator status");
    await shot(p, "iet_status.png");
  }],

  ["a degree-day counter is added, its method chosen and its count started", async (s) => {
    const p = s.page;
    await home(p, s);
    const name = await addResource(p, "Ressources", "Ajouter une ressource",
                                   "Compteur de degrés jour unifiés", "HVAC & ECS");
    const url = `${s.res}/${name}`;
    const path = `:brix.RESS.${name}`;
    await p.goto(`${url}-13`);
    const mode = p.locator(`select[name="${path}.Mode"]`);
    assertEqual(await mode.count(), 1, "the method's choice");
    await mode.selectOption("2");
    await save(p);
    await p.goto(`${url}-13`);
    assertEqual(await p.locator(`select[name="${path}.Mode"]`).inputValue(), "2", "method kept");
    french(await text(p), "degree-day parameters");
    await shot(p, "dju_parameters.png");
    await p.goto(`${url}-38`);
    await p.fill(`input[name="${path}.Total"]`, "250");
    await save(p);
    await p.goto(`${url}-38`);
    assertEqual(await p.locator(`input[name="${path}.Total"]`).inputValue(), "250",
                "the totaliser set");
    await p.goto(`${url}-10`);
    french(await text(p), "degree-day status");
    await shot(p, "dju_status.png");
  }],

  ["a unit of production runs on a plan made from its dialog", async (s) => {
    const p = s.page;
    await home(p, s);
    const name = await addResource(p, "Ressources", "Ajouter une ressource",
                                   "Unité de production", "Smart grid");
    const url = `${s.res}/${name}`;
    s.unit = { name, url };
    let before = "";
    for (let i = 0; i < 40 && !before.includes("Veille"); ++i) {
      await p.goto(`${url}-11`);
      before = await text(p);
      if (!before.includes("Veille")) await p.waitForTimeout(250);
    }
    for (const button of ["Arrêt", "Veille", "Marche"])
      assert(before.includes(button), `the immediate command "${button}"`);
    french(before, "unit commands");
    await shot(p, "up_commands.png");
    // The run button opens the dialog in a pop-up over the commands tab.
    await p.locator("text=Marche").last().click();
    let dialog = null;
    for (let i = 0; i < 40 && !dialog; ++i) {
      dialog = p.frames().find((f) => /-1044(\?|$)/.test(f.url())) || null;
      if (!dialog) await p.waitForTimeout(250);
    }
    assert(dialog, "the run dialog's pop-up");
    await dialog.waitForSelector('input[name="C_00020003"]');
    const question = (await dialog.content()).replace(/&nbsp;/g, " ").replace(/&#39;/g, "'");
    french(question, "run dialog");
    for (const caption of ["Quelle commande souhaitez-vous faire?", "Marche pendant",
                           "Retour définitif", "Marche jusqu'à la prochaine commande", "Annuler"])
      assert(question.includes(caption), `the dialog's "${caption}"`);
    await shot(p, "up_run_dialog.png");
    await dialog.fill('input[name="C_00020003"]', "1800");
    await dialog.locator('[onclick*="BP_1"], input[name="BP_1"]').first().click();
    // The page under the pop-up reloads with the plan (read again when the
    // reload is under way as it is read).
    let after = "";
    for (let i = 0; i < 40 && (after.match(/Marche/g) || []).length < 2; ++i) {
      await p.waitForTimeout(250);
      after = await text(p).catch(() => after);
    }
    const runs = (after.match(/Marche/g) || []).length;
    assert(runs > (before.match(/Marche/g) || []).length, "the planned run listed");
    await shot(p, "up_commands_planned.png");
    // The installer gives the unit its power in kW on the parameters.
    await p.goto(`${url}-13`);
    await p.selectOption('select[name="C_00010001"]', "135");
    await save(p);
    await p.goto(`${url}-13`);
    assertEqual(await p.locator('select[name="C_00010001"]').inputValue(), "135", "kW kept");
    const params = await text(p);
    french(params, "unit parameters");
    for (const caption of ["Mode de fonctionnement", "Capacité de puissance",
                           "Temporisation de préchauffage (s)", "Durée de marche minimum (s)"])
      assert(params.includes(caption), caption);
    assertEqual(await p.locator(`input[name=":brix.RESS.${name}.RetryMax"]`).inputValue(), "1",
                "the attempts as a number");
    await shot(p, "up_parameters.png");
  }],
  ["a unit whose motor never confirms falls in fault and is acknowledged", async (s) => {
    const p = s.page;
    // The motor's return wired to an input that stays off.
    await p.goto(`${s.unit.url}-8`);
    const path = `:brix.RESS.${s.unit.name}`;
    await p.fill(`input[name="${path}.Return.Link"]`, `${path}.Abort`);
    await save(p);
    await p.goto(`${s.unit.url}-8`);
    assertEqual(await p.locator(`input[name="${path}.Return.Link"]`).inputValue(), `${path}.Abort`,
                "the return's link kept");
    // The planned run is asked, its pulse repeated once, then the unit is in fault.
    let page = "";
    for (let i = 0; i < 240 && !page.includes("Acquitter"); ++i) {
      await p.waitForTimeout(500);
      await p.goto(`${s.unit.url}-11`);
      page = await text(p);
    }
    assert(page.includes("Acquitter"), "the fault's acknowledge button");
    french(page, "unit in fault");
    await shot(p, "up_fault.png");
    await Promise.all([p.waitForNavigation(), p.locator("text=Acquitter").first().click()]);
    await p.goto(`${s.unit.url}-11`);
    assert(!(await text(p)).includes("Acquitter"), "the fault acknowledged");
  }],
];

run("heat and production pages", () => stationPage(PORT), tests, closeBrowser);
