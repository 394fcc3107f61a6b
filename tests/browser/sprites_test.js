// The resources' sprites in a real browser: the status list of the resource
// folder draws each resource's sprite in its value cell (a forced pump, a
// tank, a bar graph, a two-coloured meter, a thermometer, a text box, a
// counter, an LED); a synoptic page's resource list draws the same; a
// resource's "Sprite" tab previews its sprite and writes its settings, and a
// setting posted there changes the drawing. Every sprite picture loads.
// Started by browser_station_runner --sprites (BRIXY_HTTP_PORT). Any console
// error fails the test.
"use strict";

const path = require("path");
const { assert, assertEqual, run, artifactsDir, logIn, stationPage, closeBrowser } =
  require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;

async function shot(target, name) {
  const file = path.join(artifactsDir(), name);
  await target.screenshot({ path: file });
  console.log(`     screenshot: ${file}`);
}

// Every picture of the document has loaded with a size (none broken).
async function brokenPictures(frame) {
  return frame.evaluate(() => Array.from(document.images)
    .filter((i) => !i.complete || i.naturalWidth === 0).map((i) => i.src));
}

// The sprite strips of the document: their picture sources and texts.
async function strips(frame) {
  return frame.evaluate(() => Array.from(document.querySelectorAll(
    "table[style*='height:25px;margin:0px;border:0px']"))
    .map((t) => ({
      pictures: Array.from(t.querySelectorAll("img")).map((i) => i.getAttribute("src")),
      titles: Array.from(t.querySelectorAll("img[title]")).map((i) => i.title),
      text: t.textContent.replace(/\u00a0/g, " ").trim(),
      html: t.outerHTML,
    })));
}

function checkStrips(list, where) {
  const all = list.map((s) => s.text).join(" | ");
  assert(list.length >= 8, `${where}: eight sprites at least (${list.length}: ${all})`);
  const has = (re) => list.some((s) => re.test(s.text) || s.titles.some((t) => re.test(t)));
  assert(has(/Running/), `${where}: the pump's label (${all})`);
  // Forced to its true state: the green forced picture, "... (Fonctionnement)"
  // in the station's language.
  assert(has(/\(Fonctionnement\)$/), `${where}: the pump's working mode (${all})`);
  assert(has(/^62,0/), `${where}: the tank's value (${all})`);
  assert(has(/Door <open>/), `${where}: the text box shows its text as text (${all})`);
  assert(list.every((s) => !/<open>/.test(s.html)), `${where}: the text is escaped`);
  // The two-coloured meter: digits white on black before the separator.
  const meter = list.find((s) => /background-color:#000000;color:#FFFFFF/.test(s.html));
  assert(meter, `${where}: a two-coloured meter`);
}

const tests = [
  ["the status list draws the resources' sprites", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    // The resources take their forced values on their first cycles, which a
    // busy machine may run after the first drawing: the list is drawn again
    // until the tank shows its value (or for 30 s).
    let list = [];
    for (let i = 0; i < 60; i++) {
      await p.goto(`${BASE}${s.prefix}/brix/RESS-65`);
      list = await strips(p.mainFrame());
      if (list.some((x) => /^62,0/.test(x.text))) break;
      await p.waitForTimeout(500);
    }
    await shot(p, "sprites_status_list.png");
    checkStrips(list, "status list");
    assertEqual((await brokenPictures(p.mainFrame())).length, 0, "no broken picture");
  }],

  ["a synoptic page's resource list draws them too", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}/brix/SYN/SYN_S`);
    let layer = null;
    for (let i = 0; i < 150 && !layer; i++) {
      layer = p.frames().find((f) => /\/brix\/SYN\/SYN_S-5/.test(f.url()));
      if (!layer) await p.waitForTimeout(100);
    }
    assert(layer, `the view layer among ${p.frames().map((f) => f.url())}`);
    await layer.waitForLoadState("load");
    await shot(p, "sprites_synoptic.png");
    await layer.waitForFunction(() =>
      document.querySelectorAll("table[style*='height:25px;margin:0px;border:0px']").length >= 8);
    checkStrips(await strips(layer), "synoptic");
    assertEqual((await brokenPictures(layer)).length, 0, "no broken picture on the synoptic");
  }],

  ["the Sprite tab previews the sprite and takes a new style", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}/brix/RESS/Tank-4`);
    const style = p.locator("select[name=':brix.RESS.Tank.Sprite.Value']");
    await style.waitFor();
    assertEqual(await style.inputValue(), "1", "the tank style selected");
    // The styles are named in the station's language.
    assertEqual((await style.locator("option").allInnerTexts()).map((t) => t.trim()),
                ["Bargraphe", "Cuve", "Thermom\u00e8tre", "Jauge", "Cadran"], "the style names");
    const before = await strips(p.mainFrame());
    assert(before.length === 1 && /^62,0/.test(before[0].text), `one preview row (${JSON.stringify(before)})`);
    await shot(p, "sprites_tab_tank.png");
    // The thermometer style, posted with the page's form.
    await style.selectOption("2");
    const submit = p.locator("input[type=submit], [onclick*='submit']").first();
    if (await submit.count()) {
      await Promise.all([p.waitForNavigation(), submit.click()]);
    } else {
      await Promise.all([p.waitForNavigation(), style.evaluate((e) => e.form.submit())]);
    }
    await p.goto(`${BASE}${s.prefix}/brix/RESS/Tank-4`);
    assertEqual(await p.locator("select[name=':brix.RESS.Tank.Sprite.Value']").inputValue(), "2",
      "the thermometer style kept");
    const after = await strips(p.mainFrame());
    assert(after.length === 1 && after[0].pictures.some((src) => /LIB\.gif-2958193/.test(src)),
      `the thermometer's bulb drawn (${JSON.stringify(after.map((x) => x.pictures))})`);
    assertEqual((await brokenPictures(p.mainFrame())).length, 0, "no broken picture");
    await shot(p, "sprites_tab_thermometer.png");
  }],
];

run("sprites", () => stationPage(PORT), tests, closeBrowser);
