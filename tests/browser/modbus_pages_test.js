// A Modbus site's pages in a real browser: an installer adds an address
// range with the site's title-bar button, sets its kind and count on its
// parameters tab, and its memory map then lists the points with their
// addresses; a word of 16 bits shows its status template with its tags. Started by browser_station_runner with a Modbus site "MB"
// (class 616).
"use strict";

const { assert, assertEqual, run, logIn, stationPage, closeBrowser, shotFull: shot } =
  require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;

const tests = [
  ["the site's button adds a range under the site", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    await p.goto(`${BASE}${s.prefix}/brix/RESS/MB-13`);
    await shot(p, "modbus_site_parameters.png");
    const add = p.locator('input[title="Ajouter\u00a0une\u00a0plage"], img[title="Ajouter\u00a0une\u00a0plage"]');
    assertEqual(await add.count(), 1, "the add button");
    await Promise.all([p.waitForNavigation(), add.click()]);
    await p.goto(`${BASE}${s.prefix}/brix/RESS/MB-7`);
    const html = await p.content();
    const m = html.match(/\/brix\/RESS\/MB\/([A-Za-z0-9_]+)/);
    assert(m, "a range among the site's children");
    s.range = `${BASE}${s.prefix}/brix/RESS/MB/${m[1]}`;
  }],

  ["the range's kind and count set on its parameters tab", async (s) => {
    const p = s.page;
    await p.goto(`${s.range}-13`);
    const kind = p.locator('select[name$=".Kind"]');
    assertEqual(await kind.count(), 1, "the Family list");
    assertEqual(await kind.locator("option").count(), 12, "12 kinds without wake-up");
    await kind.selectOption("4");  // internal float
    const count = p.locator('input[name$=".Count"]');
    await count.fill("3");
    const address = p.locator('input[name$=".Address"]');
    await address.fill("100");
    await Promise.all([p.waitForNavigation(), count.press("Enter")]);
    assertEqual(await p.locator('select[name$=".Format"] option').count(), 4, "the word orders");
    await shot(p, "modbus_range_parameters.png");
  }],

  ["the memory map lists the points with their addresses", async (s) => {
    const p = s.page;
    await p.goto(`${s.range}-38`);
    const text = await p.locator("body").innerText();
    for (const a of ["0100H", "0102H", "0104H"]) assert(text.includes(a), `address ${a}: ${text}`);
    assert(!text.includes("0106H"), "three points only");
    await shot(p, "modbus_range_memory.png");
  }],

  ["a word's status template fills its tags in the memory map", async (s) => {
    const p = s.page;
    await p.goto(`${s.range}-13`);
    await p.locator('select[name$=".Kind"]').selectOption("8");  // words of 16 bits
    const count = p.locator('input[name$=".Count"]');
    await Promise.all([p.waitForNavigation(), count.press("Enter")]);
    await p.goto(`${s.range}/WORD000-41`);
    const tmpl = p.locator('input[name$=".HyperStatus"]');
    assertEqual(await tmpl.count(), 1, "the template's input");
    assertEqual(await tmpl.inputValue(), "^1", "the template on creation");
    const tags = (await p.locator("body").innerText()).replace(/\u00a0/g, " ");
    for (const t of ["Valeur de synthèse", "Valeur de la variable Export", "Valeur de la variable Import"]) {
      assert(tags.includes(t), `the tag ${t}: ${tags}`);
    }
    await tmpl.fill("E=^4 I=^5");
    await Promise.all([p.waitForNavigation(), tmpl.press("Enter")]);
    await shot(p, "modbus_word_status_format.png");
    await p.goto(`${s.range}-38`);
    const text = (await p.locator("body").innerText()).replace(/\u00a0/g, " ");
    assert(text.includes("E=00000000.00000000 I=00000000.00000000"), `the word's status: ${text}`);
    await shot(p, "modbus_word_memory.png");
  }],
];

run("modbus pages", () => stationPage(PORT), tests, closeBrowser);
