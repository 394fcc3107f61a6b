// The computed resources in a real browser: a transfer law is added from
// the resource tree's add panel (category Measure), its curve shows as a
// table of coordinates and as a graph, a point moved in the table is kept,
// and a counter's and an action schedule's parameters show. Started by
// browser_station_runner (BRIXY_HTTP_PORT). Any console error fails the
// test.
"use strict";

const path = require("path");
const { assert, assertEqual, run, artifactsDir, logIn, stationPage, closeBrowser, frameAt } =
  require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;

async function shot(p, name) {
  const file = path.join(artifactsDir(), name);
  await p.screenshot({ path: file });
  console.log(`     screenshot: ${file}`);
}

async function treeResources(frame) {
  return frame.evaluate(() => Array.from(document.querySelectorAll("td span"))
    .map((s) => s.textContent.replace(/\u00a0/g, " ").trim()));
}

// Adds a resource of the kind from the add panel; its name.
async function addFromPanel(p, s, category, kind) {
  await p.goto(s.choiceUrl);
  const choice = p.mainFrame();
  const before = await treeResources(choice);
  await choice.locator("text=Add A Resource").click();
  const cat = choice.locator("td", { has: choice.locator("span", { hasText: category }) }).last();
  await cat.locator("img.WTreeMark").click();
  await choice.locator("span", { hasText: kind }).first().click();
  await Promise.all([choice.waitForNavigation(), choice.locator("#RessAdd").click()]);
  const added = (await treeResources(choice)).filter((t) => /^R\d{5}$/.test(t) && !before.includes(t));
  assertEqual(added.length, 1, "one new resource");
  return added[0];
}

const tests = [
  ["a transfer law is added from the panel", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    s.choiceUrl = `${BASE}${s.prefix}/GUI/Menu/RESS`;
    // The resource tree with its add panel: the folder's choice page.
    await p.goto(`${BASE}${s.prefix}/brix/RESS-34`);
    s.choiceUrl = p.url();
    s.law = await addFromPanel(p, s, /^\s*(Mesure|Measure)$/, /Loi de transfert|Transfert law/);
  }],

  ["its coordinates and its graph show the curve", async (s) => {
    const p = s.page;
    const base = `${BASE}${s.prefix}/brix/RESS/${s.law}`;
    await p.goto(`${base}-11`);
    const table = p.locator("#LTCoordinates");
    assert(await table.isVisible(), "the coordinates table");
    assertEqual(await table.locator("input[type=checkbox]").count() >= 10, true, "used boxes");
    await shot(p, "transfer_law_coordinates.png");
    await p.goto(`${base}-12`);
    const graph = p.locator("#LTGraph");
    assert(await graph.isVisible(), "the graph");
    assertEqual(await graph.locator("circle").count() >= 2, true, "the curve's points");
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
    await p.goto(`${base}-13`);
    await p.goto(`${base}-11`);
    assertEqual(await p.locator(`input[name="${field}"]`).inputValue(), "40", "x of point 10");
  }],

  ["a counter and an action schedule show their parameters", async (s) => {
    const p = s.page;
    const counter = await addFromPanel(p, s, /^\s*(Mesure|Measure)$/, /Compteur|Counter/);
    await p.goto(`${BASE}${s.prefix}/brix/RESS/${counter}-13`);
    assert(await p.locator(`select[name=":brix.RESS.${counter}.Fall"]`).isVisible(), "kind select");
    await shot(p, "counter_parameters.png");
    const plan = await addFromPanel(p, s, /^\s*Planification$/, /Programmation|Action schedule/);
    await p.goto(`${BASE}${s.prefix}/brix/RESS/${plan}-13`);
    assert(await p.locator("text=Export action list").count() >= 1, "the export row");
    await shot(p, "action_schedule_parameters.png");
  }],
];

run("computed resources", () => stationPage(PORT), tests, closeBrowser);
