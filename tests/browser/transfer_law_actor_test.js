// The transfer law on a synoptic page in a real browser. The station holds
// the transfer law Law (default curve -10;-10 .. 30;20, Y range -10..20)
// and the synoptic page SYN_LT with two modifiable actors of kind
// "Resource graph" bound to it: G draws the curve as a graph, T as the
// coordinates table (browser_station_runner --transfer-law). A point
// dragged on G and let go is posted at once and the law's own coordinates
// page shows it moved; a value typed in T and sent with Enter changes the
// law too; G's parameter page follows its representation. Any console
// error fails the test.
"use strict";

const { assert, assertEqual, run, logIn, stationPage, closeBrowser, frameMatching, shot,
  dragMouse } = require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const SYN = "/brix/SYN/SYN_LT";
const LAW = "/brix/RESS/Law";

// A table field of point n, column c (2 x, 3 y): its first number.
const field = (n, c) => String(n * 256 + c + 3).padStart(4, "0");

// The view layer of the synoptic page, once both actors are drawn.
async function viewLayer(p) {
  const f = await frameMatching(p, /SYN_LT-5/);
  await f.locator("[id^=LTCurve_] circle").last().waitFor();
  await f.locator("[id^=LTCoordinates_]").waitFor();
  return f;
}

// The law's own coordinates page: the value of point n's coordinate c.
async function lawValue(p, prefix, n, c) {
  await p.goto(`${BASE}${prefix}${LAW}-11`);
  return p.locator(`input[name="C_${field(n, c)}0001"]`).inputValue();
}

const tests = [
  ["the actors draw the law's graph and table", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    await p.goto(`${BASE}${s.prefix}${SYN}`);
    const f = await viewLayer(p);
    assert(await f.locator("svg[id^=LTGraph_]").isVisible(), "the graph's grid");
    assertEqual(await f.locator("[id^=LTCurve_] circle").count(), 2, "the curve's two points");
    const y10 = f.locator(`[id^=LTCoordinates_] input[name^="C_${field(10, 3)}"]`);
    assertEqual(await y10.inputValue(), "20", "y of point 10 in the table");
    await shot(p, "transfer_law_actor.png");
  }],

  ["a point dragged on the graph changes the law", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}${SYN}`);
    const f = await viewLayer(p);
    // Point 10 (30;20, top right) moves only along Y: 50 px down of 200 px
    // for the range -10..20 is 7.5 lower.
    const box = await f.locator("[id^=LTCurve_] circle").last().boundingBox();
    assert(box, "point 10 on the graph");
    const from = { x: box.x + box.width / 2 - 2, y: box.y + box.height / 2 + 2 };
    await Promise.all([f.waitForNavigation(), dragMouse(p, from, { x: from.x, y: from.y + 50 })]);
    const after = await viewLayer(p);
    const y10 = after.locator(`[id^=LTCoordinates_] input[name^="C_${field(10, 3)}"]`);
    assertEqual(await y10.inputValue(), "12,5", "y of point 10 in the table actor");
    await shot(p, "transfer_law_actor_dragged.png");
    assertEqual(await lawValue(p, s.prefix, 10, 3), "12,5", "y of point 10 of the law");
  }],

  ["a value typed in the table changes the law", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}${SYN}`);
    const f = await viewLayer(p);
    const x10 = f.locator(`[id^=LTCoordinates_] input[name^="C_${field(10, 2)}"]`);
    await x10.fill("40");
    await Promise.all([f.waitForNavigation(), x10.press("Enter")]);
    const after = await viewLayer(p);
    assertEqual(await after.locator(`[id^=LTCoordinates_] input[name^="C_${field(10, 2)}"]`)
      .inputValue(), "40", "x of point 10 in the table actor");
    await shot(p, "transfer_law_actor_typed.png");
    assertEqual(await lawValue(p, s.prefix, 10, 2), "40", "x of point 10 of the law");
  }],

  ["the graph actor's parameter page follows its representation", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}${SYN}/G`);
    const representation = p.locator('select[name$=".Param.Reduced"]');
    await representation.waitFor();
    assert(await p.locator('input[name$=".Param.GraphWidth"]').count() === 1, "the graph width");
    assert(await p.locator('input[name$=".Param.FrameColor"]').count() === 0, "no border colour");
    await shot(p, "transfer_law_actor_params.png");
    await Promise.all([p.waitForNavigation(), representation.selectOption("1")]);
    // Saving the page keeps the actor bound to the law.
    await p.locator('input[name$=".Param.FrameColor"]').waitFor();
    assertEqual(await p.locator('input[name$="G.Path"]').first().inputValue(), ":brix.RESS.Law",
      "the bound law");
    assert(await p.locator('input[name$=".Param.GraphWidth"]').count() === 0, "no graph width");
    await shot(p, "transfer_law_actor_params_table.png");
  }],
];

run("transfer law actor", () => stationPage(PORT), tests, closeBrowser);
