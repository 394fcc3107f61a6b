// A TAVEL stack behind the station's field-bus master in a real browser:
// the interface module simulated on the other end of a socat pty pair is
// found as a site; on its "Configuration" tab an installer launches the
// search from the title bar and sees the stack's modules at their places;
// on a module's "Configuration" tab a channel's point kind is chosen and
// the point appears, with its parameter rows; the update rows of the
// interface module and of a module offer the flash store's files of their
// kind only. Clicks only.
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
// An interface module (VID 7, release 2.1: it takes firmware) with a 501,
// a 502, a 511, a 519 and a 508.
const startPeers = (p) => sim.start(p, ["--tavel", "7/0x21:1=4,2=5,3=9,4=15,10=2"]);
const stopPeers = () => sim.stop();

async function content(p) {
  return (await p.evaluate(() => document.body.textContent)).replace(/\u00a0/g, " ");
}

const nbsp = (t) => t.replace(/ /g, "\u00a0");
const SEARCH = "Lancer la recherche TAVEL";
// The title bar's button of that hint.
const titleButton = (p, hint) => p.locator(`img[title="${nbsp(hint)}"]`);

// The captions of the page's drawn buttons.
async function drawnButtons(p) {
  const captions = await p.locator('table[wclass="WBP"] th').allInnerTexts();
  return captions.map((t) => t.replace(/\u00a0/g, " ").trim());
}

// The page's grids once faded in (they appear over 0.2 s after the load).
const gridsShown = (p) => p.waitForFunction(() =>
  [...document.querySelectorAll("table.fsgrid")].every((t) => getComputedStyle(t).opacity === "1"));

// Presses the page's drawn button of that caption.
async function press(p, caption) {
  const buttons = p.locator('table[wclass="WBP"] th');
  const captions = (await buttons.allInnerTexts()).map((t) => t.replace(/\u00a0/g, " ").trim());
  const at = captions.indexOf(caption);
  assert(at >= 0, `the button ${caption} among ${captions}`);
  await Promise.all([p.waitForNavigation(), buttons.nth(at).click()]);
}

const tests = [
  ["the interface module is found and its search makes the stack", async (s) => {
    const p = s.page;
    await startPeers(p);
    s.prefix = await logIn(p, BASE, "Admin", ".");
    s.stack = `${BASE}${s.prefix}/brix/RESS/KelBUS/EXT001-38`;
    // Asked aside from the page until the site exists (a page answered 404
    // would count as a console error).
    await until(p, async () => (await p.request.get(s.stack)).ok(),
                "the interface module's site", 90000);
    // A new interface module searches once by itself first.
    await until(p, async () => {
      await p.goto(s.stack);
      return (await titleButton(p, SEARCH).count()) === 1;
    }, "the first search to go out", 90000);
    // The search is the title bar's button only.
    assert(!(await drawnButtons(p)).includes(SEARCH), `no drawn ${SEARCH}`);
    await Promise.all([p.waitForNavigation(), titleButton(p, SEARCH).click()]);
    // Each place's select shows the module that announced itself there.
    await until(p, async () => {
      await p.goto(s.stack);
      const place = p.locator('select[name="C_00010003"]');
      return (await place.count()) === 1 && (await place.inputValue()) === "9";
    }, "the modules at their places", 30000);
    const text = await content(p);
    assert(text.includes("Connecteur fixe"), text);
    assert(text.includes("E/S TAVEL N\u00b01"), text);
    assert(text.includes("Alimentation TAVEL"), text);
    assert(await p.locator('select[name="C_00010001"]').inputValue() === "4", "place 1 is a 501");
    assert(await p.locator('select[name="C_00010010"]').inputValue() === "2", "place 10 a 508");
    await shot(p, "tavel_stack.png");
  }],

  ["a channel's point kind is chosen on the module page", async (s) => {
    const p = s.page;
    const module = `${BASE}${s.prefix}/brix/RESS/KelBUS/EXT001/TAVEL02-13`;
    await p.goto(module);
    let text = await content(p);
    assert(text.includes("Type de ressource"), text);
    const select = p.locator('select[name="C_00010001"]');
    assert(await select.inputValue() === "[000000E2]", "a digital output first");
    await select.selectOption("[000000E5]");
    await press(p, "Appliquer");
    await p.goto(module);
    assert(await p.locator('select[name="C_00010001"]').inputValue() === "[000000E5]",
           "chrono-proportional now");
    text = await content(p);
    assert(text.includes("DO1") && text.includes("DO4"), text);
    await shot(p, "tavel_module_channels.png");
    // The point is there, with its own page.
    const point = await p.goto(`${BASE}${s.prefix}/brix/RESS/KelBUS/EXT001/TAVEL02/DO1-10`);
    assert(point.ok(), "the point's page");
    // The point opens beside the resource tree: let that page settle.
    await p.waitForLoadState("networkidle");
    await until(p, () => modulesLog().includes("TAVEL place=2 sub=0e08"), "the 502's data poll");
  }],

  ["a point shows its parameter rows", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}/brix/RESS/KelBUS/EXT001/TAVEL01/DI1-38`);
    let text = await content(p);
    assert(text.includes("Param\u00e8tres d'entr\u00e9e"), text);
    assert(text.includes("Int\u00e9gration AC 50/60Hz"), text);
    assert(text.includes("Etat au repos"), text);
    await shot(p, "tavel_point_di.png");
    // The chrono-proportional output chosen above has its Parameters tab.
    await p.goto(`${BASE}${s.prefix}/brix/RESS/KelBUS/EXT001/TAVEL02/DO1-13`);
    text = await content(p);
    assert(text.includes("P\u00e9riode (ms)"), text);
    assert(text.includes("Valeur d'exploitation"), text);
    await shot(p, "tavel_point_docp.png");
  }],

  ["each point kind shows its own icon, a pilot wire with six orders another", async (s) => {
    const p = s.page;
    const icons = (id) => p.locator(`img[src$="LIB.gif-${id}"]`);
    const stack = `${BASE}${s.prefix}/brix/RESS/KelBUS/EXT001`;
    // The modules' points in their "Children" tabs: the chrono-proportional
    // output chosen above beside the digital outputs; inputs and outputs of
    // the 501 and the 511.
    const grids = [
      ["TAVEL01", { 3870000: 4 }],
      ["TAVEL02", { 3873000: 1, 3872000: 3 }],
      ["TAVEL03", { 3876000: 2, 3877000: 2 }],
    ];
    for (const [module, expected] of grids) {
      await p.goto(`${stack}/${module}-7`);
      for (const [id, n] of Object.entries(expected))
        assertEqual(await icons(id).count(), n, `${module}: icon ${id}`);
    }
    await gridsShown(p);
    await shot(p, "tavel_point_icons_511.png");
    await p.goto(`${stack}/TAVEL02-7`);
    await gridsShown(p);
    await shot(p, "tavel_point_icons_502.png");
    // The 519's first pilot wire turned to six orders on its Parameters
    // tab: its icon changes, in its title and among the module's points.
    const wire = `${stack}/TAVEL04/FP1`;
    await p.goto(`${wire}-13`);
    assertEqual(await icons(3880000).count(), 1, "the direct pilot wire's icon in its title");
    const six = p.locator('input[type=checkbox][value="1"][name$=".Six"]');
    await six.check();
    const delay = p.locator('input[name$=".ManualDelay"]');
    await Promise.all([p.waitForNavigation(), delay.press("Enter")]);
    await p.goto(`${wire}-13`);
    assert(await six.isChecked(), "six orders");
    assertEqual(await icons(3882000).count(), 1, "the six-order icon in its title");
    assertEqual(await icons(3880000).count(), 0, "not the four-order one");
    await shot(p, "tavel_pilot_wire_six.png");
    await p.goto(`${stack}/TAVEL04-7`);
    assertEqual(await icons(3882000).count(), 1, "FP1 with six orders");
    assertEqual(await icons(3880000).count(), 5, "FP2..FP6 with four");
    await gridsShown(p);
    await shot(p, "tavel_point_icons_519.png");
  }],

  ["a module's page gives its release and its update row", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}/brix/RESS/KelBUS/EXT001/TAVEL03-1`);
    const text = await content(p);
    assert(text.includes("Logiciel") && text.includes("v5.0.0"), text);
    assert(text.includes("VID") && text.includes("04099-00000"), text);  // VID 0x1003
    assert(text.includes("Mise \u00e0 jour TAVEL"), text);
    await shot(p, "tavel_module_release.png");
  }],

  ["the update rows offer the flash store's files of their kind", async (s) => {
    const p = s.page;
    // Firmware of the interface module, of the modules, and a file of
    // another kind, sent to the store through its file manager.
    const files = `${BASE}${s.prefix}/Net/FlashDisk-1`;
    for (const name of ["stack.ZR31APP", "io511.Z9APP", "site.VZ4"]) {
      await p.goto(files);
      await p.locator("input[name=UpLoad]").setInputFiles({
        name, mimeType: "application/octet-stream", buffer: Buffer.from(`${name} image`),
      });
      const send = p.locator('form[name=upform] table[WClass="WBP"] tr, form[name=upform] input[type=submit]').first();
      await Promise.all([p.waitForNavigation(), send.click()]);
    }
    await until(p, async () => {
      await p.goto(files);
      return (await p.locator("td.FDName").allInnerTexts()).includes("site.VZ4");
    }, "the files in the store");
    // The update row's select, named after the node's FileUpd property.
    const offered = async () => {
      const select = p.locator('select[name$=".FileUpd"]');
      assertEqual(await select.count(), 1, "one update row");
      return { select, names: await select.locator("option").allInnerTexts() };
    };
    const cases = [
      [`${BASE}${s.prefix}/brix/RESS/KelBUS/EXT001-1`, "Mise à jour TAVEL507", "stack.ZR31APP",
       "tavel_interface_update.png"],
      [`${BASE}${s.prefix}/brix/RESS/KelBUS/EXT001/TAVEL03-1`, "Mise à jour TAVEL", "io511.Z9APP",
       "tavel_module_update.png"],
    ];
    for (const [page, title, file, picture] of cases) {
      await p.goto(page);
      assert((await content(p)).includes(title), `${title} on ${page}`);
      let { select, names } = await offered();
      assertEqual(JSON.stringify(names), JSON.stringify(["---", file]), `the files offered on ${page}`);
      assert(!(await drawnButtons(p)).includes("Démarrer"), "no Start before a file is chosen");
      // Chosen, the file stays selected and Start comes beside it.
      await Promise.all([p.waitForNavigation(), select.selectOption(file)]);
      await p.goto(page);
      ({ select } = await offered());
      assertEqual(await select.inputValue(), file, `the file chosen on ${page}`);
      assert((await drawnButtons(p)).includes("Démarrer"), `Start beside ${file}`);
      await shot(p, picture);
    }
  }],
];

run("tavel pages", () => stationPage(PORT), tests, async (s) => {
  stopPeers();
  await closeBrowser(s);
});
