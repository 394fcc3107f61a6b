// A PME-PMI meter's pages in a real browser: its tariff periods ticked by
// hand, then the help pop-up's contract choice, which makes the contract's
// period resources and reloads the page that opened it; its variables tab
// where "Tout sélectionner" asks first. Started by browser_station_runner
// with a PME-PMI site "PME" (class 690).
"use strict";

const { assert, assertEqual, run, logIn, stationPage, closeBrowser, shotFull: shot } =
  require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;

const nbsp = (t) => t.replace(/ /g, "\u00a0");
const plain = (t) => t.replace(/\u00a0/g, " ");

// The boxes of a check-box section (not their hidden twins), ticked or not.
async function boxes(p) {
  return p.$$eval('input[type=checkbox][name^="C_"][value="1"]', (l) => l.map((b) => b.checked));
}

const tests = [
  ["the periods tab lists the twelve periods, none ticked", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    s.meter = `${BASE}${s.prefix}/brix/RESS/PME`;
    await p.goto(`${s.meter}-40`);
    const text = plain(await p.locator("body").innerText());
    for (const caption of ["Périodes tarifaires", "Heures Pleines Hiver", "Heures de Pointe Mobile", "Heures Creuses"])
      assert(text.includes(caption), `${caption} in ${text}`);
    const ticked = await boxes(p);
    assertEqual(ticked.length, 12, "one box per period");
    assert(ticked.every((t) => !t), "no period yet");
    await shot(p, "pmepmi_periods_empty.png");
  }],

  ["the help pop-up's contract makes its periods and reloads the page", async (s) => {
    const p = s.page;
    await p.goto(`${s.meter}-40`);
    const help = p.locator(`img[title="${nbsp("Aide au choix des périodes tarifaires")}"]`);
    assertEqual(await help.count(), 1, "the help button");
    await help.click();
    await p.waitForFunction(() => document.querySelectorAll("iframe[name^=WSubWindow]").length === 1);
    const frame = p.frames().find((f) => /\/brix\/RESS\/PME-1043/.test(f.url()));
    assert(frame, `the pop-up on section 1043: ${p.frames().map((f) => f.url())}`);
    await frame.waitForLoadState("load");
    const contract = frame.locator("select");
    assertEqual(await contract.count(), 1, "the contract select");
    const captions = (await contract.locator("option").allInnerTexts()).map(plain);
    assertEqual(captions.length, 7, "the empty choice and six contracts");
    assert(captions[4].includes("Tarif Jaune EJP (TJ EJP)"), captions[4]);
    await shot(p, "pmepmi_contract_popup.png");
    await contract.selectOption("4");
    // The pop-up's answer reloads the page that opened it.
    await Promise.all([p.waitForNavigation(), frame.locator('[name="BP_34"], [onclick*="BP_34"]').first().click()]);
    await p.goto(`${s.meter}-40`);
    const ticked = await boxes(p);
    // Contract 4: HPE, HCE, M and HH (periods 6, 7, 9, 10).
    assertEqual(JSON.stringify(ticked.map((t, i) => (t ? i + 1 : 0)).filter((n) => n)), "[6,7,9,10]",
                "the contract's periods");
    await shot(p, "pmepmi_periods_contract.png");
    await p.goto(`${s.meter}/PTariff-7`);
    const children = await p.content();
    for (const name of ["TariffHPE", "TariffHCE", "TariffM", "TariffHH"])
      assert(children.includes(name), `${name} among the period resources`);
    assert(!children.includes("TariffHPH"), "no other period");
    await shot(p, "pmepmi_period_resources.png");
  }],

  ["the variables tab asks before selecting every variable", async (s) => {
    const p = s.page;
    await p.goto(`${s.meter}-39`);
    const text = plain(await p.locator("body").innerText());
    assert(text.includes("Liste des variables : Compteur PME-PMI"), text);
    assert((await boxes(p)).every((t) => !t), "no variable yet");
    let asked = "";
    p.once("dialog", (d) => { asked = d.message(); d.accept(); });
    await Promise.all([p.waitForNavigation(), p.locator(`img[title="${nbsp("Tout sélectionner")}"]`).click()]);
    assert(asked.startsWith("Voulez-vous vraiment tout sélectionner"), asked);
    await p.goto(`${s.meter}-39`);
    const ticked = await boxes(p);
    assert(ticked.length > 0 && ticked.every((t) => t), "every variable of the page ticked");
    await shot(p, "pmepmi_variables.png");
  }],
];

run("teleinfo pages", () => stationPage(PORT), tests, closeBrowser);
