// The energy meter behind the station's field-bus master in a real browser:
// the meter simulated on the other end of a socat pty pair is found as a
// site; on its "Parameters" tab an installer makes measuring group 1
// three-phase and the module receives the configuration; the node's title
// goes to the module as its label; the node switched to "Resources" shows
// its imported measurements; the Bluetooth tab offers the PIN as an empty
// password field; the same pages read in English.
// Started by browser_station_runner with --serial=COM1:ttyStation.
"use strict";

const { assert, run, logIn, stationPage, closeBrowser, shotFull: shot, skip } =
  require("./lib/harness");
const { until, KelBusSimulator } = require("./lib/kelbus_sim");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const DIR = process.env.BRIXY_STATION_DIR || "";
const sim = new KelBusSimulator(DIR);
const modulesLog = () => sim.output();
const startPeers = (p) => sim.start(p, ["--pelmo", "7"]);
const stopPeers = () => sim.stop();

async function content(p) {
  return (await p.evaluate(() => document.body.textContent)).replace(/\u00a0/g, " ");
}

// Posts the page's form as it stands (its token travels with it).
async function submit(p) {
  await Promise.all([p.waitForNavigation(), p.evaluate(() => document.forms[0].submit())]);
}

const tests = [
  ["the meter is found and a group set to three-phase reaches the module", async (s) => {
    const p = s.page;
    await startPeers(p);
    s.prefix = await logIn(p, BASE, "Admin", ".");
    s.site = `${BASE}${s.prefix}/brix/RESS/KelBUS/EXT001`;
    await until(p, async () => (await p.request.get(`${s.site}-13`)).ok(), "the meter's site",
                90000);
    await p.goto(`${s.site}-13`);
    let text = await content(p);
    for (const caption of ["Source de tension", "Voie de mesure 1 (I1, I2, I3)", "Nature du r\u00e9seau"])
      assert(text.includes(caption), `${caption} in ${text}`);
    await p.locator('select[name$=".SectorType1"]').selectOption("1");
    await submit(p);
    await p.goto(`${s.site}-13`);
    assert(await p.locator('select[name$=".SectorType1"]').inputValue() === "1", "three-phase kept");
    text = await content(p);
    assert(text.includes("Type de boucle") && text.includes("Tension de r\u00e9f\u00e9rence"), text);
    try {
      // The master takes a while to poll a module it has just enrolled.
      await until(p, () => /CONFIG .*net=\[1, 0, 0\]/.test(modulesLog()), "the configuration frame",
                  90000);
    } catch (e) {
      throw new Error(`${e.message}: ${modulesLog().split("\n").slice(-30).join("\n")}`);
    }
    await shot(p, "pelmo_parameters.png");
  }],

  ["the node's title goes to the module as its label", async (s) => {
    const p = s.page;
    s.node = `${s.site}/NEMTri1`;
    await p.goto(`${s.node}-1`);
    const title = p.locator('input[name$="NEMTri1.Title"]');
    assert(await title.count() === 1, "the title field");
    await title.fill("Tableau principal");
    await Promise.all([p.waitForNavigation(), title.press("Enter")]);
    await until(p, () => modulesLog().includes("index=0 text=Tableau principal"), "the label frame",
                90000);
  }],

  ["the node in Resources mode shows its imported measurements", async (s) => {
    const p = s.page;
    await p.goto(`${s.node}-38`);
    const text = await content(p);
    assert(text.includes("Choix de la repr\u00e9sentation") && text.includes("Initialisation"), text);
    await p.locator('select[name$="NEMTri1.ViewMode"]').selectOption("1");
    await submit(p);
    await p.goto(`${s.node}-39`);
    const list = await content(p);
    for (const caption of ["Liste des variables", "Energie Active L1", "Intensit\u00e9 Totale", "Fr\u00e9quence"])
      assert(list.includes(caption), `${caption} in ${list}`);
    const measure = await p.goto(`${s.node}/Active_Energy_1-10`);
    assert(measure.ok(), "the imported measurement's page");
    const rows = await content(p);
    assert(rows.includes("Energie cumul\u00e9e") && rows.includes("Energie partielle"), rows);
    await shot(p, "pelmo_node_resources.png");
  }],

  ["the Bluetooth tab offers an empty PIN field", async (s) => {
    const p = s.page;
    await p.goto(`${s.site}-11`);
    const text = await content(p);
    assert(text.includes("Nouveau code PIN") && text.includes("Connexion"), text);
    const pin = p.locator('input[type="password"]');
    assert(await pin.count() === 1, "one password field");
    assert(await pin.inputValue() === "", "the PIN is never shown");
    await shot(p, "pelmo_bluetooth.png");
  }],

  ["the same pages in English", async (s) => {
    const p = s.page;
    const setLanguage = async (lang) => {
      const html = await (await p.request.get(`${BASE}${s.prefix}/System`)).text();
      const token = /name="VTOK" value="([0-9A-Fa-f]+)"/.exec(html)[1];
      const res = await p.request.post(`${BASE}${s.prefix}/System?:System.Language=${lang}&`,
                                       { form: { VTOK: token } });
      assert(res.status() === 200, "the system page takes the language");
    };
    const expect = async (url, captions, absent, picture) => {
      await p.goto(url);
      const text = await content(p);
      for (const caption of captions) assert(text.includes(caption), `${caption} in ${text}`);
      for (const caption of absent) assert(!text.includes(caption), `no ${caption} in ${text}`);
      if (picture) await shot(p, picture);
    };
    await setLanguage(1);
    try {
      await expect(`${s.site}-13`, ["Voltage source", "Measuring group 1", "Network type", "Loop type",
                                    "Reference voltage"],
                   ["Source de tension", "Type de boucle"], "pelmo_parameters_en.png");
      await expect(`${s.node}-38`, ["Choice of representation", "Initialization"],
                   ["Choix de la repr\u00e9sentation"]);
      // The measurements keep the titles they were made with.
      await expect(`${s.node}-39`, ["List of variables"], ["Liste des variables"],
                   "pelmo_node_variables_en.png");
      await expect(`${s.site}-11`, ["New PIN code", "Connection"], ["Nouveau code PIN"],
                   "pelmo_bluetooth_en.png");
    } finally {
      await setLanguage(0);
    }
  }],
];

run("pelmo pages", () => stationPage(PORT), tests, async (s) => {
  stopPeers();
  await closeBrowser(s);
});
