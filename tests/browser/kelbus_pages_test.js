// The station's own field-bus master ":Net.KelBUS" in a real browser: its
// line (COM1, mapped to one end of a socat pty pair) finds the simulated
// module on the other end; on the "Extension" tab an installer adds a
// module by its VID and kind, moves it up the polling order, changes its
// VID and winks the module that answers, by clicks alone; on the field-bus
// folder's page all inputs are enabled at once.
// Started by browser_station_runner with --serial=COM1:ttyStation.
"use strict";

const { assert, assertEqual, run, logIn, stationPage, closeBrowser, shotFull: shot, skip } =
  require("./lib/harness");
const { until, KelBusSimulator } = require("./lib/kelbus_sim");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const DIR = process.env.BRIXY_STATION_DIR || "";
const sim = new KelBusSimulator(DIR);
const modulesLog = () => sim.output();
// One module with eight inputs, VID 5 ("00005-00000").
const startPeers = (p) => sim.start(p, ["--module", "5:8,0,0,0,0:0"]);
const stopPeers = () => sim.stop();

async function bodyText(p) {
  return (await p.locator("body").innerText()).replace(/\u00a0/g, " ");
}

// The grid's rows as their VID texts, in polling order.
async function rowIds(p) {
  const text = await bodyText(p);
  return text.match(/\d{5}-\d{5}/g) || [];
}

// Ticks the row of that VID and presses the button of that caption.
async function onRow(p, vid, caption) {
  const row = p.locator("tr", { hasText: vid }).last();
  await row.locator("input[type=checkbox][value=\"1\"]").check();
  await press(p, caption);
}

// Presses the page's button of that caption (a drawn button: its row posts
// the form with the button's key).
async function press(p, caption) {
  const buttons = p.locator('table[wclass="WBP"] th');
  const captions = (await buttons.allInnerTexts()).map((t) => t.replace(/\u00a0/g, " ").trim());
  const at = captions.indexOf(caption);
  assert(at >= 0 && captions.lastIndexOf(caption) === at, `the button ${caption} among ${captions}`);
  await Promise.all([p.waitForNavigation(), buttons.nth(at).click()]);
}

const tests = [
  ["the master finds the module on its line", async (s) => {
    const p = s.page;
    await startPeers(p);
    s.prefix = await logIn(p, BASE, "Admin", ".");
    s.tab = `${BASE}${s.prefix}/Net/KelBUS-1`;
    await p.goto(`${BASE}${s.prefix}/Net/KelBUS`);
    const text = await bodyText(p);
    assert(text.includes("Nombre d'extensions"), text);
    assert(text.includes("Vitesse"), text);
    // The line is tried again every 5 s until the pair is there.
    await until(p, async () => {
      await p.goto(s.tab);
      const text = await bodyText(p);
      return text.includes("00005-00000") && text.includes("Connect\u00e9");
    }, "the module's row, connected", 90000);
    await shot(p, "kelbus_found.png");
  }],

  ["a module is added by VID and kind, moved up and given another VID", async (s) => {
    const p = s.page;
    await p.goto(s.tab);
    await p.locator('input[name="C_00030000"]').first().fill("00009-00000");
    const kinds = p.locator(`select[name="C_00040000"]`);
    await kinds.selectOption("6");  // the 2.2.3.1 module
    await press(p, "Ajouter");
    await p.goto(s.tab);
    assertEqual((await rowIds(p)).join(" "), "00005-00000 00009-00000", "the added row last");
    // A second add of the same VID is refused with its reason.
    await p.locator('input[name="C_00030000"]').first().fill("00009-00000");
    await press(p, "Ajouter");
    assert((await bodyText(p)).includes("Erreur: ID d\u00e9j\u00e0 existant"), await bodyText(p));
    await p.goto(s.tab);
    await onRow(p, "00009-00000", "Monter");
    await p.goto(s.tab);
    assertEqual((await rowIds(p)).join(" "), "00009-00000 00005-00000", "moved up");
    await p.locator('input[name="C_00030000"]').first().fill("00012-00000");
    await onRow(p, "00009-00000", "Changer l'ID");
    await p.goto(s.tab);
    assertEqual((await rowIds(p)).join(" "), "00012-00000 00005-00000", "the new VID");
    await shot(p, "kelbus_modules.png");
  }],

  ["the module that answers is winked", async (s) => {
    const p = s.page;
    await p.goto(s.tab);
    await onRow(p, "00005-00000", "Clignotement");
    await until(p, () => modulesLog().includes("REQ cmd=27 vid=5 "), "the wink request");
  }],

  ["the folder counts the points and enables all inputs at once", async (s) => {
    const p = s.page;
    const io = `${BASE}${s.prefix}/brix/RESS/KelBUS-38`;
    await p.goto(io);
    // The resource page's sections (drawn in the form's own scrolling box).
    const content = async () => (await p.evaluate(() => document.body.textContent)).replace(/\u00a0/g, " ");
    let text = await content();
    // 8 inputs of module 5 and 2 of the 2.2.3.1 module; all made disabled.
    assert(text.includes("0 / 10 DI"), text);
    assert(text.includes("0 / 3 AI"), text);
    const row = p.locator("tr", { hasText: "Ressources d'entr\u00e9e" }).last();
    const enable = row.locator('table[wclass="WBP"] th', { hasText: /^Valider$/ });
    await Promise.all([p.waitForNavigation(), enable.click()]);
    await p.goto(io);
    text = await content();
    assert(text.includes("10 / 10 DI") && text.includes("3 / 3 AI") && text.includes("0 / 2 DO"), text);
    await shot(p, "kelbus_folder_io.png");
  }],

  ["a module's page gives its VID and version", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}/brix/RESS/KelBUS/EXT001-1`);
    // The page may load once more (its refresh): read it once it settled.
    await p.waitForLoadState("networkidle");
    const text = (await p.evaluate(() => document.body.textContent)).replace(/\u00a0/g, " ");
    assert(text.includes("00005-00000"), text);
    assert(text.includes("1.0.0"), text);  // the simulator's version byte 0x10
    await shot(p, "kelbus_site.png");
  }],

  ["the module's sprite shows its link and inputs, the bus's its modules", async (s) => {
    const p = s.page;
    // The module's "Sprite" tab draws the sprite: the link state, then a
    // picture per input (enabled, at rest, by the earlier step).
    await p.goto(`${BASE}${s.prefix}/brix/RESS/KelBUS/EXT001-4`);
    await p.waitForLoadState("networkidle");
    let html = await p.content();
    assert(html.includes("LIB.gif-2950001"), "the module's link picture");
    assert(html.includes("LIB.gif-3167089") || html.includes("LIB.gif-3165041"), "an input's picture");
    await shot(p, "kelbus_sprite_module.png");
    // The resource folder lists the bus folder by its sprite: both modules
    // answer.
    await p.goto(`${BASE}${s.prefix}/brix/RESS`);
    await p.waitForLoadState("networkidle");
    html = await p.content();
    assert(html.includes("LIB.gif-3144561"), "the bus picture of all modules answering");
    await shot(p, "kelbus_sprite_bus.png");
  }],
];

run("kelbus pages", () => stationPage(PORT), tests, async (s) => {
  stopPeers();
  await closeBrowser(s);
});
