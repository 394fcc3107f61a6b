// An installer sets up a serial Modbus line from the pages alone, by clicks
// (no address typed but the station's): a COM
// network added on the networks page, its port (the line the installer
// mapped, one end of a socat pty pair), speed and format chosen from their
// lists; its connection made a "MODBUS Master" in RTU; a Modbus site added
// from the resources' add panel, linked to that connection, with a range
// of one word. A pymodbus RTU server on the other end of the pair answers,
// and the range's memory map shows the word it holds (0x1234 at 2).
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
const SERVER = path.join(__dirname, "..", "system", "modbus", "serial_server.py");

const tests = [
  ["a COM network is added on the networks page", async (s) => {
    const p = s.page;
    // The pymodbus RTU server at 19200 bauds on the peer's end.
    await startSerialPeer(p, DIR, SERVER, ["rtu", "19200"], "pymodbus.server, serial");
    s.prefix = await logIn(p, BASE, "Admin", ".");
    // The Network entry of the third menu: the networks' tree with its add
    // form beside the networks page.
    const choice = await menuEntry(p, 3, "R\u00e9seau");
    const before = new Set((await choice.content()).match(/Net_\d+/g) || []);
    const add = choice.locator("select", { has: choice.locator("option[value='96']") });
    assertEqual(await add.count(), 1, "the network kinds to add");
    assertEqual((await add.locator("option[value='96']").innerText()).replace(/\u00a0/g, " ").trim(),
                "R\u00e9seau COM",
                "the serial network's kind");
    await Promise.all([choice.waitForNavigation(), add.selectOption("96")]);
    const tree = await frameAt(p, "WChoice", /\/GUI\/Menu\//);
    const added = ((await tree.content()).match(/Net_\d+/g) || []).filter((n) => !before.has(n));
    assert(added.length > 0, "a new network in the tree");
    s.netName = added[0];
    // The new network is the tree's selected item: its page beside it.
    s.net = await frameAt(p, "WMain", new RegExp(`/Net/${s.netName}(-\\d+)?(\\?|$)`));
    await shot(p, "serial_networks.png");
  }],

  ["the line's port, speed and format are chosen from their lists", async (s) => {
    const p = s.page;
    const f = s.net;
    const lists = f.locator(`select[name$="${s.netName}.Format"]`);
    assertEqual(await lists.count(), 5, "port, speed, parity, data and stop bits");
    const port = lists.nth(0);
    const com9 = port.locator("option", { hasText: "COM9" });
    assertEqual(await com9.count(), 1, "the mapped line among the ports");
    await port.selectOption(await com9.getAttribute("value"));
    await lists.nth(1).selectOption("V_19200 Bauds");
    await lists.nth(2).selectOption({ index: 0 });
    await lists.nth(3).selectOption({ index: 1 });
    await lists.nth(4).selectOption({ index: 0 });
    // The network's switch ("Valide").
    await f.locator(`input[type=checkbox][value="1"][name$=".${s.netName}"]`).check();
    await submitBy(f, `input[name$="${s.netName}.Title"]`);
    await follow(f, "Param\u00e8tres");
    const text = (await f.locator("body").innerText()).replace(/\u00a0/g, " ");
    assertEqual(await lists.nth(0).inputValue(), "COM9|19200 Bauds|None|8 Data Bits|1 Stop Bit",
                "the port's list after the post");
    assert(/Vitesse/.test(text), text);
    await shot(p, "serial_network_format.png");
  }],

  ["the line's connection becomes a Modbus master in RTU", async (s) => {
    const p = s.page;
    const f = s.net;
    await follow(f, "Cnx");
    await shot(p, "serial_connection_before.png");
    const protocol = f.locator('select[name$=".Cnx.Protocol"]');
    assertEqual(await protocol.count(), 1, "the protocol list");
    await protocol.selectOption({ label: "MODBUS Master" });
    await submitBy(f, 'input[name$=".Cnx.Title"]');
    await follow(f, "Cnx");
    // The Modbus rows: RTU framing, an answer within a second; then on.
    await f.locator('input[type=radio][value="True"]').check();
    await f.locator('input[name$=".Cnx.WaitDelay"]').fill("1");
    await f.locator('input[type=checkbox][value="1"][name$=".Cnx.AutoStart"]').check();
    await f.locator('input[type=checkbox][value="1"][name$=".Cnx"]').check();
    await submitBy(f, 'input[name$=".Cnx.Title"]');
    await follow(f, "Cnx");
    const text = (await f.locator("body").innerText()).replace(/\u00a0/g, " ");
    assert(text.includes("MODBUS Master"), `the protocol shown once on: ${text}`);
    assertEqual(await f.locator('input[type=radio][value="True"]').isChecked(), true, "RTU");
    // Every field of the post reads back, the delay typed below the framing too.
    assertEqual(await f.locator('input[name$=".Cnx.WaitDelay"]').inputValue(), "1", "the answer delay");
    assert(/Mode de connexion\s*Client/.test(text), `the mode in French: ${text}`);
    await shot(p, "serial_connection_modbus.png");
  }],

  ["a Modbus site is added from the resources' panel", async (s) => {
    const p = s.page;
    s.site = await addResource(p, "Ressources", "Ajouter une ressource", "Site Modbus");
    await shot(p, "serial_add_panel.png");
  }],

  ["the site answers unit 1 through the line's connection", async (s) => {
    const p = s.page;
    const page = await openResource(p, "Ressources", s.site);
    await follow(page, "Param\u00e8tres");
    await page.locator('input[name$=".Address"]').fill("1");
    const cnx = page.locator('select[name$=".Connexion"]');
    const option = cnx.locator("option", { hasText: /Cnx/ });
    assert(await option.count() >= 1, "the line's connection among the Modbus connections");
    await cnx.selectOption(await option.first().getAttribute("value"));
    await submitBy(page, 'input[name$=".Address"]');
    await follow(page, "Param\u00e8tres");
    assertEqual(await page.locator('input[name$=".Address"]').inputValue(), "1", "the unit kept");
    s.page_ = page;
    await shot(p, "serial_site_parameters.png");
  }],

  ["a range of one word at 2 reads the server's 0x1234", async (s) => {
    const p = s.page;
    let page = s.page_;
    const add = page.locator('img[title="Ajouter\u00a0une\u00a0plage"]');
    assertEqual(await add.count(), 1, "the add button");
    await Promise.all([page.waitForNavigation(), add.click()]);
    await follow(page, "Enfants (1)");
    const row = page.locator(`a[href*="/${s.site}/"][href*="ITEM=C_"]`).first();
    assert(await row.count(), "a range among the site's children");
    const range = /\/(R\d{5}|[A-Za-z0-9_]+)\?/.exec(await row.getAttribute("href"))[1];
    // The row opens the range's page in the main frame.
    await row.click();
    page = await frameAt(p, "WMain", new RegExp(`/${range}\\?`));
    await follow(page, "Param\u00e8tres");
    await page.locator('select[name$=".Kind"]').selectOption("2");  // internal words, read by 3
    await page.locator('input[name$=".Address"]').fill("2");
    await page.locator('input[name$=".Count"]').fill("1");
    await submitBy(page, 'input[name$=".Count"]');
    await follow(page, "Param\u00e8tres");
    await page.locator('input[name$=".ImportDelay"]').fill("1");
    await submitBy(page, 'input[name$=".ImportDelay"]');
    await shot(p, "serial_range_parameters.png");
    // The point's import on the memory map's tab: 0x1234 is 4660.
    await until(p, async () => {
      await followTab(page, 38);
      return (await page.locator("body").innerText()).includes("4660");
    }, "the word read from the server", 60000);
    await shot(p, "serial_range_memory.png");
  }],
];

run("serial line", () => stationPage(PORT), tests, async (s) => {
  stopSerialPeers();
  await closeBrowser(s);
});
