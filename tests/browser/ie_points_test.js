// An import/export site and point made from the pages in a real browser: a
// Modbus site and a digital point are added from the resource tree's add
// panel, the point is moved under the site from the site's children tab;
// its output is forced from its page, whose status then shows the forced
// output, the witness and the exchange state (statistics), in French and
// in English. Started by browser_station_runner (BRIXY_HTTP_PORT). Any
// console error fails the test.
"use strict";

const { assert, assertEqual, run, logIn, stationPage, closeBrowser, shotFull: shot } =
  require("./lib/harness");
const { addResource } = require("./lib/clicks");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;

const tests = [
  ["a site and a digital point are added from the add panel", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    s.res = `${BASE}${s.prefix}/brix/RESS`;
    const add = "Ajouter une ressource";
    s.site = await addResource(p, "Ressources", add, "Site Modbus");
    s.point = await addResource(p, "Ressources", add, "Import/Export digital", "Communication VOP");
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

  ["a real point's chains are drawn in place with their editors", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}/`);  // back to the frameset
    const add = "Ajouter une ressource";
    const point = await addResource(p, "Ressources", add, "Import/Export r\u00e9el", "Communication VOP");
    await p.goto(`${s.res}/${point}-40`);
    const boxes = p.locator("div.IEChain");
    assertEqual(await boxes.count(), 2, "the export and the import chains");
    const name = `:brix.RESS.${point}.InFA`;
    const a = p.locator(`input[name="${name}"]`);
    assertEqual(await a.count(), 1, "the export conversion's a");
    // Each editor stands inside its chain's box.
    const [box, field] = [await boxes.first().boundingBox(), await a.boundingBox()];
    assert(field.x >= box.x && field.x + field.width <= box.x + box.width + 1 &&
           field.y >= box.y && field.y + field.height <= box.y + box.height,
           `a inside the export chain (${JSON.stringify(box)} ${JSON.stringify(field)})`);
    const text = (await p.content()).replace(/&nbsp;/g, " ");
    assert(/Préparation de la procédure d&#39;export|Préparation de la procédure d'export/.test(text),
           "the export chain's caption");
    await a.fill("2");
    await Promise.all([p.waitForNavigation(), p.click('input[name="BP_12"]')]);
    await p.goto(`${s.res}/${point}-40`);
    assertEqual(await p.locator(`input[name="${name}"]`).inputValue(), "2", "a kept");
    await shot(p, "ie_point_chains.png");
  }],
];

run("import/export points", () => stationPage(PORT), tests, closeBrowser);
