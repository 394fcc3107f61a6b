// The meters read through ports, in a real browser: the Euridis bus site
// "EURBUS" (class 671) with its type, address and the warning when the
// address's code names another kind of meter, and its variables ticked by
// "Tout sélectionner"; the tele-information client site "TICCLI" (class 670)
// with its variables; the meter-reading module behind a simulated TAVEL
// interface module, its protocol choice and its monitor window, where bytes
// the meter sent show as text. French, then English.
// Started by browser_station_runner with --serial=COM1:ttyStation and the two
// sites.
"use strict";

const fs = require("fs");
const path = require("path");
const { assert, assertEqual, run, logIn, stationPage, closeBrowser, artifactsDir, shotFull: shot } =
  require("./lib/harness");
const { until, KelBusSimulator } = require("./lib/kelbus_sim");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const DIR = process.env.BRIXY_STATION_DIR || "";
const sim = new KelBusSimulator(DIR);
const CONTROL = path.join(DIR, "modules.control");

const nbsp = (t) => t.replace(/ /g, "\u00a0");
const plain = (t) => t.replace(/\u00a0/g, " ");

async function content(p) {
  return plain(await p.evaluate(() => document.body.textContent));
}

// Posts the page's form as it stands (its token travels with it).
async function submit(p) {
  await Promise.all([p.waitForNavigation(), p.evaluate(() => document.forms[0].submit())]);
}

// The boxes of a check-box section (not their hidden twins), ticked or not.
async function boxes(p) {
  return p.$$eval('input[type=checkbox][name^="C_"][value="1"]', (l) => l.map((b) => b.checked));
}

// A line for the simulator's control file, written whole.
async function tell(p, line) {
  fs.writeFileSync(`${CONTROL}.tmp`, `${line}\n`);
  fs.renameSync(`${CONTROL}.tmp`, CONTROL);
  await until(p, () => sim.output().includes(`CONTROL ${line}`), line);
}

async function setLanguage(p, s, lang) {
  const html = await (await p.request.get(`${BASE}${s.prefix}/System`)).text();
  const token = /name="VTOK" value="([0-9A-Fa-f]+)"/.exec(html)[1];
  const res = await p.request.post(`${BASE}${s.prefix}/System?:System.Language=${lang}&`, { form: { VTOK: token } });
  assertEqual(res.status(), 200, "the system page takes the language");
}

const tests = [
  ["the Euridis site's parameters warn of an address that names another meter", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    s.bus = `${BASE}${s.prefix}/brix/RESS/EURBUS`;
    await p.goto(`${s.bus}-13`);
    let text = await content(p);
    for (const caption of ["Communication", "Type de compteur", "Adresse", "Fréquence de lecture", "Connexion EURIDIS"])
      assert(text.includes(caption), `${caption} in ${text}`);
    const type = p.locator('select[name$="EURBUS.EKind"]');
    assertEqual(await type.locator("option").count(), 6, "six meter types");
    // Code 53 (characters 5 and 6) is a water concentrator's, not a blue meter's.
    await p.locator('input[name$="EURBUS.Address"]').fill("012353678901");
    await submit(p);
    await p.goto(`${s.bus}-13`);
    text = await content(p);
    assert(text.includes("Incohérence possible !"), text);
    await shot(p, "euridis_bus_parameters.png");
    // The select posts itself.
    await Promise.all([p.waitForNavigation(), type.selectOption("5")]);
    await p.goto(`${s.bus}-13`);
    assert(!(await content(p)).includes("Incohérence possible"), "type 5 takes code 53");
    await Promise.all([p.waitForNavigation(), type.selectOption("0")]);
  }],

  ["the Euridis site's variables are ticked all at once", async (s) => {
    const p = s.page;
    await p.goto(`${s.bus}-39`);
    const text = await content(p);
    assert(text.includes("Liste des variables : Compteur Bleu Electronique (CBE)"), text);
    assert(text.includes("Nb Vraissemblance") && text.includes("Index 1"), text);
    let ticked = await boxes(p);
    assertEqual(ticked.length, 18, "the blue meter's 18 variables");
    assert(ticked.every((t) => !t), "none yet");
    let asked = "";
    p.once("dialog", (d) => { asked = d.message(); d.accept(); });
    await Promise.all([p.waitForNavigation(), p.locator(`img[title="${nbsp("Tout sélectionner")}"]`).click()]);
    assert(asked.startsWith("Voulez-vous vraiment tout sélectionner"), asked);
    await p.goto(`${s.bus}-39`);
    ticked = await boxes(p);
    assert(ticked.every((t) => t), "every variable ticked");
    await shot(p, "euridis_bus_variables.png");
    const point = await p.goto(`${s.bus}/EUR12`);
    assert(point.ok(), "the point EUR12");
    // The point opens beside the resource tree: let that page settle.
    await p.waitForLoadState("networkidle");
  }],

  ["the tele-information client's variables follow its meter type", async (s) => {
    const p = s.page;
    s.client = `${BASE}${s.prefix}/brix/RESS/TICCLI`;
    await p.goto(`${s.client}-13`);
    let text = await content(p);
    assert(text.includes("Type de compteur") && text.includes("Connexion"), text);
    await Promise.all([p.waitForNavigation(), p.locator('select[name$="TICCLI.EKind"]').selectOption("1")]);
    await p.goto(`${s.client}-39`);
    text = await content(p);
    assert(text.includes("Liste des variables : Compteur Bleu Electronique Monophasé (CBEMM)"), text);
    const box = p.locator('input[type=checkbox][name^="C_"][value="1"]').nth(3);
    await box.check();
    await submit(p);
    await p.goto(`${s.client}-39`);
    const ticked = await boxes(p);
    assertEqual(ticked.length, 23, "table 2's 23 variables");
    assertEqual(JSON.stringify(ticked.map((t, i) => (t ? i : -1)).filter((i) => i >= 0)), "[3]", "BASE only");
    await shot(p, "tic_client_variables.png");
    await p.goto(`${s.client}/CPT3-10`);
    await p.waitForLoadState("networkidle");
    assert((await content(p)).includes("BASE.Index option Base"), "the point's address");
  }],

  ["the meter-reading module shows what its meter sent, as text", async (s) => {
    const p = s.page;
    await sim.start(p, ["--tavel", "7:1=13", "--control", CONTROL]);
    s.stack = `${BASE}${s.prefix}/brix/RESS/KelBUS/EXT001`;
    // The stack's search is a title bar button.
    const search = () => p.locator(`img[title="${nbsp("Lancer la recherche TAVEL")}"]`);
    await until(p, async () => (await p.request.get(`${s.stack}-38`)).ok(), "the interface module", 90000);
    await until(p, async () => {
      await p.goto(`${s.stack}-38`);
      return (await search().count()) === 1;
    }, "the first search", 90000);
    s.module = `${s.stack}/TAVEL01`;
    await until(p, async () => {
      await p.goto(`${s.stack}-38`);
      const link = await p.request.get(`${s.module}-13`);
      if (link.ok()) return true;
      if (await search().count()) await Promise.all([p.waitForNavigation(), search().click()]);
      return false;
    }, "the meter-reading module", 90000);
    await p.goto(`${s.module}-13`);
    const text = await content(p);
    for (const caption of ["Communication", "Protocole", "Moniteur Télé-Info Client"])
      assert(text.includes(caption), `${caption} in ${text}`);
    const protocol = p.locator('select[name$="TAVEL01.Type"]');
    assertEqual(await protocol.count(), 1,
                `the protocol select: ${await p.$$eval("select", (l) => l.map((x) => x.name).join(","))}`);
    assertEqual(JSON.stringify((await protocol.locator("option").allInnerTexts()).map(plain)),
                JSON.stringify(["EURIDIS", "Télé-Info Client"]), "the two modes");
    await shot(p, "tavel515_configuration.png");
    // The module asks for the meter's bytes once its meter reads a variable.
    await p.goto(`${s.module}/Compteur_TIC-39`);
    await p.locator('input[type=checkbox][name^="C_"][value="1"]').first().check();
    await submit(p);
    // Bytes of markup from the meter stay text in the monitor.
    const sent = "<b>ADCO 0123</b>";
    await tell(p, `TRX 7 1 ${Buffer.from(sent, "latin1").toString("hex")}`);
    await until(p, async () => {
      await p.goto(`${s.module}-39`);
      return (await p.locator("textarea").inputValue()).includes(sent);
    }, "the monitor's bytes", 30000);
    assertEqual(await p.locator("textarea b").count(), 0, "no markup made of the meter's bytes");
    assert((await content(p)).includes("Moniteur Télé-Info Client"), "the monitor's title");
    await shot(p, "tavel515_monitor.png");
    // Exported as a text file named after the module, then emptied.
    const [download] = await Promise.all([
      p.waitForEvent("download"),
      p.locator(`img[title="${nbsp("Exporter le moniteur")}"]`).click(),
    ]);
    assertEqual(download.suggestedFilename(), "MonitorTIC_TAVEL01.Txt", "the download's name");
    const saved = path.join(artifactsDir(), "MonitorTIC_TAVEL01.Txt");
    await download.saveAs(saved);
    assert(fs.readFileSync(saved, "latin1").includes(sent), "the monitor's bytes as they came");
    await p.goto(`${s.module}-39`);
    await Promise.all([p.waitForNavigation(), p.locator(`img[title="${nbsp("Effacer le moniteur")}"]`).click()]);
    await p.goto(`${s.module}-39`);
    assertEqual(await p.locator("textarea").inputValue(), "", "an emptied monitor");
  }],

  ["the same captions in English", async (s) => {
    const p = s.page;
    await setLanguage(p, s, 1);
    await p.goto(`${s.bus}-13`);
    let text = await content(p);
    for (const caption of ["Meter type", "Address", "Reading frequency", "EURIDIS Connexion"])
      assert(text.includes(caption), `${caption} in ${text}`);
    await p.goto(`${s.bus}-39`);
    assert((await content(p)).includes("List of the variables"), "the variables' title");
    await p.goto(`${s.module}-13`);
    text = await content(p);
    assert(text.includes("Protocol") && text.includes("Tele-Info Client monitor"), text);
    await shot(p, "tavel515_configuration_en.png");
    await setLanguage(p, s, 0);
  }],
];

run("meters on ports pages", () => stationPage(PORT), tests, async (s) => {
  sim.stop();
  await closeBrowser(s);
});
