// The screen views of a graphic terminal in a real browser: the terminal's
// "Smartview" tab opens the panel of two frames; a six-resource view is
// made by dragging its class from the list onto the tree, a folder by
// "Ajouter"; a view dragged onto the folder goes under it and, dropped on
// the tree's top, comes back last; the grid of views duplicates, moves
// and deletes them (deleting is asked first); a view's
// page links slots to set points and shows the preview as the terminal
// draws it; a folder's page chooses its picture and shows its preview; the
// same captions in English. Started by browser_station_runner
// (BRIXY_HTTP_PORT).
"use strict";

const { assert, assertEqual, run, logIn, stationPage, closeBrowser, shot, shotFull,
        createResource, frameAt, frameMatching, dragMouse } = require("./lib/harness");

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
// The panel's frame of the tree and grid, opened alone.
const mainFrame = (s) => `${BASE}${s.prefix}/brix/RESS/${s.term}-40`;

// The middle of an element (in page coordinates, across frames).
async function middle(locator) {
  const b = await locator.boundingBox();
  assert(b, "the element is shown");
  return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
}

// The tree frame once it has (re)loaded.
async function treeFrame(p) {
  const f = await frameAt(p, "FrSViewMain", /-40$/);
  await f.locator("#SViewDrop tr").first().waitFor();
  return f;
}

// The tree's row of a caption.
const treeRow = (f, re) => f.locator("#SViewDrop tr", { hasText: re }).first();

// The indentation of a tree row (its level).
async function indent(f, re) {
  return treeRow(f, re).locator("td").evaluate((td) => parseInt(td.style.paddingLeft, 10) || 0);
}

// Drags from one element to another and waits until the tree frame has
// loaded again.
async function dragInto(p, from, to) {
  const before = await (await treeFrame(p)).evaluate(() => performance.timeOrigin);
  await dragMouse(p, await middle(from), await middle(to));
  for (let i = 0; i < 300; i++) {
    const f = p.frame({ name: "FrSViewMain" });
    try {
      if (f && (await f.evaluate(() => performance.timeOrigin)) !== before) return treeFrame(p);
    } catch (e) { /* loading */ }
    await p.waitForTimeout(100);
  }
  throw new Error("the tree frame did not load again after the drop");
}

const tests = [
  ["the Smartview tab opens the panel of two frames", async (s) => {
    const p = s.page;
    await p.setViewportSize({ width: 1366, height: 768 });
    s.prefix = await logIn(p, BASE, "Admin", ".");
    s.term = await createResource(s, BASE, 155);
    s.pump = await createResource(s, BASE, 327);
    s.temp = await createResource(s, BASE, 328);
    await p.goto(tab(s));
    const text = await shownText(p);
    for (const caption of ["Accueil de l'brixy-dolmec", "Navigation", "Configuration", "Standard",
                           "Boutons", "Panneau de configuration \"Smartview\""])
      assert(text.includes(caption), `${caption} in ${text}`);
    await shot(p, "sview_tab.png");
    await Promise.all([p.waitForNavigation(),
                       p.locator('table[WClass="WBP"] tr', { hasText: "Panneau de configuration" }).click()]);
    const main = await treeFrame(p);
    const choice = await frameAt(p, "WChoice", /-41$/);
    const mainText = await shownText(main);
    assert(mainText.includes("Panneau de configuration \"Smartview\"") &&
           mainText.includes("Smartview (0)"), `the tree frame: ${mainText}`);
    const choiceText = await shownText(choice);
    for (const caption of ["Ressources", "6 Ressources", "Dossier de Smartviews", "Ajouter"])
      assert(choiceText.includes(caption), `${caption} in ${choiceText}`);
    await shot(p, "sview_panel_empty.png");
  }],

  ["a class dragged onto the tree or added makes a view", async (s) => {
    const p = s.page;
    let main = await treeFrame(p);
    let choice = await frameAt(p, "WChoice", /-41$/);
    // "6 Ressources" dragged from the list onto the tree.
    main = await dragInto(p, choice.locator("tr.svclass[data-class='144']"),
                          main.locator("#SViewDrop"));
    let text = await shownText(main);
    assert(text.includes("Smartview (1)"), `one view in the tree: ${text}`);
    assertEqual(await rows(main), ["SV1"], "the view in the grid");
    assert(text.includes("6 Ressources"), `its class in the grid: ${text}`);
    // A folder chosen in the list and added with the button.
    choice = await frameAt(p, "WChoice", /-41$/);
    await choice.locator("tr.svclass[data-class='145']").click();
    const before = await main.evaluate(() => performance.timeOrigin);
    await Promise.all([choice.waitForNavigation(),
                       choice.locator('table[WClass="WBP"] tr', { hasText: "Ajouter" }).click()]);
    for (let i = 0; i < 300; i++) {
      main = p.frame({ name: "FrSViewMain" });
      try { if ((await main.evaluate(() => performance.timeOrigin)) !== before) break; } catch (e) { }
      await p.waitForTimeout(100);
    }
    main = await treeFrame(p);
    text = await shownText(main);
    assert(text.includes("Smartview (2)") && text.includes("Dossier de Smartviews"),
           `the folder in the tree and the grid: ${text}`);
    assertEqual(await rows(main), ["SV1", "SV2"], "two views in order");
    await shot(p, "sview_panel_added.png");
  }],

  ["a view dragged onto a folder goes under it, and back last", async (s) => {
    const p = s.page;
    let main = await treeFrame(p);
    const top = await indent(main, /^\s*SV2\s*$/);
    main = await dragInto(p, treeRow(main, /^\s*SV1\s*$/), treeRow(main, /^\s*SV2\s*$/));
    assert((await indent(main, /^\s*SV1\s*$/)) > top, "SV1 one level below the folder SV2");
    assertEqual(await rows(main), ["SV2", "SV1"], "the grid lists the folder, then its view");
    await shot(p, "sview_panel_moved.png");
    // Dropped on the tree's top, the view comes back, last.
    main = await dragInto(p, treeRow(main, /^\s*SV1\s*$/), treeRow(main, /Smartview\s\(2\)/));
    assertEqual(await indent(main, /^\s*SV1\s*$/), top, "SV1 at the top level again");
    assertEqual(await rows(main), ["SV2", "SV1"], "after the folder");
    // And the folder dropped on the top goes last: the order changes.
    main = await dragInto(p, treeRow(main, /^\s*SV2\s*$/), treeRow(main, /Smartview\s\(2\)/));
    assertEqual(await rows(main), ["SV1", "SV2"], "reordered");
    await shot(p, "sview_panel.png");
  }],

  ["a view of the tree opens in the tree's frame and leads back", async (s) => {
    const p = s.page;
    let main = await treeFrame(p);
    await treeRow(main, /^\s*SV1\s*$/).locator("span").click();
    main = await frameAt(p, "FrSViewMain", /\/SView\/SV1(\?|$)/);
    const text = await shownText(main);
    assert(text.includes("6 Ressources \"SV1\"") && text.includes("Aperçu"), `the view's page: ${text}`);
    assertEqual(p.frames().filter((f) => f.name() === "WChoice").length, 1, "the list stays beside it");
    await shot(p, "sview_panel_view.png");
    await Promise.all([main.waitForNavigation(), main.locator('img[src$="LIB.gif-159066"]').click()]);
    main = await treeFrame(p);
    assert((await shownText(main)).includes("Smartview (2)"), "back to the tree");
  }],

  ["the grid duplicates, moves and deletes a view", async (s) => {
    const p = s.page;
    await p.goto(mainFrame(s));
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
    await p.goto(mainFrame(s));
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

  ["a resource dropped on a slot's picker links it; an emptied slot shows its number", async (s) => {
    const p = s.page;
    await p.goto(s.view);
    const slot3 = () => p.locator(".svslot").nth(2);
    const icons = async () => p.locator(".svpreview img").count();
    const before = await icons();
    assert((await slot3().innerText()).includes("---"), "slot 3 is empty");
    // What a drag from the explorer window leaves on the picker: the
    // resource's path as the drag's text (Playwright drags within a window
    // only, so the drop comes as the event the browser would fire).
    const data = await p.evaluateHandle((path) => {
      const d = new DataTransfer();
      d.setData("text", path);
      return d;
    }, `:brix.RESS.${s.temp}`);
    await slot3().locator(".WDDIconDrop").dispatchEvent("drop", { dataTransfer: data });
    assertEqual(await slot3().locator('input[name$=".Link3"]').inputValue(), `:brix.RESS.${s.temp}`,
                "the picker's field takes the path");
    await validate(p);
    assert((await slot3().innerText()).includes(s.temp), `slot 3 shows the resource: ${await slot3().innerText()}`);
    assertEqual(await icons(), before + 1, "one more icon in the preview");
    await shot(p, "sview_slot_linked.png");
    // Emptied, the slot shows "---" and the preview its number again.
    await slot3().locator('input[name$=".Link3"]').fill("");
    await validate(p);
    assert((await slot3().innerText()).includes("---"), "slot 3 empty again");
    assertEqual(await icons(), before, "the icon left the preview");
  }],

  ["a folder chooses its picture and shows it", async (s) => {
    const p = s.page;
    await p.goto(mainFrame(s));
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
      for (const caption of ["brixy-dolmec home page", "Navigation", "Buttons",
                             "Configuration panel \"Smartview\""])
        assert(text.includes(caption), `${caption} in ${text}`);
      await shot(p, "sview_tab_en.png");
      await p.goto(`${BASE}${s.prefix}/brix/RESS/${s.term}-39`);
      const main = await treeFrame(p);
      const choice = await frameAt(p, "WChoice", /-41$/);
      text = await shownText(main);
      for (const caption of ["Configuration panel \"Smartview\"", "Smartview (2)", "Caption", "Kind",
                             "6 Resources", "Smartview folder"])
        assert(text.includes(caption), `${caption} in ${text}`);
      text = await shownText(choice);
      for (const caption of ["Resources", "6 Resources", "Smartview folder", "Add"])
        assert(text.includes(caption), `${caption} in ${text}`);
      await shot(p, "sview_panel_en.png");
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

  ["inside the station's window the panel takes the main frame and leads back", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}/`);
    const wmain = await frameAt(p, "WMain", /./);
    await wmain.goto(tab(s));
    await Promise.all([
      wmain.waitForNavigation(),
      wmain.locator('table[WClass="WBP"] tr', { hasText: "Panneau de configuration" }).click(),
    ]);
    const main = await frameMatching(p, /-40$/);
    const choice = await frameMatching(p, /-41$/);
    assertEqual(main.parentFrame(), p.frame({ name: "WMain" }), "the panel in the main frame");
    assertEqual(choice.parentFrame(), main.parentFrame(), "its list beside the tree");
    await main.locator("#SViewDrop tr").first().waitFor();
    assert((await shownText(main)).includes("Smartview (2)"), "the tree in the station's window");
    await shot(p, "sview_panel_gui.png");
    await Promise.all([wmain.waitForNavigation(), main.locator('img[src$="LIB.gif-159066"]').click()]);
    await frameAt(p, "WMain", /-38$/);
  }],
];

run("screen views", () => stationPage(PORT), tests, closeBrowser);
