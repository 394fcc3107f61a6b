// The energies of a multi-energy dashboard chosen in its structure editor,
// in a real browser: the dashboard added from the resources' add panel,
// its editor opened, water switched off and peak and off-peak hours chosen
// (each choice sends the form at once), then the changes confirmed; the
// structure then holds gas and the two electricity fields, and the
// parameters tab offers their colours. Started by browser_station_runner
// (BRIXY_HTTP_PORT). Any console error fails the test.
"use strict";

const { assert, assertEqual, run, logIn, stationPage, closeBrowser, shotFull: shot } =
  require("./lib/harness");
const { addResource } = require("./lib/clicks");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const WATER = "C_00020009";
const GAS = "C_00030009";
const ELEC = "C_00040009";

async function text(p) {
  return (await p.content()).replace(/&nbsp;/g, " ");
}

// The names in the editor's grid, in order.
async function gridNames(p) {
  const html = await text(p);
  return ["Water", "Gas", "Elec", "ElecOnPeak", "ElecOffPeak"]
    .map((name) => [name, html.search(new RegExp(`>${name}<`))])
    .filter(([, at]) => at >= 0)
    .sort((a, b) => a[1] - b[1])
    .map(([name]) => name)
    .join(",");
}

const tests = [
  ["a multi-energy dashboard is added from the add panel", async (s) => {
    const p = s.page;
    await p.setViewportSize({ width: 1366, height: 768 });
    s.prefix = await logIn(p, BASE, "Admin", ".");
    s.res = `${BASE}${s.prefix}/brix/RESS`;
    s.name = await addResource(p, "Ressources", "Ajouter une ressource",
                               "Tableau de bord multi-énergies", "Tableau de bord");
    s.url = `${s.res}/${s.name}`;
  }],

  ["its editor shows the energies of the catalogue", async (s) => {
    const p = s.page;
    await p.goto(`${s.url}-16`);
    const html = await text(p);
    for (const caption of ["Structure du flux", "Energies désirées :", "Eau", "Gaz", "Electricité"])
      assert(html.includes(caption), caption);
    assert(await p.locator(`input[name="${WATER}"][value="1"]`).isChecked(), "water on");
    assert(await p.locator(`input[name="${GAS}"][value="1"]`).isChecked(), "gas on");
    assertEqual(await p.locator(`select[name="${ELEC}"]`).inputValue(), "1", "one meter");
    assertEqual(await gridNames(p), "Water,Gas,Elec", "the catalogue's fields");
    await shot(p, "multi_energy_editor_catalogue.png");
  }],

  ["water off and peak hours change the working copy at once", async (s) => {
    const p = s.page;
    await Promise.all([p.waitForNavigation(),
                       p.locator(`input[name="${WATER}"][value="1"]`).click()]);
    assert(!(await p.locator(`input[name="${WATER}"][value="1"]`).isChecked()), "water off");
    assertEqual(await gridNames(p), "Gas,Elec", "water removed");
    await Promise.all([p.waitForNavigation(), p.selectOption(`select[name="${ELEC}"]`, "2")]);
    assertEqual(await p.locator(`select[name="${ELEC}"]`).inputValue(), "2", "peak hours");
    assertEqual(await gridNames(p), "Gas,ElecOnPeak,ElecOffPeak", "two electricity fields");
    await p.waitForLoadState("networkidle");
    await shot(p, "multi_energy_editor_peak_hours.png");
  }],

  ["the confirmed structure gives the dashboard its energies", async (s) => {
    const p = s.page;
    p.once("dialog", (d) => d.accept());
    // Saved: the editor sends the window back to the structure.
    await Promise.all([p.waitForURL(/R\d{5}-14/),
                       p.getByText("Enregistrer les changements", { exact: true }).click()]);
    // The structure's page sends the window on to the tree once the save is
    // through; the parameters tab is read in a tab of its own so that no
    // navigation of the first one can cut it short.
    const q = await p.context().newPage();
    let html = "";
    for (let i = 0; i < 20 && !html.includes("ColorGas"); ++i) {
      await q.goto(`${s.url}-13`);
      html = await text(q);
      if (!html.includes("ColorGas")) await q.waitForTimeout(250);
    }
    assert(html.includes("ColorEOffPeak"), "the off-peak colour");
    assert(!html.includes("ColorWater"), "no water colour");
    await q.goto(`${s.url}-16`);
    assertEqual(await gridNames(q), "Gas,ElecOnPeak,ElecOffPeak", "kept");
    await q.close();
  }],

  ["the distribution dashboard's series share their kind on its editor", async (s) => {
    // A window of its own: the first one was sent on by the saved structure.
    const p = await s.page.context().newPage();
    await p.setViewportSize({ width: 1366, height: 768 });
    const prefix = await logIn(p, BASE, "Admin", ".");
    const name = await addResource(p, "Ressources", "Ajouter une ressource",
                                   "Tableau de bord Répartition", "Tableau de bord");
    await p.goto(`${BASE}${prefix}/brix/RESS/${name}-16`);
    const html = await text(p);
    assert(html.includes("Paramètres communs"), "the common settings block");
    assert(await p.locator("#VUM").first().isVisible(), "the unit editor of the common kind");
    await p.waitForLoadState("networkidle");
    await p.waitForTimeout(500);
    await shot(p, "distribution_editor_common_kind.png");
    // The series' grid follows the block on the page, not below the window.
    const grid = await p.locator("table[id^=RHLimit]").last().boundingBox();
    assert(grid && grid.y < 400, `the grid under the common block (at ${grid && grid.y})`);
    await p.close();
  }],
];

run("multi-energy editor", () => stationPage(PORT), tests, closeBrowser);
