// The IEC pages in a real browser. An IEC 104 site: its parameters, a
// range added with the title-bar button (at the same address as the range
// already there, so both warn of the overlap), the range's period choices.
// An IEC 102 meter: its status and parameters, its list of values where a
// click on a box unpublishes a value and "unselect all" / "select all" ask
// first, and its page opened in a bigger window. Started by
// browser_station_runner with a site "IEC" (class 395), its range
// "IEC/R1" (class 396) and a meter site "METER" (class 397).
"use strict";

const { assert, assertEqual, run, logIn, stationPage, closeBrowser, shotFull: shot } =
  require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;

const nbsp = (t) => t.replace(/ /g, "\u00a0");
const plain = (t) => t.replace(/\u00a0/g, " ");

// The value boxes of the meter's list (not their hidden twins), ticked or not.
async function boxes(p) {
  return p.$$eval('input[type=checkbox][name^="C_0050"][value="1"]', (l) => l.map((b) => b.checked));
}

const tests = [
  ["the 104 site adds a range, and overlapping ranges warn", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    s.res = `${BASE}${s.prefix}/brix/RESS`;
    await p.goto(`${s.res}/IEC-13`);
    const body = plain(await p.locator("body").innerText());
    assert(body.includes("Adresse de l'esclave (ASDU)"), body);
    await shot(p, "iec104_site_parameters.png");
    const add = p.locator(`img[title="${nbsp("Ajouter une plage")}"]`);
    assertEqual(await add.count(), 1, "the add button");
    await Promise.all([p.waitForNavigation(), add.click()]);
    await p.goto(`${s.res}/IEC-7`);
    const names = [...(await p.content()).matchAll(/\/brix\/RESS\/IEC\/([A-Za-z0-9_]+)/g)]
      .map((m) => m[1]);
    assert(names.some((n) => n !== "R1"), `a new range among the children: ${names}`);
    // Both ranges start at IOA 0: R1 now overlaps the new one.
    await p.goto(`${s.res}/IEC/R1-13`);
    const text = plain(await p.locator("body").innerText());
    assert(text.includes("Chevauchement des plages"), text);
    assertEqual(await p.locator('img[src*="-22008"]').count(), 1, "the warning picture");
    await shot(p, "iec104_range_overlap.png");
  }],

  ["the range offers the period table", async (s) => {
    const p = s.page;
    await p.goto(`${s.res}/IEC/R1-13`);
    const periods = p.locator('select[name$=".TopPeriod"]');
    assertEqual(await periods.count(), 1, "the periodic select");
    const captions = (await periods.locator("option").allInnerTexts()).map(plain);
    assertEqual(captions.length, 17, "none, then indexes 6 to 21");
    assertEqual(captions[0], "---");
    assertEqual(captions[1], "30 Secondes");
    assertEqual(captions[2], "1 Minute");
    assertEqual(captions[9], "2 Heures");
    assertEqual(captions[16], "1 Semaine");
    await periods.selectOption("19");
    const ioa = p.locator('input[name$=".Address"]');
    await ioa.fill("100");
    await Promise.all([p.waitForNavigation(), ioa.press("Enter")]);
    assertEqual(await p.locator('select[name$=".TopPeriod"]').inputValue(), "19");
    const text = plain(await p.locator("body").innerText());
    assert(!text.includes("Chevauchement des plages"), "moved away: no overlap");
    await shot(p, "iec104_range_parameters.png");
    await p.goto(`${s.res}/IEC/R1-10`);
    const status = plain(await p.locator("body").innerText());
    assert(status.includes("Nombre de changements en mémoire"), status);
    await shot(p, "iec104_range_status.png");
  }],

  ["the meter's status and parameters", async (s) => {
    const p = s.page;
    s.meter = `${s.res}/METER`;
    await p.goto(`${s.meter}-10`);
    const body = plain(await p.locator("body").innerText());
    for (const t of ["Code du constructeur", "Numéro de série", "Date de la version du protocole"])
      assert(body.includes(t), `${t}: ${body}`);
    await shot(p, "iec102_meter_status.png");
    await p.goto(`${s.meter}-13`);
    const params = plain(await p.locator("body").innerText());
    assert(params.includes("Adresse du compteur"), params);
    await shot(p, "iec102_meter_parameters.png");
  }],

  ["a click on a value's box unpublishes it; both list buttons ask first", async (s) => {
    const p = s.page;
    await p.goto(`${s.meter}-14`);
    let ticked = await boxes(p);
    assertEqual(ticked.length, 28, "a box per value");
    assert(ticked.every((t) => t), "a new meter publishes every value");
    await shot(p, "iec102_meter_variables.png");
    // "Puissance Active Totale" is value 7.
    const label = p.locator("label", { hasText: nbsp("Puissance Active Totale") });
    assertEqual(await label.count(), 1, "the kW_Total box");
    await Promise.all([p.waitForNavigation(), label.click()]);
    ticked = await boxes(p);
    assertEqual(ticked.filter((t) => !t).length, 1, "one box cleared");
    assert(!ticked[7], "kW_Total unpublished");
    let asked = "";
    p.once("dialog", (d) => { asked = d.message(); d.accept(); });
    await Promise.all([p.waitForNavigation(), p.locator(`[value="${nbsp("Tout désélectionner")}"], :text-is("${nbsp("Tout désélectionner")}")`).first().click()]);
    assert(asked.startsWith("Voulez-vous vraiment tout désélectionner"), asked);
    assert((await boxes(p)).every((t) => !t), "no value published");
    p.once("dialog", (d) => d.accept());
    await Promise.all([p.waitForNavigation(), p.locator(`[value="${nbsp("Tout sélectionner")}"], :text-is("${nbsp("Tout sélectionner")}")`).first().click()]);
    assert((await boxes(p)).every((t) => t), "every value published again");
  }],

  ["the meter's page opens in a bigger window", async (s) => {
    const p = s.page;
    await p.goto(`${s.meter}-13`);
    const button = p.locator(`img[title="${nbsp("Voir en plus grand")}"]`);
    assertEqual(await button.count(), 1, "the bigger-window button");
    const [win] = await Promise.all([p.waitForEvent("popup"), button.click()]);
    await win.waitForLoadState("load");
    assert(/\/brix\/RESS\/METER-13/.test(win.url()), win.url());
    const size = await win.evaluate(() => [window.outerWidth, window.outerHeight]);
    console.log(`     window ${size[0]} x ${size[1]}`);
    await win.close();
  }],
];

run("iec pages", () => stationPage(PORT), tests, closeBrowser);
