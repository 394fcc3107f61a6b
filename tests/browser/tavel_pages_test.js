// A TAVEL stack behind the station's field-bus master in a real browser:
// the interface module simulated on the other end of a socat pty pair is
// found as a site; on its "Configuration" tab an installer launches the
// search and sees the stack's modules at their places; on a module's
// "Configuration" tab a channel's point kind is chosen and the point
// appears, with its parameter rows. Clicks only.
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
// An interface module (VID 7) with a 501, a 502, a 511 and a 508.
const startPeers = (p) => sim.start(p, ["--tavel", "7:1=4,2=5,3=9,10=2"]);
const stopPeers = () => sim.stop();

async function content(p) {
  return (await p.evaluate(() => document.body.textContent)).replace(/\u00a0/g, " ");
}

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
      return (await content(p)).includes("Lancer la recherche TAVEL");
    }, "the first search to go out", 90000);
    await press(p, "Lancer la recherche TAVEL");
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

  ["a module's page gives its release and its update row", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}/brix/RESS/KelBUS/EXT001/TAVEL03-1`);
    const text = await content(p);
    assert(text.includes("Logiciel") && text.includes("v5.0.0"), text);
    assert(text.includes("VID") && text.includes("04099-00000"), text);  // VID 0x1003
    assert(text.includes("Mise \u00e0 jour TAVEL"), text);
    await shot(p, "tavel_module_release.png");
  }],
];

run("tavel pages", () => stationPage(PORT), tests, async (s) => {
  stopPeers();
  await closeBrowser(s);
});
