// The LAN hub's and its sensors' pages in a real browser: the installer
// puts a current sensor on channel 1 from the hub's channel table, opens
// the sensor's measure, network and maintenance sections, sets it
// three-phase, and finds every caption in French, then in English.
// Started by browser_station_runner with a hub "HUB" (class 146). Any
// console error fails the test.
"use strict";

const { assert, assertEqual, run, logIn, stationPage, closeBrowser, shotFull: shot } =
  require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const plain = (t) => t.replace(/\u00a0/g, " ");

async function text(p) {
  return plain(await p.locator("body").innerText());
}

async function save(p) {
  await Promise.all([p.waitForNavigation(), p.click('input[name="BP_12"]')]);
}

function contains(page, captions, what) {
  for (const caption of captions) assert(page.includes(caption), `${what}: "${caption}" in ${page}`);
}

const tests = [
  ["a current sensor is put on channel 1 from the hub's channel table", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    s.hub = `${BASE}${s.prefix}/brix/RESS/HUB`;
    await p.goto(`${s.hub}-38`);
    const page = await text(p);
    contains(page, ["Communication", "Connexion", "Pelmo", "Voie 1", "Voie 4"], "hub parameters");
    assert(!page.includes("Voie 5"), "four channels");
    const channel1 = p.locator('select[name="C_00010001"]');
    assertEqual(await channel1.count(), 1, "channel 1's type");
    const options = (await channel1.locator("option").allInnerTexts()).map((o) => plain(o).trim());
    assertEqual(options.length, 6, "--- and the five current sensors");
    assert(options.some((o) => o.includes("3x2000A - 125mm")), options.join(","));
    await shot(p, "sensor_hub_parameters.png");
    await channel1.selectOption("1");
    await save(p);
    await p.goto(`${s.hub}-38`);
    assertEqual(await p.locator('select[name="C_00010001"]').inputValue(), "1", "a 3x32A on channel 1");
    assert((await text(p)).includes("Pelmo1"), "the sensor's caption beside its channel");
    await p.goto(`${s.hub}-10`);
    contains(await text(p), ["Etat", "D\u00e9connect\u00e9"], "hub status");
    await shot(p, "sensor_hub_status.png");
  }],

  ["the sensor's measure, network and maintenance sections", async (s) => {
    const p = s.page;
    s.sensor = `${s.hub}/Pelmo1`;
    const path = ":brix.RESS.HUB.Pelmo1";
    await p.goto(`${s.sensor}-38`);
    contains(await text(p), ["Mesure", "Cycle d'acquisition", "R\u00e9seau \u00e9lectrique", "Type",
                             "Nombre de phases"], "sensor parameters");
    const sector = p.locator(`select[name="${path}.SectorType"]`);
    assertEqual(await sector.count(), 1, "the network type");
    await sector.selectOption("0");
    await save(p);
    await p.goto(`${s.sensor}-38`);
    assertEqual(await p.locator(`select[name="${path}.SectorType"]`).inputValue(), "0", "three-phase");
    contains(await text(p), ["Mode", "4 fils (\u00e9toile)"], "three-phase parameters");
    assert(!(await text(p)).includes("Nombre de phases"), "no phase count in three-phase");
    await shot(p, "sensor_parameters.png");
    await p.goto(`${s.sensor}-39`);
    contains(await text(p), ["Indicateurs syst\u00e8mes", "Red\u00e9marrage capteur", "Reset DSP",
                             "Chute de tension", "Erreur de communication", "Remplacer le Pelmo",
                             "Activer"], "maintenance");
    await shot(p, "sensor_maintenance.png");
    await p.goto(`${s.sensor}-10`);
    contains(await text(p), ["Etat", "D\u00e9connect\u00e9"], "sensor status");
  }],

  ["the same captions in English", async (s) => {
    const p = s.page;
    const setLanguage = async (lang) => {
      const html = await (await p.request.get(`${BASE}${s.prefix}/System`)).text();
      const token = /name="VTOK" value="([0-9A-Fa-f]+)"/.exec(html)[1];
      const res = await p.request.post(`${BASE}${s.prefix}/System?:System.Language=${lang}&`,
                                       { form: { VTOK: token } });
      assertEqual(res.status(), 200, "the system page takes the language");
    };
    await setLanguage(1);
    await p.goto(`${s.hub}-38`);
    contains(await text(p), ["Communication", "Connection", "Voie 1"], "hub parameters in English");
    await p.goto(`${s.sensor}-38`);
    contains(await text(p), ["Measure", "Acquisition cycle", "Electrical network", "Three-phase",
                             "4 wires (star)"], "sensor parameters in English");
    await shot(p, "sensor_parameters_en.png");
    await p.goto(`${s.sensor}-39`);
    contains(await text(p), ["System indicators", "Sensor restarts", "Voltage drops",
                             "Replace the Pelmo", "Enable"], "maintenance in English");
    await shot(p, "sensor_maintenance_en.png");
    await setLanguage(0);
  }],
];

run("sensor pages", () => stationPage(PORT), tests, closeBrowser);
