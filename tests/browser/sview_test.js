// The screen views of a graphic terminal in a real browser: the terminal's
// "Smartview" tab adds a six-resource view and a folder; the grid of views
// duplicates, moves and deletes them (deleting is asked first); a view's
// page links slots to set points and shows the preview as the terminal
// draws it; a folder's page chooses its picture and shows its preview; the
// same captions in English. Started by browser_station_runner
// (BRIXY_HTTP_PORT).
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

// The captions of the grid's rows, in order.
async function rows(p) {
  return (await p.locator("a", { hasText: /^SV\d/ }).allInnerTexts()).map((t) => t.trim());
}

async function press(p, selector) {
  await Promise.all([p.waitForNavigation(), p.locator(selector).first().click()]);
}

const tab = (s) => `${BASE}${s.prefix}/brix/RESS/${s.term}-38`;

const tests = [
  ["the Smartview tab adds views to its grid", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    s.term = await createResource(s, BASE, 155);
    s.pump = await createResource(s, BASE, 327);
    s.temp = await createResource(s, BASE, 328);
    await p.goto(tab(s));
    let text = await shownText(p);
    for (const caption of ["Accueil de l'brixy-dolmec", "Navigation", "Configuration", "Standard",
                           "Boutons", "Ajouter"])
      assert(text.includes(caption), `${caption} in ${text}`);
    await press(p, 'button[value="144"]');
    await press(p, 'button[value="145"]');
    text = await shownText(p);
    assert(text.includes("6 Ressources") && text.includes("Dossier de Smartviews"),
           `the classes in the grid: ${text}`);
    assertEqual((await rows(p)).length, 2, "two views");
    await shot(p, "sview_grid.png");
  }],

  ["the grid duplicates, moves and deletes a view", async (s) => {
    const p = s.page;
    await p.goto(tab(s));
    const [first] = await rows(p);
    await press(p, 'button[name="C_10450000"]');
    let names = await rows(p);
    assertEqual(names.length, 3, `a copy: ${names}`);
    assert(names.includes(`${first}+`), `the copy's caption ends with "+": ${names}`);
    // The first row one place down, then up again.
    await press(p, 'button[name="C_10480000"]');
    assertEqual((await rows(p))[1], first, "moved down");
    const second = p.locator('button[name="C_10470000"]').nth(1);
    await Promise.all([p.waitForNavigation(), second.click()]);
    assertEqual((await rows(p))[0], first, "moved up");
    // Deleting is asked first: refused, then accepted.
    let asked = "";
    p.once("dialog", (d) => { asked = d.message(); d.dismiss(); });
    await p.locator('button[name="C_10460000"]').last().click();
    assert(asked.startsWith("Supprimer: "), `the question: ${asked}`);
    assertEqual((await rows(p)).length, 3, "nothing deleted when refused");
    p.once("dialog", (d) => d.accept());
    await Promise.all([p.waitForNavigation(), p.locator('button[name="C_10460000"]').last().click()]);
    assertEqual((await rows(p)).length, 2, "deleted when accepted");
    await shot(p, "sview_grid_after.png");
  }],

  ["a six-resource view links its slots and shows the preview", async (s) => {
    const p = s.page;
    await p.goto(tab(s));
    await Promise.all([p.waitForNavigation(), p.locator("a", { hasText: /^SV\d/ }).first().click()]);
    s.view = p.url();
    let text = await shownText(p);
    for (const caption of ["6 Ressources", "Propriétés", "Libellé", "Paramètres", "Ressource", "Lien",
                           "Représentation", "Aperçu"])
      assert(text.includes(caption), `${caption} in ${text}`);
    assertEqual(await p.locator(".svslot").count(), 6, "six slot blocks");
    const link1 = p.locator('input[name$=".Link1"]');
    const link2 = p.locator('input[name$=".Link2"]');
    await link1.fill(`:brix.RESS.${s.pump}`);
    await link2.fill(`:brix.RESS.${s.temp}`);
    await validate(p);
    text = await shownText(p);
    assert(text.includes("Image à l'état faux") && text.includes("Image à l'état vrai"),
           `the digital set point's two pictures: ${text}`);
    // The preview: two icons, the set-point mark and four empty slots.
    const preview = p.locator(".svpreview");
    assertEqual(await preview.count(), 1, "one preview");
    assertEqual(await preview.locator("img").count(), 2 + 2, "back, home and two icons");
    assert((await preview.innerText()).includes("A"), "the set-point mark");
    // Slot 2 as a text button with its caption.
    await p.selectOption('select[name$=".Kind2"]', "1");
    await validate(p);
    await p.fill('input[name$=".Text2"]', "ECS");
    await validate(p);
    assert((await preview.innerText()).includes("ECS"), "the text button in the preview");
    await shotFull(p, "sview_view_page.png");
    await preview.screenshot({ path: require("path").join(require("./lib/harness").artifactsDir(),
                                                         "sview_preview.png") });
  }],

  ["a folder chooses its picture and shows it", async (s) => {
    const p = s.page;
    await p.goto(tab(s));
    const links = p.locator("a", { hasText: /^SV\d/ });
    await Promise.all([p.waitForNavigation(), links.nth(1).click()]);
    let text = await shownText(p);
    assert(text.includes("Dossier de Smartviews") && text.includes("Image du dossier"),
           `the folder's page: ${text}`);
    const before = await p.locator(".svpreview img").first().getAttribute("src");
    await p.locator('input[type=radio][value="/VIL0563"]').check();
    await validate(p);
    const after = await p.locator(".svpreview img").first().getAttribute("src");
    assert(before !== after, `the preview follows the picture (${before} -> ${after})`);
    assert(await p.locator('input[type=radio][value="/VIL0563"]').isChecked(), "kept");
    await shot(p, "sview_folder_page.png");
  }],

  ["the same pages in English", async (s) => {
    const p = s.page;
    await setLanguage(s, 1);
    try {
      await p.goto(tab(s));
      let text = await shownText(p);
      for (const caption of ["brixy-dolmec home page", "Navigation", "Buttons", "Add", "6 Resources",
                             "Smartview folder"])
        assert(text.includes(caption), `${caption} in ${text}`);
      await shot(p, "sview_grid_en.png");
      await p.goto(s.view);
      text = await shownText(p);
      for (const caption of ["Property", "Parameters", "Resource", "Link", "Representation",
                             "Preview", "False status icon", "True status icon"])
        assert(text.includes(caption), `${caption} in ${text}`);
      await shotFull(p, "sview_view_page_en.png");
    } finally {
      await setLanguage(s, 0);
    }
  }],
];

run("screen views", () => stationPage(PORT), tests, closeBrowser);
