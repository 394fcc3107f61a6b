// A Dolmec panel site's pages in a real browser: an installer sees the
// screen's settings with the warning while no control code is set, sets
// the codes (write-only fields), and adds a set to the site's list of
// states and removes it again through the grid's tool, both tokened posts.
// Started by browser_station_runner with a site "PANEL" (class 662) and a
// set "Heating" (class 5).
"use strict";

const { assert, assertEqual, run, logIn, stationPage, closeBrowser, shotFull: shot } =
  require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const plain = (t) => t.replace(/\u00a0/g, " ");

const tests = [
  ["the screen's settings, with the warning until a control code is set", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    s.site = `${BASE}${s.prefix}/brix/RESS/PANEL`;
    await p.goto(`${s.site}-39`);
    let text = plain(await p.locator("body").innerText());
    for (const caption of ["Param\u00e8tres", "Ensembles", "Affichage", "Protection par code",
                           "Journal", "Zones", "Etat", "Traces", "Groupes du journal", "Code consultation",
                           "Code commande", "Temporisation (Sec)", "Actualiser"])
      assert(text.includes(caption), `${caption} in ${text}`);
    assertEqual(await p.locator(".dolmec-warning").count(), 1, "the warning without a control code");
    await shot(p, "dolmec_site_parameters.png");
    const codes = p.locator('input[type=password]');
    assertEqual(await codes.count(), 2, "two write-only code fields");
    assertEqual(await codes.nth(0).inputValue(), "", "nothing shown of a code");
    await codes.nth(0).fill("34");
    await codes.nth(1).fill("12");
    await Promise.all([p.waitForNavigation(), codes.nth(1).press("Enter")]);
    await p.goto(`${s.site}-39`);
    assertEqual(await p.locator(".dolmec-warning").count(), 0, "no warning once the control code is set");
    assertEqual(await p.locator('input[type=password]').nth(1).inputValue(), "", "still write-only");
    text = await p.content();
    assert(!text.includes('value="12"') && !text.includes('value="34"'), "no code in the page");
  }],

  ["a set added to the list and removed by a tokened post", async (s) => {
    const p = s.page;
    await p.goto(`${s.site}-42`);
    const token = await p.locator('input[name="VTOK"]').first().getAttribute("value");
    assert(token, "the page's token");
    // What the drop row posts when a set is dropped on it.
    await Promise.all([p.waitForNavigation(), p.evaluate(([url, tok]) => {
      const f = document.createElement("form");
      f.method = "post";
      f.action = url;
      const i = document.createElement("input");
      i.type = "hidden";
      i.name = "VTOK";
      i.value = tok;
      f.appendChild(i);
      document.body.appendChild(f);
      f.submit();
    }, [`${s.site}-42?NOD=:brix.RESS.Heating`, token])]);
    await p.goto(`${s.site}-42`);
    assert(plain(await p.locator("body").innerText()).includes("Heating"), "the set in the grid");
    assertEqual(await p.locator("img.dolmec-remove").count(), 1, "its remove tool");
    await shot(p, "dolmec_site_sets.png");
    // A plain link carrying ITEM changes nothing.
    await p.goto(`${s.site}-42?ITEM=:brix.RESS.Heating`);
    await p.goto(`${s.site}-42`);
    assertEqual(await p.locator("img.dolmec-remove").count(), 1, "a link removes nothing");
    await Promise.all([p.waitForNavigation(), p.locator("img.dolmec-remove").click()]);
    await p.goto(`${s.site}-42`);
    assertEqual(await p.locator("img.dolmec-remove").count(), 0, "removed by the tool's post");
  }],

  ["the same captions in English", async (s) => {
    const p = s.page;
    const setLanguage = async (lang) => {
      const html = await (await p.request.get(`${BASE}${s.prefix}/System`)).text();
      const token = /name="VTOK" value="([0-9A-Fa-f]+)"/.exec(html)[1];
      const res = await p.request.post(`${BASE}${s.prefix}/System?:System.Language=${lang}&`,
                                       { form: { VTOK: token } });
      assertEqual(res.status(), 200, "the system page takes the language");
    };
    await setLanguage(1);
    await p.goto(`${s.site}-39`);
    const text = plain(await p.locator("body").innerText());
    for (const caption of ["Parameters", "Sets", "Display", "Code protection", "Log", "Status",
                           "Histories", "Log groups", "Consultation code", "Command code",
                           "Time delay (Sec)", "Refresh"])
      assert(text.includes(caption), `${caption} in ${text}`);
    await shot(p, "dolmec_site_parameters_en.png");
    await setLanguage(0);
  }],

  ["the screen's own page: its title and the button that shows it", async (s) => {
    const p = s.page;
    await p.goto(`${s.site}/Dolmec`);
    const title = p.locator('input[name$="PANEL.Dolmec.Title"]');
    assertEqual(await title.count(), 1, "the title field");
    assert(plain(await p.locator("body").innerText()).includes("Afficher"), "the show button");
    await title.fill("Accueil");
    await Promise.all([p.waitForNavigation(), title.press("Enter")]);
    await p.goto(`${s.site}/Dolmec`);
    assertEqual(await p.locator('input[name$="PANEL.Dolmec.Title"]').inputValue(), "Accueil");
    await shot(p, "dolmec_screen_page.png");
  }],

  ["a panel line's COM network edits its line and speaks Dolmec", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}/Net/DOL`);
    assert((await p.locator('select[name$="DOL.Format"]').count()) > 0, "the line's settings");
    await shot(p, "dolmec_com_network.png");
    await p.goto(`${BASE}${s.prefix}/Net/DOL/Cnx`);
    const text = plain(await p.locator("body").innerText());
    assert(/Protocole\s*Dolmec/.test(text), `protocol 6 on the connection: ${text}`);
    assert(/Mode de connexion\s*Client/.test(text), `the station drives the panel: ${text}`);
    await shot(p, "dolmec_com_connection.png");
  }],
];

run("dolmec site", () => stationPage(PORT), tests, closeBrowser);
