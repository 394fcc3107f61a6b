// An import/export site and point made from the pages in a real browser: a
// Modbus site and a digital point are added from the resource tree's add
// panel, the point is moved under the site from the site's children tab;
// its output is forced from its page, whose status then shows the forced
// output, the witness and the exchange state (statistics), in French and
// in English. Started by browser_station_runner (BRIXY_HTTP_PORT). Any
// console error fails the test.
"use strict";

const { assert, assertEqual, run, logIn, stationPage, closeBrowser, frameAt, shotFull: shot } =
  require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;

async function treeResources(frame) {
  return frame.evaluate(() => Array.from(document.querySelectorAll("td span"))
    .map((s) => s.textContent.replace(/\u00a0/g, " ").trim()));
}

// Adds a resource of the kind from the add panel of the choice frame; its
// name.
async function addFromPanel(p, category, kind) {
  const choice = p.frame({ name: "WChoice" });
  const before = await treeResources(choice);
  await choice.locator("text=Ajouter une ressource").click();
  const cat = choice.locator("td", { has: choice.locator("span", { hasText: category }) }).last();
  const item = choice.locator("span:visible", { hasText: kind });  // blanks are &nbsp;
  // A category may stand open already.
  if (!(await item.count())) await cat.locator("img.WTreeMark").first().click();
  await item.first().click();
  await Promise.all([choice.waitForNavigation(), choice.locator("#RessAdd").click()]);
  const added = (await treeResources(choice)).filter((t) => /^R\d{5}$/.test(t) && !before.includes(t));
  assertEqual(added.length, 1, `one new resource (${kind})`);
  return added[0];
}

async function openResourcesMenu(p) {
  let bar = await frameAt(p, "WTopMenu", /GUI/);
  let entry = null;
  for (const id of [512, 256, 768, 1024]) {
    const menu = bar.locator(`td[onclick*='Menu-${id}']`);
    if (await menu.count()) {
      await Promise.all([bar.waitForNavigation(), menu.first().click()]);
      bar = await frameAt(p, "WTopMenu", new RegExp(`Menu-${id}`));
    }
    const found = bar.locator("td[id] span", { hasText: /^Ressources$|^Resources$/ });
    if (await found.count()) {
      entry = found.first();
      break;
    }
  }
  assert(entry, "a Resources entry in the menus");
  await entry.click();
  const choice = await frameAt(p, "WChoice", /\/GUI\/Menu\//);
  await choice.locator("text=Ajouter une ressource").waitFor();
}

const tests = [
  ["a site and a digital point are added from the add panel", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    s.res = `${BASE}${s.prefix}/brix/RESS`;
    await openResourcesMenu(p);
    s.site = await addFromPanel(p, /^\s*(Ressources|Resources)$/, /Site\sModbus|Modbus\sSite/);
    s.point = await addFromPanel(p, /^\s*(Communication\sVOP|VOP\scommunication)$/,
                                 /Import\/Export\sdigital|Digital\sImport\/Export/);
    await shot(p, "ie_points_added.png");
  }],

  ["the point moves under the site from its children tab", async (s) => {
    const p = s.page;
    await p.goto(`${s.res}/${s.site}-7`);
    const row = p.locator("div.WDDDropSubmit");
    assertEqual(await row.count(), 1, "the drop row");
    const path = `:brix.RESS.${s.point}`;
    const data = await p.evaluateHandle((what) => {
      const t = new DataTransfer();
      t.setData("text", what);
      return t;
    }, path);
    await Promise.all([p.waitForNavigation(), row.dispatchEvent("drop", { dataTransfer: data })]);
    await p.goto(`${s.res}/${s.site}-7`);
    const link = p.locator(`a[href*="/brix/RESS/${s.site}/${s.point}"]`);
    assert(await link.count() >= 1, "the point among the site's children");
    s.url = `${s.res}/${s.site}/${s.point}`;
  }],

  ["its output forced from its page shows with the witness and the statistics", async (s) => {
    const p = s.page;
    await p.goto(`${s.url}-10`);
    const name = `:brix.RESS.${s.site}.${s.point}.OutManual`;
    const forcing = p.locator(`select[name="${name}"]`);
    assertEqual(await forcing.count(), 1, "the import side's forcing");
    const kind = (await p.content()).replace(/&nbsp;/g, " ");
    assert(/Type :|Kind:/.test(kind), "the point's kind");
    assert(/Entrée :|Input:/.test(kind), "the point's input");
    await forcing.selectOption("1");
    await Promise.all([p.waitForNavigation(), p.click('input[name="BP_12"]')]);
    // The cycle takes the forcing: Output true, and with the witness mode
    // on Import or Output the output's legend shows in the status.
    let text = "";
    for (let i = 0; i < 20; ++i) {
      await p.goto(`${s.url}-10`);
      text = (await p.content()).replace(/&nbsp;/g, " ");
      if (await p.locator(`select[name="${name}"]`).inputValue() === "1") break;
      await p.waitForTimeout(250);
    }
    await shot(p, "ie_point_forced.png");
    assertEqual(await p.locator(`select[name="${name}"]`).inputValue(), "1", "forcing kept");
    assert(/Forcé manuel: ON|Forced in Manual Mode: ON/.test(text), "the forced choice");
    assert(/Témoin|Witness/.test(text), "the witness row");
    assert(/Alarme (in)?active|(In)?active alarm/.test(text), "the witness state");
    await p.goto(`${s.url}-11`);
    text = (await p.content()).replace(/&nbsp;/g, " ");
    assert(/Statistiques d'export|Export statistics/.test(text), "export statistics");
    assert(/Statistiques d'import|Import statistics/.test(text), "import statistics");
    await shot(p, "ie_point_statistics.png");
  }],
];

run("import/export points", () => stationPage(PORT), tests, closeBrowser);
