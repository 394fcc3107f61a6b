// A DALI module behind the station's field-bus master in a real browser:
// the module simulated with its line of ten ballasts on the other end of a
// socat pty pair; an installer launches the ballast search on the module's
// edit page, adds a sector, assigns ballasts to it, and sets the sector to
// 50 % from its page; the simulated ballasts take arc level 229. Clicks only.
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
// An interface module (VID 7) with a DALI module at place 1.
const startPeers = (p) => sim.start(p, ["--tavel", "7:1=22"]);
const stopPeers = () => sim.stop();

async function content(p) {
  return (await p.evaluate(() => document.body.textContent)).replace(/\u00a0/g, " ");
}

// The stack's search, a title bar button.
const searchButton = (p) => p.locator('img[title="Lancer\u00a0la\u00a0recherche\u00a0TAVEL"]');

// Presses the page's drawn button of that caption.
async function press(p, caption) {
  const buttons = p.locator('table[wclass="WBP"] th');
  const captions = (await buttons.allInnerTexts()).map((t) => t.replace(/\u00a0/g, " ").trim());
  const at = captions.indexOf(caption);
  assert(at >= 0, `the button ${caption} among ${captions}`);
  await Promise.all([p.waitForNavigation(), buttons.nth(at).click()]);
}

const tests = [
  ["the stack's search finds the DALI module", async (s) => {
    const p = s.page;
    await startPeers(p);
    s.prefix = await logIn(p, BASE, "Admin", ".");
    const stack = `${BASE}${s.prefix}/brix/RESS/KelBUS/EXT001-38`;
    await until(p, async () => (await p.request.get(stack)).ok(),
                "the interface module's site", 90000);
    await until(p, async () => {
      await p.goto(stack);
      return (await searchButton(p).count()) === 1;
    }, "the first search to go out", 90000);
    await Promise.all([p.waitForNavigation(), searchButton(p).click()]);
    s.module = `${BASE}${s.prefix}/brix/RESS/KelBUS/EXT001/TAVEL01`;
    await until(p, async () => (await p.request.get(`${s.module}-11`)).ok(), "the DALI module");
    await p.goto(`${s.module}-11`);
    const text = await content(p);
    for (const caption of ["Réseau DALI", "Libellé", "Adresse", "Secteur", "Min. physique"]) {
      assert(text.includes(caption), `${caption} in ${text}`);
    }
    await shot(p, "dali_module_tab.png");
  }],

  ["a search on the edit page finds the ten ballasts", async (s) => {
    const p = s.page;
    await until(p, async () => {
      await p.goto(`${s.module}-1042`);
      return (await content(p)).includes("Lancer la recherche des nouveaux ballasts");
    }, "the module to be connected");
    await press(p, "Lancer la recherche des nouveaux ballasts");
    let text = "";
    await until(p, async () => {
      await p.goto(`${s.module}-1042`);
      text = await content(p);
      return text.includes("Ballasts (10)");
    }, "the ten ballasts", 60000).catch((e) => { throw new Error(`${e.message}: ${text}`); });
    assert(modulesLog().includes("DALI SEARCH map=ff03000000000000"), "addresses 0 to 9");
    const addresses = await p.locator('input[name^="C_"][size="6"]').evaluateAll(
      (inputs) => inputs.map((i) => Number(i.value)));
    assert(addresses.length > 0 && addresses.every((a) => a >= 0 && a <= 9), `${addresses}`);
    await shot(p, "dali_ballasts_found.png");
  }],

  ["a sector is added and two ballasts are assigned to it", async (s) => {
    const p = s.page;
    const titles = async () => p.locator('input[type="text"]').evaluateAll(
      (inputs) => inputs.map((i) => i.value).filter((v) => v !== ""));
    await p.goto(`${s.module}-1043`);
    const before = await titles();
    assert(before.length === 1, `sector titles ${before}`);
    await press(p, "Ajouter un secteur");
    await p.goto(`${s.module}-1043`);
    assert((await content(p)).includes("Secteurs (2)"), await content(p));
    const after = await titles();
    assert(after.length === 2 && after[0] === before[0], `sectors in title order: ${after}`);
    s.sector = after[1];
    await shot(p, "dali_sectors.png");
    await p.goto(`${s.module}-1042`);
    const selects = p.locator("select");
    for (const n of [0, 1]) await selects.nth(n).selectOption({ label: s.sector });
    await press(p, "Appliquer");
    await p.goto(`${s.module}/${s.sector}-11`);
    const text = await content(p);
    assert(text.includes("B01") && text.includes("B02") && !text.includes("B03"), text);
    await shot(p, "dali_sector_ballasts.png");
  }],

  ["the sector is set to 50 % from its page", async (s) => {
    const p = s.page;
    const sector = `${s.module}/${s.sector}-10`;
    // Its ballasts answer and join the sector's group first.
    await until(p, () => /DALI GROUPS a=1 groups=0x0002/.test(modulesLog()),
                "the ballasts in the sector's group", 90000);
    await p.goto(sector);
    await p.locator('input[name$="SetPoint"]').fill("50");
    await press(p, "Send");
    await until(p, () => /DALI LEVEL a=0 arc=229/.test(modulesLog()) &&
                         /DALI LEVEL a=1 arc=229/.test(modulesLog()),
                "the level at the ballasts", 60000);
    assert(!/DALI LEVEL a=2 arc=229/.test(modulesLog()), "only the sector's ballasts");
    await p.goto(sector);
    const status = await content(p);
    assert(status.includes("Normal") && !status.includes("##"), `the sector's status: ${status}`);
    await shot(p, "dali_sector_level.png");
  }],
];

run("dali pages", () => stationPage(PORT), tests, async (s) => {
  stopPeers();
  await closeBrowser(s);
});
