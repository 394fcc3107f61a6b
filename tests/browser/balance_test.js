// A balance set up from the pages alone in a real browser: added from the
// resources' add panel under "Stockage de données", its first column given
// an input on the "Tableau" tab, the monthly summary switched on under
// "Paramètres", then its page's "Etat" shows the daily table the station
// started and "Archives" lists it. Started by browser_station_runner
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

const tests = [
  ["a balance is added from the add panel", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    s.res = `${BASE}${s.prefix}/brix/RESS`;
    s.name = await addResource(p, "Ressources", "Ajouter une ressource", "Bilan",
                               "Stockage de données");
    s.url = `${s.res}/${s.name}`;
    s.path = `:brix.RESS.${s.name}`;
  }],

  ["its first column takes an input value on the table tab", async (s) => {
    const p = s.page;
    await p.goto(`${s.url}-38`);
    const kind = p.locator(`select[name="${s.path}.TC01"]`);
    assertEqual(await kind.count(), 1, "the first column's kind");
    await kind.selectOption("86");
    await save(p);
    await p.goto(`${s.url}-38`);
    assertEqual(await p.locator(`select[name="${s.path}.TC01"]`).inputValue(), "86", "kind kept");
    await shot(p, "balance_table_tab.png");
    await p.goto(`${s.url}-39`);
    const text = (await p.content()).replace(/&nbsp;/g, " ");
    assert(text.includes("Colonne 01"), "the column offered on the columns tab");
    assertEqual(await p.locator(`input[name="${s.path}.TR01.Unit"]`).count(), 1, "its unit");
    await p.fill(`input[name="${s.path}.TR01.Libelle"]`, "Gaz");
    await save(p);
    await shot(p, "balance_columns_tab.png");
  }],

  ["the monthly summary is switched on under the parameters", async (s) => {
    const p = s.page;
    await p.goto(`${s.url}-13`);
    // The box and its hidden counterpart carry the name.
    const month = p.locator(`input[type="checkbox"][name="${s.path}.EnableBMonth"]`).first();
    assertEqual(await month.count(), 1, "the monthly summary's box");
    assert(!(await month.isChecked()), "off at first");
    await month.check();
    await save(p);
    await p.goto(`${s.url}-13`);
    assert(await p.locator(`input[type="checkbox"][name="${s.path}.EnableBMonth"]`).first()
      .isChecked(), "kept on");
    const text = (await p.content()).replace(/&nbsp;/g, " ");
    for (const caption of ["Création des bilans", "Journalier", "Mensuel",
                           "Heure de début de journée", "Jour de début de mois"])
      assert(text.includes(caption), caption);
    await shot(p, "balance_parameters_tab.png");
  }],

  ["the status shows the day's table and the archives list it", async (s) => {
    const p = s.page;
    let found = false;
    for (let i = 0; i < 40 && !found; ++i) {
      await p.goto(`${s.url}-10`);
      found = (await p.content()).replace(/&nbsp;/g, " ").includes("Gaz");
      if (!found) await p.waitForTimeout(250);
    }
    assert(found, "the daily table under the status");
    const text = (await p.content()).replace(/&nbsp;/g, " ");
    assert(text.includes("Gaz"), "the column's title");
    await shot(p, "balance_status.png");
    await p.goto(`${s.url}-11`);
    const archives = (await p.content()).replace(/&nbsp;/g, " ");
    assert(/D\d{8}\.txt/.test(archives), "the day's table in the archive");
    await shot(p, "balance_archives.png");
  }],
];

run("balances", () => stationPage(PORT), tests, closeBrowser);
