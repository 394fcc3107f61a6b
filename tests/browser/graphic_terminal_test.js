// The graphic terminal resource's web configuration in a real browser: a
// terminal resource is added to the resource folder, its "Parameters" tab
// shows the connection picker (VGP connections), the home message and the
// delays in French and in English; typed values are kept, a backlight
// delay above 600 s is kept at 600, the pages the menu offers and the
// states' redraw delay are kept; its status shows it unconnected with
// the update row. Started by browser_station_runner (BRIXY_HTTP_PORT).
"use strict";

const { assert, assertEqual, run, logIn, stationPage, closeBrowser, shot, shotFull,
        createResource } = require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;

async function shownText(p) {
  return (await p.innerText("body")).replace(/\u00a0/g, " ");
}

async function setLanguage(s, lang) {
  const p = s.page;
  const html = await (await p.request.get(`${BASE}${s.prefix}/System`)).text();
  const token = /name="VTOK" value="([0-9A-Fa-f]+)"/.exec(html)[1];
  const res = await p.request.post(`${BASE}${s.prefix}/System?:System.Language=${lang}&`,
                                   { form: { VTOK: token } });
  assert(res.status() === 200, "the system page takes the language");
}

async function validate(p) {
  await Promise.all([p.waitForNavigation(), p.click('input[name="BP_12"]')]);
}

const captions = {
  fr: ["Communication", "Affichage", "Message d'accueil", "Temporisation",
       "Temporisation d'inactivité (s)", "Rétro-éclairage (s)", "Extinction (s)",
       "Journal", "Etats", "Smartview", "Actualisation des Etats (s)"],
  en: ["Communication", "Display", "Home message", "Time delay", "Inactivity delay (s)",
       "Backlight (s)", "Switch-off (s)", "Status refresh (s)"],
};

const tests = [
  ["the terminal's parameters are shown, typed and kept", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    s.term = await createResource(s, BASE, 155);
    const url = `${BASE}${s.prefix}/brix/RESS/${s.term}-13`;
    await p.goto(url);
    const text = await shownText(p);
    for (const caption of captions.fr) assert(text.includes(caption), `${caption} in ${text}`);
    const at = `:brix.RESS.${s.term}`;
    await p.fill(`input[name="${at}.MessHome"]`, "Bienvenue en chaufferie");
    await p.fill(`input[name="${at}.TempoRetro"]`, "700");
    await p.fill(`input[name="${at}.TimeOut"]`, "120");
    // "Ongoing events" is a box to tick, on by default.
    const ongoing = p.locator(`input[type=checkbox][value="1"][name="${at}.PEnCours"]`);
    assertEqual(await ongoing.count(), 1, "the ongoing-events box");
    assert(await ongoing.isChecked(), "offered by default");
    await ongoing.uncheck();
    // The journal, the states and the screen views are offered by default;
    // the states' redraw delay is a property of their page.
    for (const page of ["PJrnl", "PEtats", "PSViewList"]) {
      const box = p.locator(`input[type=checkbox][value="1"][name="${at}.${page}"]`);
      assertEqual(await box.count(), 1, `the ${page} box`);
      assert(await box.isChecked(), `${page} offered by default`);
    }
    await p.locator(`input[type=checkbox][value="1"][name="${at}.PJrnl"]`).uncheck();
    await p.fill(`input[name="${at}.PEtats.Refresh"]`, "15");
    await validate(p);
    await p.goto(url);
    // The page toolkit writes the blanks of a value as non-breaking ones.
    const home = (await p.locator(`input[name="${at}.MessHome"]`).inputValue()).replace(/\u00a0/g, " ");
    assertEqual(home, "Bienvenue en chaufferie", "the home message");
    assertEqual(await p.locator(`input[name="${at}.TempoRetro"]`).inputValue(), "600", "clamped");
    assertEqual(await p.locator(`input[name="${at}.TimeOut"]`).inputValue(), "120", "kept");
    assert(!(await p.locator(`input[type=checkbox][value="1"][name="${at}.PEnCours"]`).isChecked()), "unticked");
    assert(!(await p.locator(`input[type=checkbox][value="1"][name="${at}.PJrnl"]`).isChecked()), "journal unticked");
    assert(await p.locator(`input[type=checkbox][value="1"][name="${at}.PEtats"]`).isChecked(), "states kept");
    assertEqual(await p.locator(`input[name="${at}.PEtats.Refresh"]`).inputValue(), "15", "the states' delay");
    await shot(p, "graphic_terminal_parameters.png");
  }],

  ["the status says unconnected and offers the update file", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}/brix/RESS/${s.term}-10`);
    const text = await shownText(p);
    assert(text.includes("Mise à jour brixy-dolmec"), `the update row in ${text}`);
    assert(/Déconnecté/.test(text) || /Unconnected/.test(text), `the state in ${text}`);
    await shotFull(p, "graphic_terminal_status.png");
  }],

  ["the same page in English", async (s) => {
    const p = s.page;
    await setLanguage(s, 1);
    try {
      await p.goto(`${BASE}${s.prefix}/brix/RESS/${s.term}-13`);
      const text = await shownText(p);
      for (const caption of captions.en) assert(text.includes(caption), `${caption} in ${text}`);
      await shot(p, "graphic_terminal_parameters_en.png");
      await p.goto(`${BASE}${s.prefix}/brix/RESS/${s.term}-10`);
      assert((await shownText(p)).includes("brixy-dolmec update"), "the update row in English");
    } finally {
      await setLanguage(s, 0);
    }
  }],
];

run("graphic terminal", () => stationPage(PORT), tests, closeBrowser);
