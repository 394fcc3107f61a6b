// The field-bus modules' own sections in a real browser, reached by clicks
// from the network's "Extension" tab: a module's statistics in their
// window, its page from its row (the Wink switch, which reaches the module
// on the bus), its points' input and output sections, the "Configuration"
// tab of a valve module, and the grid's Copy, Replace and Find.
// Three simulated modules on the far end of a socat pty pair: a 2.2.3.1
// (VID 3), a 4SVA (VID 5) and a second 2.2.3.1 (VID 7) that replaces the
// first.
// Started by browser_station_runner with --serial=COM1:ttyStation.
"use strict";

const { assert, assertEqual, run, logIn, stationPage, closeBrowser, shotFull: shot } =
  require("./lib/harness");
const { until, KelBusSimulator } = require("./lib/kelbus_sim");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const DIR = process.env.BRIXY_STATION_DIR || "";
const sim = new KelBusSimulator(DIR);
const modulesLog = () => sim.output();
const startPeers = (p) =>
  sim.start(p, ["--module", "3:2,2,3,1,0:0", "--module", "5:0,0,0,0,0:3:0x20",
                "--module", "7:2,2,3,1,0:0"]);

async function content(p) {
  return (await p.evaluate(() => document.body.textContent)).replace(/\u00a0/g, " ");
}

// The grid's row of that VID.
const row = (p, vid) => p.locator("tr", { hasText: vid }).last();

// Presses the page's drawn button of that caption (its row posts the form
// with the button's key).
async function press(p, caption) {
  const buttons = p.locator('table[wclass="WBP"] th');
  const captions = (await buttons.allInnerTexts()).map((t) => t.replace(/\u00a0/g, " ").trim());
  const at = captions.indexOf(caption);
  assert(at >= 0 && captions.lastIndexOf(caption) === at, `the button ${caption} among ${captions}`);
  await Promise.all([p.waitForNavigation(), buttons.nth(at).click()]);
}

// Ticks the row of that VID, types the other VID and presses the button.
async function onRowWith(p, vid, other, caption) {
  await p.locator('input[name="C_00030000"]').first().fill(other);
  await row(p, vid).locator('input[type=checkbox][value="1"]').check();
  await press(p, caption);
}

// A click on a link that loads another page.
async function follow(p, link) {
  await Promise.all([p.waitForNavigation(), link.click()]);
}

// A resource page's tab of that caption.
async function openTab(p, caption) {
  const text = new RegExp(`^${caption.replace(/ /g, "[\\s\u00a0]")}`);
  await follow(p, p.locator("a", { hasText: text }).first());
}

// The resource page's validation.
async function validate(p) {
  await Promise.all([p.waitForNavigation(), p.click('input[name="BP_12"]')]);
}

// The page of a module, from the state picture of its row.
async function openModule(s, vid) {
  const p = s.page;
  await p.goto(s.tab);
  await follow(p, row(p, vid).locator('a[href*="/KelBUS/EXT"]').first());
  await openTab(p, "Identit\u00e9");
}

// A point of the module shown, from the module's children (their links
// open in the main frame of the station's frameset: followed here).
async function openPoint(p, name) {
  await openTab(p, "Enfants");
  const link = p.locator(`a[href*="/${name}?ITEM="]`).first();
  await p.goto(new URL(await link.getAttribute("href"), BASE).href);
}

const tests = [
  ["the modules are found on the line", async (s) => {
    const p = s.page;
    await startPeers(p);
    s.prefix = await logIn(p, BASE, "Admin", ".");
    s.tab = `${BASE}${s.prefix}/Net/KelBUS-1`;
    await until(p, async () => {
      await p.goto(s.tab);
      const text = await content(p);
      return (text.match(/Connect\u00e9/g) || []).length === 3;
    }, "three connected rows", 90000);
    assertEqual((await content(p)).match(/\d{5}-\d{5}/g).join(" "),
                "00003-00000 00005-00000 00007-00000", "the rows in order");
    await shot(p, "kelbus_sections_grid.png");
  }],

  ["a module's statistics open in their window", async (s) => {
    const p = s.page;
    await p.goto(s.tab);
    const [popup] = await Promise.all([
      s.context.waitForEvent("page"),
      row(p, "00003-00000").locator("a[onclick*=\"'Info_EXT001'\"]").click(),
    ]);
    await popup.waitForLoadState();
    // The first reads of the module may still be on their way.
    await until(popup, async () => {
      await popup.reload();
      return /Trames re\u00e7ues\s*\d+/.test(await content(popup));
    }, "the module's frames counted");
    const text = await content(popup);
    for (const caption of ["Trames re\u00e7ues", "Trames \u00e9mises", "Erreurs d\u00e9tect\u00e9es par la CPU",
                           "Erreurs d\u00e9tect\u00e9es par l'extension", "Temps limite maximal (ms)"]) {
      assert(text.includes(caption), `${caption} in ${text}`);
    }
    assert(text.includes("Extension 2.2.3.1") && !text.includes("Identit\u00e9"), "titled, no tabs");
    await shot(popup, "kelbus_sections_statistics.png");
    await popup.close();
  }],

  ["a module is winked from its page", async (s) => {
    const p = s.page;
    await openModule(s, "00003-00000");
    let text = await content(p);
    assert(text.includes("Clignotement") && text.includes("00003-00000"), text);
    assert(text.includes("1.0.0"), text);
    const wink = p.locator('input[name=":brix.RESS.KelBUS.EXT001.Wink"][value="1"]');
    await wink.check();
    await validate(p);
    await until(p, () => modulesLog().includes("REQ cmd=27 vid=3 "), "the wink request");
    text = await content(p);
    assert(await wink.isChecked(), "the switch stays on");
    await shot(p, "kelbus_sections_wink.png");
    await wink.uncheck();
    await validate(p);
    await until(p, () => modulesLog().includes("REQ cmd=28 vid=3 "), "the end of the wink");
  }],

  ["a point's input and output sections", async (s) => {
    const p = s.page;
    await openModule(s, "00003-00000");
    await openPoint(p, "DI1");
    await openTab(p, "Traitement de l'entr\u00e9e");
    let text = await content(p);
    for (const caption of ["Param\u00e8tres d'entr\u00e9e", "Int\u00e9gration", "Impulsion minimale (s)",
                           "Comptage sur le front descendant", "Etat au repos"]) {
      assert(text.includes(caption), `${caption} in ${text}`);
    }
    // The rest state, set to open.
    const rest = p.locator("tr", { hasText: "Etat au repos" }).last().locator("select");
    await rest.selectOption({ label: "Ouvert" });
    await validate(p);
    assertEqual(await rest.inputValue(), "1", "the rest state kept");
    await shot(p, "kelbus_sections_di_input.png");

    await openModule(s, "00003-00000");
    await openPoint(p, "DO1");
    await openTab(p, "Traitement de la sortie");
    text = await content(p);
    assert(text.includes("Param\u00e8tres de sortie") && text.includes("Valeur de repli de la sortie"),
           text);
    await shot(p, "kelbus_sections_do_output.png");
    await openTab(p, "Traitement de l'entr\u00e9e");
    assert((await content(p)).includes("Lien de commande"), await content(p));

    await openModule(s, "00003-00000");
    await openPoint(p, "AI1");
    await openTab(p, "Traitement de l'entr\u00e9e");
    text = await content(p);
    assert(text.includes("Filtre anti-parasites") && text.includes("Ajustement de l'offset") &&
           text.includes("Type de conversion"), text);
    await shot(p, "kelbus_sections_ai_input.png");

    await openModule(s, "00003-00000");
    await openPoint(p, "AO1");
    await openTab(p, "Traitement de la sortie");
    text = await content(p);
    assert(text.includes("La sortie est limit\u00e9e \u00e0 0..100%") &&
           text.includes("Valeur de repli de la sortie (%)"), text);
    await shot(p, "kelbus_sections_ao_output.png");
  }],

  ["a valve channel is turned into two outputs on the Configuration tab", async (s) => {
    const p = s.page;
    await openModule(s, "00005-00000");
    await openTab(p, "Configuration");
    const text = await content(p);
    assert(text.includes("Configurer 2 sorties en ressource SV1"), text);
    const box = p.locator("tr", { hasText: "Configurer 2 sorties en ressource SV1" }).last()
      .locator('input[type=checkbox][value="1"]');
    await box.check();
    await validate(p);
    assert(await box.isChecked(), "the channel's box stays ticked");
    await shot(p, "kelbus_sections_configuration.png");
  }],

  ["the grid copies a module's configuration, replaces a module and looks for them again", async (s) => {
    const p = s.page;
    await p.goto(s.tab);
    // A module added by hand, of the first one's kind, takes its configuration.
    await p.locator('input[name="C_00030000"]').first().fill("00009-00000");
    await p.locator('select[name="C_00040000"]').selectOption("6");
    await press(p, "Ajouter");
    await p.goto(s.tab);
    await onRowWith(p, "00003-00000", "00009-00000", "Copier");
    await p.goto(s.tab);
    await until(p, async () => {
      await p.goto(s.tab);
      return !(await content(p)).includes("_Kill");
    }, "the replaced site to go");
    assertEqual((await content(p)).match(/\d{5}-\d{5}/g).join(" "),
                "00003-00000 00005-00000 00007-00000 00009-00000", "the rows after the copy");
    await openModule(s, "00009-00000");
    await openPoint(p, "DI1");
    await openTab(p, "Traitement de l'entr\u00e9e");
    const rest = p.locator("tr", { hasText: "Etat au repos" }).last().locator("select");
    assertEqual(await rest.inputValue(), "1", "the copied rest state");

    // Another kind is refused with its reason.
    await p.goto(s.tab);
    await onRowWith(p, "00009-00000", "00005-00000", "Remplacer");
    assert((await content(p)).includes("Erreur: type diff\u00e9rent"), await content(p));
    await shot(p, "kelbus_sections_replace_refused.png");

    // Module 7 takes over the first module's site with its configuration.
    await p.goto(s.tab);
    await onRowWith(p, "00003-00000", "00007-00000", "Remplacer");
    await until(p, async () => {
      await p.goto(s.tab);
      const ids = (await content(p)).match(/\d{5}-\d{5}/g).join(" ");
      return ids === "00007-00000 00005-00000 00009-00000";
    }, "module 7 in the first module's place");
    await openModule(s, "00007-00000");
    await openPoint(p, "DI1");
    await openTab(p, "Traitement de l'entr\u00e9e");
    assertEqual(await p.locator("tr", { hasText: "Etat au repos" }).last().locator("select")
      .inputValue(), "1", "the site kept its configuration");

    await p.goto(s.tab);
    await press(p, "Rechercher");
    await until(p, async () => {
      await p.goto(s.tab);
      return ((await content(p)).match(/Connect\u00e9/g) || []).length === 2;
    }, "the two modules on the bus connected again", 60000);
    await shot(p, "kelbus_sections_grid_after.png");
  }],
];

run("kelbus sections", () => stationPage(PORT), tests, async (s) => {
  sim.stop();
  await closeBrowser(s);
});
