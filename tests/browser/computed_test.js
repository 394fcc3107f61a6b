// The computed resources in a real browser: a transfer law, a counter and
// an action schedule are added from the resource tree's add panel (their
// categories Measure and Planification); the law's curve shows as a table
// of coordinates and as a graph, a point moved in the table is kept, and
// the counter's and the schedule's parameters show. Started by
// browser_station_runner (BRIXY_HTTP_PORT). Any console error fails the
// test.
"use strict";

const { assert, assertEqual, run, logIn, stationPage, closeBrowser, frameAt, shot, dragMouse } =
  require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const MEASURE = /^\s*(Mesure|Measure)$/;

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
  await cat.locator("img.WTreeMark").click();
  // The kind among the open category's entries: a closed category's
  // entries (a meter site or a counter whose label holds "Compteur") are
  // not clickable.
  await choice.locator("span:visible", { hasText: kind }).first().click();
  await Promise.all([choice.waitForNavigation(), choice.locator("#RessAdd").click()]);
  const added = (await treeResources(choice)).filter((t) => /^R\d{5}$/.test(t) && !before.includes(t));
  assertEqual(added.length, 1, `one new resource (${kind})`);
  return added[0];
}

const tests = [
  ["a transfer law, a counter and an action schedule are added", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    // The Resources entry of the menus opens the tree with its add panel.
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
    s.law = await addFromPanel(p, MEASURE, /Loi.de.transfert|Transfert.law/);
    s.counter = await addFromPanel(p, MEASURE, /Compteur|Counter/);
    s.plan = await addFromPanel(p, /^\s*Planification$/, /Programmation|Action.schedule/);
    await shot(p, "computed_added.png");
  }],

  ["the law's coordinates and graph show the curve", async (s) => {
    const p = s.page;
    const base = `${BASE}${s.prefix}/brix/RESS/${s.law}`;
    await p.goto(`${base}-11`);
    const table = p.locator("#LTCoordinates");
    assert(await table.isVisible(), "the coordinates table");
    assert(await table.locator("input[type=checkbox]").count() >= 10, "the used boxes");
    await shot(p, "transfer_law_coordinates.png");
    await p.goto(`${base}-12`);
    const graph = p.locator("#LTGraph");
    assert(await graph.isVisible(), "the graph");
    // The curve's points are the draggable control's, over the grid.
    await p.locator("#LTCurve svg").waitFor();
    assert(await p.locator("#LTCurve circle").count() >= 2, "the curve's points");
    await shot(p, "transfer_law_graph.png");
  }],

  ["a point moved in the table is kept", async (s) => {
    const p = s.page;
    const base = `${BASE}${s.prefix}/brix/RESS/${s.law}`;
    await p.goto(`${base}-11`);
    // Point 10's x: field point x 256 + column 2 + 3, group 1.
    const field = `C_${String(10 * 256 + 5).padStart(4, "0")}0001`;
    await p.fill(`input[name="${field}"]`, "40");
    await Promise.all([p.waitForNavigation(), p.click('input[name="BP_12"]')]);
    await p.goto(`${base}-11`);
    assertEqual(await p.locator(`input[name="${field}"]`).inputValue(), "40", "x of point 10");
  }],

  ["a point dragged on the graph is kept", async (s) => {
    const p = s.page;
    const base = `${BASE}${s.prefix}/brix/RESS/${s.law}`;
    await p.goto(`${base}-12`);
    // Point 10 (40;20, at the top right): an end point moves only along Y;
    // 50 px down of 200 px for the range -10..20 is 7.5 lower.
    const point = p.locator("#LTCurve circle").last();
    const box = await point.boundingBox();
    assert(box, "point 10 on the graph");
    const from = { x: box.x + box.width / 2 - 2, y: box.y + box.height / 2 + 2 };
    await dragMouse(p, from, { x: from.x - 40, y: from.y + 50 });
    const posted = await p.locator('input[name="C_00130001"]').inputValue();
    assertEqual(posted, "40|12.5", "the moved point's field");
    await shot(p, "transfer_law_dragged.png");
    await Promise.all([p.waitForNavigation(), p.click('input[name="BP_12"]')]);
    await p.goto(`${base}-11`);
    const y10 = `C_${String(10 * 256 + 6).padStart(4, "0")}0001`;
    assertEqual(await p.locator(`input[name="${y10}"]`).inputValue(), "12,5", "y of point 10");
  }],

  ["the counter's and the schedule's parameters show", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}/brix/RESS/${s.counter}-13`);
    assert(await p.locator(`select[name=":brix.RESS.${s.counter}.Fall"]`).isVisible(),
           "the counting kind");
    await shot(p, "counter_parameters.png");
    await p.goto(`${BASE}${s.prefix}/brix/RESS/${s.plan}-13`);
    assert(await p.locator("text=/Exporter.la.liste.des.actions/").count() >= 1, "the export row");
    await shot(p, "action_schedule_parameters.png");
  }],
];

run("computed resources", () => stationPage(PORT), tests, closeBrowser);
