// The unit-code tag editor of a resource in a real browser: the drop-down
// lists open on a click, an entry picked submits the form, and the page then
// shows the code the user picked (quantity, unit name, multiple, material,
// family filter). Started by browser_station_runner with an analog point
// "Meter" in the resource folder (BRIXY_HTTP_PORT).
"use strict";

const path = require("path");
const { assert, assertEqual, run, logIn, stationPage, closeBrowser, artifactsDir } =
  require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;

// Opens the selector's list and picks the entry with that text; the page
// submits and comes back.
async function pick(p, selector, text) {
  await p.click(`#VUMSelect${selector} p`);
  const list = p.locator(`#VUMList${selector}`);
  await list.waitFor({ state: "visible" });
  const entry = list.locator("li", { has: p.locator("a", { hasText: text }) }).first();
  await Promise.all([p.waitForNavigation(), entry.click()]);
}

async function values(p) {
  return p.evaluate(() => {
    const v = (n) => { const e = document.getElementById(`VUMValue${n}`); return e ? e.value : null; };
    return { grd: v("Grd"), unit: v("Unit"), multi: v("Multi"), material: v("Material"),
             tag: document.querySelector("nobr") ? document.querySelector("nobr").textContent : "" };
  });
}

const tests = [
  ["the tag page shows the editor with its lists closed", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    s.url = `${BASE}${s.prefix}/brix/RESS/Meter-1039?VUMEdit=15`;
    await p.goto(s.url);
    assert(await p.locator("#VUM").isVisible(), "the editor table");
    for (const n of ["Fam", "Grd", "Unit", "Material", "Type", "Function"]) {
      assert(await p.locator(`#VUMSelect${n}`).isVisible(), `selector ${n}`);
      assert(!(await p.locator(`#VUMList${n}`).isVisible()), `list ${n} closed`);
    }
    const css = await p.evaluate(() => getComputedStyle(document.getElementById("VUMSelectGrd")).width);
    assertEqual(css, "200px", "the built-in style sheet styles the selectors");
  }],

  ["picking a quantity writes its base unit", async (s) => {
    const p = s.page;
    await pick(p, "Grd", "Volume");
    const v = await values(p);
    assertEqual(v.grd, "22", "quantity");
    assertEqual(v.multi, "43", "unit key (cubic metre)");
    assert(v.tag.startsWith("m\u00b3"), `tag text ${v.tag}`);
  }],

  ["picking a unit name and a multiple", async (s) => {
    const p = s.page;
    await pick(p, "Unit", "Litre");
    assertEqual((await values(p)).multi, "32", "litre");
    await p.click("#VUMSelectMulti p");
    await p.locator("#VUMListMulti").waitFor({ state: "visible" });
    await p.screenshot({ path: path.join(artifactsDir(), "tag_editor_open_list.png") });
    const entry = p.locator("#VUMListMulti li", { has: p.locator("a", { hasText: /^hl$/ }) });
    await Promise.all([p.waitForNavigation(), entry.click()]);
    const v = await values(p);
    assertEqual(v.multi, "33", "hectolitre");
    assert(v.tag.startsWith("hl,"), `tag text ${v.tag}`);
  }],

  ["picking a material keeps the unit", async (s) => {
    const p = s.page;
    await pick(p, "Material", "Eau");
    const v = await values(p);
    assertEqual(v.material, "1", "water");
    assertEqual(v.multi, "33", "still hectolitre");
    await p.screenshot({ path: path.join(artifactsDir(), "tag_editor.png") });
  }],

  ["a family filter drops a unit outside it and narrows the quantities", async (s) => {
    const p = s.page;
    await pick(p, "Fam", /^Energ(y|ie)$/);
    const v = await values(p);
    assertEqual(v.grd, "0", "the unit became Undefined");
    const title = await p.locator("#VUMSelectFam p img").getAttribute("title");
    assert(/Energ(y|ie)/.test(title || ""), `filter shown (${title})`);
    const quantities = await p.locator("#VUMListGrd li a").allTextContents();
    assert(!quantities.includes("Volume"), `no Volume in the energy family: ${quantities}`);
    assert(quantities.some((q) => /^Energ(y|ie)$/.test(q)), `Energy offered: ${quantities}`);
    // Back to all families: the filter goes, the unit stays.
    await pick(p, "Fam", "Tout afficher");
    const after = await p.locator("#VUMListGrd li a").allTextContents();
    assert(after.includes("Volume"), "every quantity again");
  }],

  ["a read-only tag page has no lists", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}/brix/RESS/Meter-1039?VUMEdit=0`);
    assertEqual(await p.locator("#VUM ul").count(), 0, "lists");
    assert(await p.locator("#VUMSelectGrd p.Disable").isVisible(), "read-only quantity");
  }],
];

run("tag editor", () => stationPage(PORT), tests, closeBrowser);
