// An installer sets up an M-Bus meter from the pages alone, by clicks (no
// address typed but the station's): a COM network on the line the installer
// mapped (one end of a socat pty pair) at 2400 bauds, even parity; its
// connection made "M-Bus"; an M-Bus site added from the resources' add
// panel, at primary address 5 on that connection. The fake meter of
// tests/peers on the other end answers: the site's first read makes its
// points (10 m3 on the first), its state shows the meter's maker, and the
// scan tab finds the meter at address 5. Made a radio meter, the site takes
// the radio meter's address typed and shows it in its 8 digits.
// Started by browser_station_runner with --serial=COM9:ttyStation.
"use strict";

const path = require("path");
const { assert, assertEqual, run, logIn, stationPage, closeBrowser, shotFull: shot,
        frameAt } = require("./lib/harness");
const { menuEntry, follow, followTab, addResource, openResource } = require("./lib/clicks");
const { until, startSerialPeer, stopSerialPeers, submitBy } = require("./lib/serial_peers");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const DIR = process.env.BRIXY_STATION_DIR || "";
const METER = path.join(__dirname, "..", "peers", "mbus_meter.py");
const plain = (t) => t.replace(/\u00a0/g, " ");

const tests = [
  ["a COM network at 2400 bauds, even parity, on the mapped line", async (s) => {
    const p = s.page;
    await startSerialPeer(p, DIR, METER, ["--address", "5"], "serial");
    s.prefix = await logIn(p, BASE, "Admin", ".");
    const choice = await menuEntry(p, 3, "R\u00e9seau");
    const before = new Set((await choice.content()).match(/Net_\d+/g) || []);
    const add = choice.locator("select", { has: choice.locator("option[value='96']") });
    await Promise.all([choice.waitForNavigation(), add.selectOption("96")]);
    const tree = await frameAt(p, "WChoice", /\/GUI\/Menu\//);
    const added = ((await tree.content()).match(/Net_\d+/g) || []).filter((n) => !before.has(n));
    assert(added.length > 0, "a new network in the tree");
    s.netName = added[0];
    s.net = await frameAt(p, "WMain", new RegExp(`/Net/${s.netName}(-\\d+)?(\\?|$)`));
    const f = s.net;
    const lists = f.locator(`select[name$="${s.netName}.Format"]`);
    const port = lists.nth(0);
    await port.selectOption(await port.locator("option", { hasText: "COM9" }).getAttribute("value"));
    await lists.nth(1).selectOption("V_2400 Bauds");
    const even = lists.nth(2).locator("option", { hasText: /Pair|Even/ });
    assertEqual(await even.count(), 1, "the even parity");
    await lists.nth(2).selectOption(await even.getAttribute("value"));
    await lists.nth(3).selectOption({ index: 1 });
    await lists.nth(4).selectOption({ index: 0 });
    await f.locator(`input[type=checkbox][value="1"][name$=".${s.netName}"]`).check();
    await submitBy(f, `input[name$="${s.netName}.Title"]`);
    await follow(f, "Param\u00e8tres");
    assertEqual(await lists.nth(0).inputValue(), "COM9|2400 Bauds|Even (Pair)|8 Data Bits|1 Stop Bit",
                "the line's settings after the post");
  }],

  ["the line's connection speaks M-Bus", async (s) => {
    const p = s.page;
    const f = s.net;
    await follow(f, "Cnx");
    const protocol = f.locator('select[name$=".Cnx.Protocol"]');
    await protocol.selectOption({ label: "M-Bus" });
    await submitBy(f, 'input[name$=".Cnx.Title"]');
    await follow(f, "Cnx");
    await f.locator('input[type=checkbox][value="1"][name$=".Cnx.AutoStart"]').check();
    await f.locator('input[type=checkbox][value="1"][name$=".Cnx"]').check();
    await submitBy(f, 'input[name$=".Cnx.Title"]');
    await follow(f, "Cnx");
    assert(plain(await f.locator("body").innerText()).includes("M-Bus"), "the protocol shown");
    await shot(p, "mbus_connection.png");
  }],

  ["an M-Bus site at address 5 on that connection", async (s) => {
    const p = s.page;
    s.site = await addResource(p, "Ressources", "Ajouter une ressource", "Site M-Bus");
    const page = await openResource(p, "Ressources", s.site);
    await follow(page, "Param\u00e8tres");
    const text = plain(await page.locator("body").innerText());
    for (const caption of ["Adresse primaire", "Adresse secondaire", "Temporisation (s)",
                           "Fr\u00e9quence de lecture (s)", "Connexion M-Bus"])
      assert(text.includes(caption), `${caption} in ${text}`);
    await page.locator('input[name$=".PrimAddress"]').fill("5");
    const cnx = page.locator('select[name$=".Connexion"]');
    const option = cnx.locator("option", { hasText: /Cnx/ });
    assert(await option.count() >= 1, "the line's connection among the M-Bus connections");
    await cnx.selectOption(await option.first().getAttribute("value"));
    await submitBy(page, 'input[name$=".PrimAddress"]');
    await follow(page, "Param\u00e8tres");
    assertEqual(await page.locator('input[name$=".PrimAddress"]').inputValue(), "5", "the address kept");
    s.sitePage = page;
    await shot(p, "mbus_site_parameters.png");
  }],

  ["the first read makes the points and the state shows the meter", async (s) => {
    const p = s.page;
    const page = s.sitePage;
    await until(p, async () => {
      await followTab(page, 10);
      return /Kamstrup|KAM/.test(plain(await page.locator("body").innerText()));
    }, "the meter's maker on the state tab", 60000);
    const state = plain(await page.locator("body").innerText());
    for (const caption of ["Fabricant", "Fluide", "Nombre d'acc\u00e8s", "Etat M-Bus"])
      assert(state.includes(caption), `${caption} in ${state}`);
    await shot(p, "mbus_site_state.png");
    const children = page.locator("a", { hasText: /^\s*Enfants[ \u00a0]\(\d+\)\s*$/ });
    assert(await children.count(), "the children tab");
    await Promise.all([page.waitForNavigation(), children.first().click()]);
    const list = plain(await page.locator("body").innerText());
    // The points by their records' descriptions, with the values read.
    assert(/Volume\s+10,0/.test(list), `10 m3 on the first point in ${list}`);
    assert(/Temp\u00e9rature\s+21,2/.test(list), `21.2 C on the third, titled in French, in ${list}`);
    await shot(p, "mbus_site_points.png");
  }],

  ["the scan tab finds the meter at address 5", async (s) => {
    const p = s.page;
    const page = s.sitePage;
    await followTab(page, 1042);
    const button = (caption) => page.locator("[onclick]", { hasText: new RegExp(`^\\s*${caption}\\s*$`) });
    const update = button("Mettre[ \u00a0]\u00e0[ \u00a0]jour");
    assert(await update.count() >= 1, "the Update button");
    await Promise.all([page.waitForNavigation(), update.last().click()]);
    await until(p, async () => {
      await followTab(page, 1042);
      return plain(await page.locator("body").innerText()).includes("12345678");
    }, "the meter found by the scan", 60000);
    const text = plain(await page.locator("body").innerText());
    assert(text.includes("Scan en cours"), `the scan running in ${text}`);
    assert(/Vrai/.test(text) && /Faux/.test(text), `found and silent addresses in ${text}`);
    await shot(p, "mbus_scan.png");
    const cancel = button("Annuler");
    assert(await cancel.count() >= 1, "the Cancel button");
    await Promise.all([page.waitForNavigation(), cancel.last().click()]);
    await followTab(page, 1042);
    assert(!plain(await page.locator("body").innerText()).includes("Scan en cours"), "the scan cancelled");
  }],

  ["a radio meter's address is typed and shown in its 8 digits, its key never", async (s) => {
    const p = s.page;
    const page = s.sitePage;
    await follow(page, "Param\u00e8tres");
    await page.locator('input[type=checkbox][value="1"][name$=".IsRadio"]').check();
    await submitBy(page, 'input[name$=".PrimAddress"]');
    await follow(page, "Param\u00e8tres");
    const text = plain(await page.locator("body").innerText());
    for (const caption of ["Adresse Compteur radio", "Cl\u00e9 de d\u00e9cryptage"])
      assert(text.includes(caption), `${caption} in ${text}`);
    const address = page.locator('input[name$=".ReceiverAddr"]');
    assertEqual(await address.inputValue(), "00000000", "no radio meter yet");
    await address.fill("12345");
    await submitBy(page, 'input[name$=".PrimAddress"]');
    await follow(page, "Param\u00e8tres");
    assertEqual(await page.locator('input[name$=".ReceiverAddr"]').inputValue(), "00012345",
                "the address in its 8 digits");
    const key = page.locator('input[type="password"]');
    assertEqual(await key.count(), 1, "the key's write-only editor");
    assertEqual(await key.inputValue(), "", "the key is never shown");
    await shot(p, "mbus_radio_parameters.png");
  }],
];

run("mbus meter", () => stationPage(PORT), tests, async (s) => {
  stopSerialPeers();
  await closeBrowser(s);
});
