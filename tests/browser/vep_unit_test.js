// A remote unit's pages in a real browser, with the remote unit of
// tests/peers calling the station: the installer switches the VDC server on
// from its page and gives the unit resource its identifier, the unit
// publishes a commandable digital point, the unit's page lists it, and a
// command prepared on the point's page (value chosen, "Envoyer") reaches
// the unit with its next exchange, which confirms it. Started by
// browser_station_runner with the unit folder "VEP" (class 172) holding the
// unit "Boiler" (class 173). Last, the pages of the station's own
// data-centre customer.
"use strict";

const path = require("path");
const { execFileSync } = require("child_process");
const { assert, assertEqual, run, logIn, stationPage, closeBrowser, shotFull: shot,
  frameMatching } = require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const PEER = path.join(__dirname, "..", "peers", "vep_unit.py");
const VID = 0x00a1b2c3;
// The identifier as the pages write it: low word, "-", high word.
const VID_TEXT = `${String(VID & 0xffff).padStart(5, "0")}-${String(VID >>> 16).padStart(5, "0")}`;
const UNIT = "/brix/RESS/VEP/Boiler";
const COMMANDABLE_DIGITAL = String(1 + (1 << 24));
const COMMANDABLE_PLANNING = String(3 + (1 << 24));
const COMMANDABLE_ONOFF = String(9 + (1 << 24));

const bodyText = async (p) => (await p.locator("body").innerText()).replace(/\u00a0/g, " ");

// One exchange of the unit: its reply records, one line each.
function call(...records) {
  return execFileSync("python3", [PEER, "--port", String(PORT), "--vid", String(VID), ...records],
                      { encoding: "latin1", timeout: 60000 }).split("\n").filter((l) => l);
}

// Posts the page's form with the button's code, as its script button does;
// the post answers with the way back to the page, which the browser then
// follows: done once a new document with buttons shows.
async function press(p, code) {
  const b = p.locator(`table[wclass="WBP"] tr[onclick*="'BP_${code}'"]`);
  assertEqual(await b.count(), 1, `button ${code}`);
  await p.evaluate(() => document.body.setAttribute("data-pressed", "1"));
  await b.click();
  await p.locator('body:not([data-pressed]) table[wclass="WBP"]').first().waitFor();
  await p.waitForLoadState("load");
}

async function waitForText(p, url, re, what) {
  for (let i = 0; i < 50; i++) {
    await p.goto(url);
    if (re.test(await bodyText(p))) return;
    await p.waitForTimeout(200);
  }
  throw new Error(`${what}: ${await bodyText(p)}`);
}

const tests = [
  ["the installer switches the server on and names the unit", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    await p.goto(`${BASE}${s.prefix}/brix/VDCServer`);
    // The switch: a box whose hidden twin posts "0" while it is not ticked.
    const box = p.locator('input[type="checkbox"][name=":brix.VDCServer"][value="1"]');
    assertEqual(await box.count(), 1, "the server's switch");
    await box.check();
    await press(p, 2);
    const unitUrl = `${BASE}${s.prefix}${UNIT}-13`;
    await p.goto(unitUrl);
    await p.fill(`input[name=":brix.RESS.VEP.Boiler.VID"]`, VID_TEXT);
    await Promise.all([p.waitForNavigation(), p.press(`input[name=":brix.RESS.VEP.Boiler.VID"]`, "Enter")]);
    await p.goto(unitUrl);
    assertEqual(await p.locator(`input[name=":brix.RESS.VEP.Boiler.VID"]`).inputValue(), VID_TEXT,
                "the unit's identifier");
    await shot(p, "vep_unit_parameters.png");
  }],

  ["the unit calls and its page lists its shared point", async (s) => {
    const p = s.page;
    const lines = call(`PTPAR||Relay~${COMMANDABLE_DIGITAL}~S1|Pump\\r\\r\\r\\r0\\r`,
                       "PTVAL||Relay~S1~|0\\t0\\t");
    assert(/^VID 1 /.test(lines[0]), `the identification: ${lines}`);
    assert(/^PTPAR 1 /.test(lines[1]) && /^PTVAL 1 /.test(lines[2]), `the point: ${lines}`);
    await waitForText(p, `${BASE}${s.prefix}${UNIT}-10`, /vep_unit/, "the unit's software");
    const body = await bodyText(p);
    for (const caption of ["Date locale du dernier échange", "Nombre d'échanges",
                           "Nom du logiciel"]) {
      assert(body.includes(caption), `${caption} in ${body}`);
    }
    await shot(p, "vep_unit_status.png");
    await waitForText(p, `${BASE}${s.prefix}${UNIT}-7`, /Relay|Pump/, "the unit's points");
    await shot(p, "vep_unit_points.png");
  }],

  ["a command prepared on the digital point reaches the unit", async (s) => {
    const p = s.page;
    const pointUrl = `${BASE}${s.prefix}${UNIT}/Relay-10`;
    await p.goto(pointUrl);
    let body = await bodyText(p);
    for (const caption of ["Télécommande", "Valeur à envoyer", "Statut", "Aucune"]) {
      assert(body.includes(caption), `${caption} in ${body}`);
    }
    const select = p.locator('select[name=":brix.RESS.VEP.Boiler.Relay._ValueCmd"]');
    assertEqual(await select.count(), 1, "the value to send");
    await select.selectOption("1");
    await press(p, 38);
    await p.goto(pointUrl);
    body = await bodyText(p);
    assert(body.includes("En attente d'émission"), `the command waits: ${body}`);
    await shot(p, "vep_point_waiting.png");

    const lines = call("PTVAL||Relay~S1~|0\\t0\\t");
    const reply = lines.find((l) => l.startsWith("PTVAL "));
    const m = /^PTVAL 1 (\S+)\| (.*)$/.exec(reply || "");
    assert(m, `the command in the reply: ${lines}`);
    assert(m[2].includes("1\\t"), `the value sent: ${m[2]}`);
    await p.goto(pointUrl);
    assert((await bodyText(p)).includes("Envoyée"), "the command was sent");

    call(`PTVAL||Relay~S1~${m[1]}|0\\t1\\t`);
    await p.goto(pointUrl);
    body = await bodyText(p);
    assert(body.includes("Confirmée"), `the unit confirmed it: ${body}`);
    await shot(p, "vep_point_confirmed.png");
  }],

  ["a planning's two days are drawn and Copier takes the received one", async (s) => {
    const p = s.page;
    const day = "0".repeat(32) + "1".repeat(40) + "2".repeat(24);
    const lines = call(`PTPAR||Plan~${COMMANDABLE_PLANNING}~S1|Plan\\r\\r\\r\\r0\\r1\\t\\t\\tEco|Confort|Nuit\\r`,
                       `PTVAL||Plan~S1~|0\\t1\\t${day}\\t20261217080000\\t`);
    assert(/^PTPAR 1 /.test(lines[1]) && /^PTVAL 1 /.test(lines[2]), `the planning: ${lines}`);
    // The point's node is made at the unit's next cycle.
    await waitForText(p, `${BASE}${s.prefix}${UNIT}-7`, /Plan/, "the unit's points");
    const url = `${BASE}${s.prefix}${UNIT}/Plan-10`;
    await waitForText(p, url, /Planning actuel/, "the planning's page");
    let body = await bodyText(p);
    for (const caption of ["Planning actuel", "Planning à envoyer", "Période: Confort", "Copier"]) {
      assert(body.includes(caption), `${caption} in ${body}`);
    }
    // The received day read-only, the day to send answering the mouse.
    assertEqual(await p.locator("td.WHR1").count(), 96, "the received day");
    assertEqual(await p.locator("td.WHR1[onclick]").count(), 0, "the received day is read-only");
    assertEqual(await p.locator("td.WHR2[onclick]").count(), 96, "the day to send");
    await press(p, 37);
    await p.goto(url);
    assertEqual(await p.locator('input[name="C_01040002"]').inputValue(), day, "the day copied");
    await shot(p, "vep_planning_point.png");
    await press(p, 38);
    const sent = call("PTVAL||Plan~S1~|0\\t1\\t").find((l) => l.startsWith("PTVAL "));
    assert(sent && sent.includes(day), `the day sent: ${sent}`);
    s.planSent = sent;
  }],

  ["the planning on a synoptic draws its day to send and opens its pop-up", async (s) => {
    const p = s.page;
    // The unit acknowledges the day it was sent: a new one may be prepared.
    const key = s.planSent.split(" ")[2].replace(/\|$/, "");
    const received = "1".repeat(48) + "0".repeat(48);
    const lines = call(`PTVAL||Plan~S1~${key}|0\\t1\\t${received}\\t20261217090000\\t`);
    assert(/^PTVAL 1 /.test(lines[1]), `the acknowledgement: ${lines}`);
    // The synoptic's actor A is bound to the point (browser_station_runner
    // --resource-actor) and modifiable: the day to send, read only.
    await p.goto(`${BASE}${s.prefix}/brix/SYN/SYN_RA`);
    const f = await frameMatching(p, /SYN_RA-5/);
    const frame = f.locator("div.WPlanQ");
    await frame.waitFor();
    assertEqual(await frame.locator("td[class^=WHR]").count(), 96, "the day to send");
    assertEqual(await frame.locator("td[class^=WHR][onclick]").count(), 0, "read only");
    const legend = (await frame.innerText()).replace(/\u00a0/g, " ");
    for (const mode of ["Eco", "Confort", "Nuit"]) assert(legend.includes(mode), `${mode} in ${legend}`);
    await shot(p, "vep_planning_synoptic.png");
    // A click opens the point's pop-up in a window of 650 x 300.
    const [popup] = await Promise.all([p.waitForEvent("popup"), frame.click()]);
    await popup.waitForLoadState("load");
    assert(/\/Plan-37/.test(popup.url()), `the pop-up: ${popup.url()}`);
    const size = await popup.evaluate(() => [window.innerWidth, window.innerHeight]);
    assert(Math.abs(size[0] - 650) <= 20 && Math.abs(size[1] - 300) <= 40, `its size: ${size}`);
    const body = await bodyText(popup);
    for (const caption of ["Plan", "Planning actuel", "Planning à envoyer", "Copier",
                           "Télécommande", "Confirmée", "Envoyer"]) {
      assert(body.includes(caption), `${caption} in ${body}`);
    }
    assert(!body.includes("Paramètres"), `no tabs in ${body}`);
    assertEqual(await popup.locator("td.WHR2[onclick]").count(), 96, "the day to send answers");
    await shot(popup, "vep_planning_popup.png");
    // "Copier" in the pop-up: the received day becomes the one to send.
    await press(popup, 37);
    assertEqual(await popup.locator('input[name="C_01040002"]').inputValue(), received,
                "the day copied");
    await p.goto(`${BASE}${s.prefix}/brix/SYN/SYN_RA`);
    const again = (await frameMatching(p, /SYN_RA-5/)).locator("div.WPlanQ input.WHD");
    assertEqual(await again.inputValue(), received, "the synoptic shows the day to send");
    // The actor's settings: "Modifiable", then the pop-up window's size.
    await p.goto(`${BASE}${s.prefix}/brix/SYN/SYN_RA/A`);
    const rows = await bodyText(p);
    for (const caption of ["Modifiable", "Fenêtre modale", "Largeur", "Hauteur"]) {
      assert(rows.includes(caption), `${caption} in ${rows}`);
    }
    await shot(p, "vep_planning_actor_settings.png");
    // A new width, validated, sizes the window the synoptic opens.
    const width = p.locator('input[value="650"]');
    assertEqual(await width.count(), 1, "the width's field");
    await width.fill("500");
    await Promise.all([p.waitForNavigation(), p.click('[name="BP_12"]')]);
    await p.goto(`${BASE}${s.prefix}/brix/SYN/SYN_RA`);
    const opener = (await frameMatching(p, /SYN_RA-5/)).locator("div.WPlanQ");
    assert(/width=500,height=300/.test(await opener.getAttribute("onclick")),
           `the window's size: ${await opener.getAttribute("onclick")}`);
  }],

  ["an on/off zone's settings are sent from its parameters tab", async (s) => {
    const p = s.page;
    const lines = call(`PTPAR||Heating~${COMMANDABLE_ONOFF}~S1|Heating\\r\\r\\r\\r0\\r`);
    assert(/^PTPAR 1 /.test(lines[1]), `the zone: ${lines}`);
    await waitForText(p, `${BASE}${s.prefix}${UNIT}-7`, /Heating/, "the unit's points");
    const url = `${BASE}${s.prefix}${UNIT}/Heating-13`;
    await waitForText(p, url, /Régulation/, "the zone's parameters");
    const body = await bodyText(p);
    for (const caption of ["Hystérésis à envoyer", "Mode de l'hystérésis à envoyer",
                           "Cycle à envoyer (s)", "Paramètres de la sortie",
                           "Etat au repos de la DO", "Télécommande"]) {
      assert(body.includes(caption), `${caption} in ${body}`);
    }
    await p.locator('select[name=":brix.RESS.VEP.Boiler.Heating._HystModeCmd"]').selectOption("2");
    await p.fill('input[name=":brix.RESS.VEP.Boiler.Heating._CycleCmd"]', "300");
    await shot(p, "vep_onoff_zone_parameters.png");
    await press(p, 38);
    const sent = call("PTVAL||Heating~S1~|0\\t").find((l) => l.startsWith("PTVAL "));
    // Fields 23 (mode) and 25 (cycle), each after the CAN of the one before.
    assert(sent && sent.includes("\\x182\\t\\x18300\\t"), `the settings sent: ${sent}`);
  }],

  ["the data-centre customer's page shows its state and its manual connections", async (s) => {
    const p = s.page;
    const url = `${BASE}${s.prefix}/brix/RESS/RVEPCust-10`;
    await p.goto(url);
    const body = await bodyText(p);
    for (const caption of ["Etat:", "Repos", "Statistiques des échanges avec le Data-Center",
                           "Echanges en erreur", "Initialiser les statistiques",
                           "Connexion manuelle au Data-Center", "Envoi des données optimisées",
                           "Envoi de toutes les données", "Synchronisation des structures",
                           "Suspendre la connexion"]) {
      assert(body.includes(caption), `${caption} in ${body}`);
    }
    await shot(p, "vep_customer_status.png");
    // The customer is switched off: a connection asked stays idle.
    await press(p, 26);
    await p.goto(url);
    assert((await bodyText(p)).includes("Repos"), "still idle");
  }],

  ["the customer's parameters, lists and reflection editor", async (s) => {
    const p = s.page;
    const base = `${BASE}${s.prefix}/brix/RESS/RVEPCust`;
    await p.goto(`${base}-13`);
    let body = await bodyText(p);
    for (const caption of ["Compte d'affaire", "Identifiant de l'affaire (VAC)",
                           "Echanges automatiques", "Périodicité des échanges",
                           "Offset à l'horloge (s)", "Durée maximum d'une connexion (s)",
                           "Connexion Data-Center", "Tentatives de connexion"]) {
      assert(body.includes(caption), `${caption} in ${body}`);
    }
    await shot(p, "vep_customer_parameters.png");
    await p.goto(`${base}-38`);
    body = await bodyText(p);
    for (const caption of ["Liste des flux", "Communication", "Relevés en mémoire"]) {
      assert(body.includes(caption), `${caption} in ${body}`);
    }
    await shot(p, "vep_customer_flows.png");
    await p.goto(`${base}-1044`);
    await shot(p, "vep_customer_edit_reflections.png");
    body = await bodyText(p);
    for (const caption of ["Ressources avec reflets", "Ajouter des reflets", "Type de reflet",
                           "RVEPCust"]) {
      assert(body.includes(caption), `${caption} in ${body}`);
    }
  }],
];

run("vep unit pages", () => stationPage(PORT), tests, closeBrowser);
