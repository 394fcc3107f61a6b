// An installer teaches an enOcean room sensor in from the pages alone: a COM
// network on the line the installer mapped (one end of a socat pty pair),
// its connection made "EnOcean" with ESP3, a radio network site on that
// connection put in learning mode; the gateway simulator of tests/peers on
// the other end sends the sensor's teach-in, the learning page offers the
// temperature sensors, the installer picks one, and the sensor list, in a
// window of its own opened from the site's page, shows the point with its
// temperature and radio level, sorts by its columns and reloads itself.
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
    await shot(p, "enocean_learning_waiting.png");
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

  ["the sensor list, opened from the site's page in a window of its own, shows the point", async (s) => {
    const p = s.page;
    const page = s.sitePage;
    gateway("4bs 01825DAB 00 00 80 08");
    await follow(page, "Param\u00e8tres");
    const button = page.locator('img[title="Liste\u00a0des\u00a0capteurs"]');
    assertEqual(await button.count(), 1, "the sensor list's button in the title bar");
    const [list] = await Promise.all([p.waitForEvent("popup"), button.click()]);
    await list.waitForLoadState("load");
    assert(/\/brix\/RESS\/[^/?]+-39/.test(list.url()), `the list's window: ${list.url()}`);
    assertEqual(await list.evaluate(() => window.name), "WFExplorBrixSens", "the window's name");
    s.list = list;
    await until(p, async () => {
      await list.reload();
      return /19,9/.test(plain(await list.locator("body").innerText()));
    }, "19.9 C in the sensor list", 30000);
    const row = plain(await list.locator("table.fsgrid tr", { hasText: "01825DAB" }).innerText());
    assert(row.includes("Capteur ID=01825DAB"), `the point's title in ${row}`);
    assert(row.includes(SENSOR), `the class in ${row}`);
    assert(row.includes("-45 dBm"), `the radio level in ${row}`);
    const colour = await list.locator("td.rssi").first().evaluate((td) => getComputedStyle(td).backgroundColor);
    assertEqual(colour, "rgb(0, 255, 0)", "45 dBm below 0 is green");
    const header = plain(await list.locator("table.fsgrid tr").first().innerText());
    for (const caption of ["L\u00e9gende", "Valeur", "Type", "Adresse", "RxDate", "RxCount", "RSSI"])
      assert(header.includes(caption), `${caption} in the header ${header}`);
    await shot(list, "enocean_sensor_list.png");
  }],

  ["a second sensor taught in; the list sorts by address and by legend", async (s) => {
    const p = s.page;
    const page = s.sitePage;
    await follow(page, "Apprentissage");
    gateway("teachin 01825D00 02 05");
    await until(p, async () => {
      await follow(page, "Apprentissage");
      return plain(await page.locator("body").innerText()).includes("Adresse=01825D00");
    }, "the second teach-in on the learning page", 30000);
    const pick = page.locator("[onclick]", { hasText: SENSOR });
    await Promise.all([page.waitForNavigation(), pick.last().click()]);
    gateway("4bs 01825D00 00 00 40 08");
    const list = s.list;
    const addresses = async () => (await list.locator("table.fsgrid tr", { hasText: /01825D/ }).allInnerTexts())
      .map((t) => (plain(t).match(/01825D[0-9A-F]{2}/g) || [""]).pop());
    await until(p, async () => {
      await list.reload();
      return (await addresses()).length === 2;
    }, "both sensors in the list", 30000);
    const sortBy = async (caption) => {
      const link = list.locator("a", { hasText: caption }).first();
      await Promise.all([list.waitForNavigation(), link.click()]);
    };
    // The first click sorts downwards, the next one upwards.
    await sortBy("Adresse");
    assertEqual((await addresses()).join(), "01825DAB,01825D00", "by address, larger first");
    assert(list.url().includes("FieldOrder="), `the order in the address ${list.url()}`);
    await sortBy("Adresse");
    assertEqual((await addresses()).join(), "01825D00,01825DAB", "by address, smaller first");
    await sortBy("L\u00e9gende");
    const legends = (await list.locator("td.nobr").allInnerTexts()).map((t) => plain(t).trim());
    const sorted = legends.slice().sort();
    assert(JSON.stringify(legends) === JSON.stringify(sorted) ||
           JSON.stringify(legends) === JSON.stringify(sorted.slice().reverse()), `sorted legends ${legends}`);
    await shot(list, "enocean_sensor_list_sorted.png");
  }],

  ["the list's automatic actualization shows a new value without a click", async (s) => {
    const p = s.page;
    const list = s.list;
    const toggle = list.locator('img[title="Actualisation\u00a0automatique"]');
    assertEqual(await toggle.count(), 1, "the automatic actualization button");
    await Promise.all([list.waitForNavigation(), toggle.click()]);
    assert(/LIB\.gif-16153/.test(await toggle.getAttribute("src")), "the button shows it on");
    gateway("4bs 01825DAB 00 00 60 08");
    const t0 = Date.now();
    await list.waitForFunction(() => /24,9/.test(document.body.innerText.replace(/\u00a0/g, " ")),
                               null, { timeout: 20000 });
    console.log(`     new value shown after ${Date.now() - t0} ms`);
    await shot(list, "enocean_sensor_list_refreshed.png");
    await Promise.all([list.waitForNavigation(), list.locator('img[title="Actualisation\u00a0automatique"]').click()]);
    assert(/LIB\.gif-16653/.test(await list.locator('img[title="Actualisation\u00a0automatique"]').getAttribute("src")),
           "the button shows it off");
    void p;
  }],

  ["a point's picture in the list opens its page in the main window", async (s) => {
    const p = s.page;
    const list = s.list;
    // The pages open on the tab last shown: the site's status, which the
    // point has too.
    await follow(s.sitePage, "Etat");
    // The learning section reloads itself every few seconds: the click's
    // page, not a reload, must be the one shown.
    await s.sitePage.waitForFunction(() => !/Attente d.un capteur/.test(document.body.innerText),
                                     null, { timeout: 20000 });
    const icon = list.locator("table.fsgrid tr", { hasText: "01825DAB" }).locator("a[target=WMain]");
    assertEqual(await icon.count(), 1, "the point's picture links to the main frame");
    const href = await icon.getAttribute("href");
    const point = href.match(/\/brix\/RESS\/[^?]+?\/(R\d+)(-\d+)?\?/);
    assert(point, `the point's page in ${href}`);
    await icon.click();
    await frameAt(p, "WMain", new RegExp(`/${point[1]}(-27|/View)`));
    // The point's diagram, as the resource tree opens it; its block opens
    // the configuration below.
    const view = await frameAt(p, "IFViewSchema", new RegExp(`/${point[1]}/View-256$`));
    await view.locator("div.WSchObj[data-id='.']").dblclick();
    const param = await frameAt(p, "IFViewParam", new RegExp(`/${point[1]}(-\\d+)?(\\?|$)`));
    await until(p, async () => plain(await param.locator("body").innerText()).includes("Capteur ID=01825DAB"),
                "the point's page", 15000);
    const tabs = plain(await param.locator("body").innerText());
    assert(!tabs.includes("Statistiques"), `no statistics tab on the point's page: ${tabs}`);
    await list.close();
    await shot(p, "enocean_point_from_list.png");
  }],
];

run("enocean learning", () => stationPage(PORT), tests, async (s) => {
  stopSerialPeers();
  await closeBrowser(s);
});
