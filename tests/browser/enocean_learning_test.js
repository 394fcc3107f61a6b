// An installer teaches an enOcean room sensor in from the pages alone: a COM
// network on the line the installer mapped (one end of a socat pty pair),
// its connection made "EnOcean" with ESP3, a radio network site on that
// connection put in learning mode; the gateway simulator of tests/peers on
// the other end sends the sensor's teach-in, the learning page offers the
// temperature sensors, the installer picks one, and the sensor list shows
// the point with its temperature and radio level.
// Started by browser_station_runner with --serial=COM9:ttyStation.
"use strict";

const fs = require("fs");
const path = require("path");
const { assert, assertEqual, run, logIn, stationPage, closeBrowser, shotFull: shot,
        frameAt } = require("./lib/harness");
const { menuEntry, follow, addResource, openResource } = require("./lib/clicks");
const { until, startSerialPeer, stopSerialPeers, submitBy } = require("./lib/serial_peers");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const DIR = process.env.BRIXY_STATION_DIR || "";
const GATEWAY = path.join(__dirname, "..", "peers", "enocean_gateway.py");
const COMMANDS = path.join(DIR, "enocean_commands.txt");
const SENSOR = "(A5-02-05) Sonde de temp\u00e9rature 0...40\u00b0C";
const plain = (t) => t.replace(/\u00a0/g, " ");
const gateway = (line) => fs.appendFileSync(COMMANDS, line + "\n");
// The title bar's validate button.
const postForm = (f) => Promise.all([f.waitForNavigation(), f.click('input[name="BP_12"]')]);

const tests = [
  ["a COM network on the mapped line, its connection speaking EnOcean (ESP3)", async (s) => {
    const p = s.page;
    fs.writeFileSync(COMMANDS, "");
    await startSerialPeer(p, DIR, GATEWAY, ["--commands", COMMANDS], "termios");
    await p.setViewportSize({ width: 1366, height: 768 });
    s.prefix = await logIn(p, BASE, "Admin", ".");
    const choice = await menuEntry(p, 3, "R\u00e9seau");
    const before = new Set((await choice.content()).match(/Net_\d+/g) || []);
    const add = choice.locator("select", { has: choice.locator("option[value='96']") });
    await Promise.all([choice.waitForNavigation(), add.selectOption("96")]);
    const tree = await frameAt(p, "WChoice", /\/GUI\/Menu\//);
    const added = ((await tree.content()).match(/Net_\d+/g) || []).filter((n) => !before.has(n));
    assert(added.length > 0, "a new network in the tree");
    s.netName = added[0];
    const f = await frameAt(p, "WMain", new RegExp(`/Net/${s.netName}(-\\d+)?(\\?|$)`));
    const lists = f.locator(`select[name$="${s.netName}.Format"]`);
    const port = lists.nth(0);
    await port.selectOption(await port.locator("option", { hasText: "COM9" }).getAttribute("value"));
    await f.locator(`input[type=checkbox][value="1"][name$=".${s.netName}"]`).check();
    await submitBy(f, `input[name$="${s.netName}.Title"]`);

    await follow(f, "Cnx");
    await f.locator('select[name$=".Cnx.Protocol"]').selectOption({ label: "EnOcean" });
    await submitBy(f, 'input[name$=".Cnx.Title"]');
    await follow(f, "Cnx");
    assert(plain(await f.locator("body").innerText()).includes("Protocole ESP3"), "the ESP3 option");
    await f.locator('input[type=checkbox][value="1"][name$=".Cnx.ProtocESP3"]').check();
    await f.locator('input[type=checkbox][value="1"][name$=".Cnx.AutoStart"]').check();
    await f.locator('input[type=checkbox][value="1"][name$=".Cnx"]').check();
    await submitBy(f, 'input[name$=".Cnx.Title"]');
    await follow(f, "Cnx");
    assert(await f.locator('input[type=checkbox][value="1"][name$=".Cnx.ProtocESP3"]').isChecked(), "ESP3 kept");
    await shot(p, "enocean_connection.png");
  }],

  ["a radio network site on that connection, in learning mode", async (s) => {
    const p = s.page;
    s.site = await addResource(p, "Ressources", "Ajouter une ressource", "R\u00e9seau brixy-sens");
    const page = await openResource(p, "Ressources", s.site);
    await follow(page, "Param\u00e8tres");
    const text = plain(await page.locator("body").innerText());
    for (const caption of ["Connexion", "Construction des capteurs", "Recherche de nouveaux capteurs"])
      assert(text.includes(caption), `${caption} in ${text}`);
    const cnx = page.locator('select[name$=".Connexion"]');
    const option = cnx.locator("option", { hasText: /Cnx/ });
    assert(await option.count() >= 1, "the line's connection among the gateways");
    await cnx.selectOption(await option.first().getAttribute("value"));
    await page.locator('select[name$=".SearchMode"]').selectOption("1");
    await postForm(page);
    await follow(page, "Param\u00e8tres");
    assertEqual(await page.locator('select[name$=".SearchMode"]').inputValue(), "1", "learning kept");
    s.sitePage = page;
    await shot(p, "enocean_site_parameters.png");
  }],

  ["the sensor's teach-in offers the temperature sensors; picking one makes the point", async (s) => {
    const p = s.page;
    const page = s.sitePage;
    await follow(page, "Apprentissage");
    assert(plain(await page.locator("body").innerText()).includes("Attente d'un capteur inconnu"),
           "waiting for a sensor");
    gateway("teachin 01825DAB 02 05");
    await until(p, async () => {
      await follow(page, "Apprentissage");
      return plain(await page.locator("body").innerText()).includes("Nouveau capteur");
    }, "the teach-in on the learning page", 30000);
    const text = plain(await page.locator("body").innerText());
    assert(text.includes("Adresse=01825DAB"), `the sender's address in ${text}`);
    assert(text.includes("Type: Temperature Sensor"), `the profile in ${text}`);
    // The page's buttons are script buttons: their captions are their texts.
    const captions = (await page.locator("[onclick]").allInnerTexts()).map((t) => plain(t).trim());
    assert(captions.includes(SENSOR), `the temperature sensor offered among ${captions}`);
    assert(!captions.some((c) => c.startsWith("(F6-02-03)") || c.startsWith("(D5-00-01)")),
           `no class of another telegram type among ${captions}`);
    await shot(p, "enocean_learning.png");
    const pick = page.locator("[onclick]", { hasText: SENSOR });
    await Promise.all([page.waitForNavigation(), pick.last().click()]);
    await shot(p, "enocean_point_made.png");
    await follow(page, "Apprentissage");
    assert(plain(await page.locator("body").innerText()).includes("Attente d'un capteur inconnu"),
           "the slot emptied");
  }],

  ["the sensor list shows the point's temperature and radio level", async (s) => {
    const p = s.page;
    const page = s.sitePage;
    gateway("4bs 01825DAB 00 00 80 08");
    await until(p, async () => {
      await follow(page, "Liste des capteurs");
      return /19,9/.test(plain(await page.locator("body").innerText()));
    }, "19.9 C in the sensor list", 30000);
    const row = plain(await page.locator("table.enocean-devices tr", { hasText: "01825DAB" }).innerText());
    assert(row.includes("Capteur ID=01825DAB"), `the point's title in ${row}`);
    assert(row.includes(SENSOR), `the class in ${row}`);
    assert(row.includes("-45 dBm"), `the radio level in ${row}`);
    const colour = await page.locator("table.enocean-devices td.rssi").first().evaluate(
      (td) => getComputedStyle(td).backgroundColor);
    assertEqual(colour, "rgb(0, 255, 0)", "45 dBm below 0 is green");
    await shot(p, "enocean_sensor_list.png");
  }],
];

run("enocean learning", () => stationPage(PORT), tests, async (s) => {
  stopSerialPeers();
  await closeBrowser(s);
});
