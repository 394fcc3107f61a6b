// The schematic of a resource's function blocks in a real browser: in the
// GUI frameset, the resource's view shows its block; the editor's class tree
// (in the side panel) gives two blocks dropped on the grid, Validate makes
// them; a click on an input pin and one on an output pin wire them, and
// after Validate the tree holds the link (the view's pin records say so); a
// block just dropped is wired before Validate; "Add a Trace" makes a trace
// block of the point; a resource dropped from the resource tree feeds a
// block's input; "Create a model" opens the models folder's form.
// Started by browser_station_runner --analog-point=P1 --resource=559:P2
// (BRIXY_HTTP_PORT).
"use strict";

const { assert, assertEqual, run, logIn, stationPage, closeBrowser, frameAt, shot, frameMatching,
  dragMouse } = require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;

// Opens the editor (the view's "Resource Conception" button).
async function openEditor(s) {
  const view = await frameMatching(s.page, /\/View-(256|513)$/);
  await Promise.all([
    view.waitForNavigation(),
    view.locator("img[src*='387257']").first().click(),
  ]);
  return frameMatching(s.page, /\/View-513$/);
}

async function validate(s, edit) {
  await Promise.all([
    edit.waitForNavigation(),
    edit.locator("[src*='LIB.gif-13444']").first().click(),
  ]);
  // The answer to the post is the read-only view.
  const view = await frameMatching(s.page, /\/View-513$/);
  await view.waitForFunction(() => window.gCanEdit === false);
  return view;
}

const tests = [
  ["the resource's view shows its own block", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    // The side panel shows the resources, as after the menu's entry.
    const choice = await frameAt(p, "WChoice", /./);
    await choice.goto(`${BASE}${s.prefix}/brix/RESS`);
    await p.evaluate(() => WChoiceShowHide(1));
    const main = await frameAt(p, "WMain", /./);
    await main.goto(`${BASE}${s.prefix}/brix/RESS/P1/View`);
    const view = await frameMatching(p, /\/View-256$/);
    await view.locator("div.WSchObj[data-id='.']").waitFor();
    await shot(p, "schematic_view.png");
  }],

  ["two blocks dragged from the class tree are made on Validate", async (s) => {
    const p = s.page;
    let edit = await openEditor(s);
    // The editor put its class tree into a slide of the side panel; the
    // panel shows that tree alone here.
    const choice = await frameAt(p, "WChoice", /./);
    await choice.goto(`${BASE}${s.prefix}/brix/RESS/P1/View-769`);
    const tree = await frameMatching(p, /\/View-769$/);
    // Open the first group of the palette, then drag its first class twice.
    await tree.locator("img.WTreeMark").first().click();
    const row = tree.locator("tr[draggable=true] td[style*='padding-left: 16px']").first();
    await row.waitFor({ state: "visible" });
    const grid = await edit.locator("#GrilleTab").boundingBox();
    for (const [cx, cy] of [[5, 5], [55, 25]]) {
      const src = await row.boundingBox();
      await dragMouse(p, { x: src.x + src.width / 2, y: src.y + src.height / 2 },
        { x: grid.x + cx * 10 + 5, y: grid.y + cy * 10 + 5 });
    }
    const dropped = await edit.locator("div.WSchObj").count();
    assert(dropped === 3, `the resource and two new blocks: ${dropped}`);
    await shot(p, "schematic_dropped.png");
    const view = await validate(s, edit);
    await view.locator("div.WSchObj[data-id='.FNCT.F0002']").waitFor();
    edit = await openEditor(s);
    s.edit = edit;
  }],

  ["an input wired to an output is linked in the tree", async (s) => {
    const p = s.page;
    const edit = s.edit;
    await edit.locator("div.WSchObj[data-id='.FNCT.F0002'] div.WSchIn").first().click();
    await edit.locator("div.WSchObj[data-id='.FNCT.F0001'] div.WSchOut").first().click();
    await edit.locator("svg polyline").first().waitFor({ state: "attached" });
    await shot(p, "schematic_wired.png");
    const view = await validate(s, edit);
    // The view's pin records come from the tree: F0002's input names
    // F0001's output.
    const html = await view.content();
    assert(/WAddNewObj\("\.FNCT\.F0002",[^\n]*\|\.FNCT\.F0001\|\.\w+\|/.test(html),
      "F0002's input linked to F0001");
    await view.locator("svg polyline").first().waitFor({ state: "attached" });
    await shot(p, "schematic_linked.png");
  }],

  ["a block dropped from the palette is wired before Validate", async (s) => {
    const p = s.page;
    const edit = await openEditor(s);
    const choice = await frameAt(p, "WChoice", /./);
    await choice.goto(`${BASE}${s.prefix}/brix/RESS/P1/View-769`);
    const tree = await frameMatching(p, /\/View-769$/);
    await tree.locator("img.WTreeMark").first().click();
    const row = tree.locator("tr[draggable=true] td[style*='padding-left: 16px']").first();
    await row.waitFor({ state: "visible" });
    const grid = await edit.locator("#GrilleTab").boundingBox();
    const src = await row.boundingBox();
    await dragMouse(p, { x: src.x + src.width / 2, y: src.y + src.height / 2 },
      { x: grid.x + 60 * 10 + 5, y: grid.y + 8 * 10 + 5 });
    // The new block shows its class's pins at once.
    const made = edit.locator("div.WSchObj[data-id='#1']");
    await made.locator("div.WSchIn").first().waitFor();
    await made.locator("div.WSchIn").first().click();
    await edit.locator("div.WSchObj[data-id='.FNCT.F0001'] div.WSchOut").first().click();
    await shot(p, "schematic_new_wired.png");
    const view = await validate(s, edit);
    const html = await view.content();
    assert(/WAddNewObj\("\.FNCT\.F0003",[^\n]*\|\.FNCT\.F0001\|\.\w+\|/.test(html),
      "the new block's input linked to F0001");
  }],

  ["a resource dropped from the resource tree feeds a block's input", async (s) => {
    const p = s.page;
    const edit = await openEditor(s);
    const choice = await frameAt(p, "WChoice", /./);
    await choice.goto(`${BASE}${s.prefix}/brix/RESS/P1/View-770`);
    const tree = await frameMatching(p, /\/View-770$/);
    const row = tree.locator("tr[draggable=true]", { hasText: /^\s*P2\s*$/ }).first();
    await row.waitFor({ state: "visible" });
    const grid = await edit.locator("#GrilleTab").boundingBox();
    const src = await row.boundingBox();
    await dragMouse(p, { x: src.x + src.width / 2, y: src.y + src.height / 2 },
      { x: grid.x + 2 * 10 + 5, y: grid.y + 16 * 10 + 5 });
    const other = edit.locator("div.WSchObj", { hasText: "P2" });
    await other.locator("div.WSchOut").first().waitFor();
    await edit.locator("div.WSchObj[data-id='.FNCT.F0001'] div.WSchIn").first().click();
    await other.locator("div.WSchOut").first().click();
    await shot(p, "schematic_resource_dropped.png");
    const view = await validate(s, edit);
    const html = await view.content();
    assert(/WAddNewObj\("\.FNCT\.F0001",[^\n]*\|[^|"]*P2\|\.\w+\|/.test(html),
      "F0001's input takes P2's output");
    // The view draws P2 beside the blocks, with the link.
    await view.locator("div.WSchObj", { hasText: "P2" }).waitFor();
    await shot(p, "schematic_resource_linked.png");
  }],

  ["Add a Trace makes a trace block of the point", async (s) => {
    const p = s.page;
    const view = await frameMatching(p, /\/View-(256|513)$/);
    await Promise.all([
      view.waitForNavigation(),
      view.locator("img[src*='2214237']").first().click(),
    ]);
    const edit = await frameMatching(p, /\/View-515(\?|$)/);
    await edit.waitForFunction(() => window.gCanEdit === true);
    const html = await edit.content();
    assert(/WAddNewObj\("\.FNCT\.F0004",[^\n]*\.In\|\d+\|136\|[^|]*\|\.Output\|[^\n]*,609,/.test(html),
      "an analog trace block recording the point's output");
    await edit.locator("div.WSchObj[data-id='.FNCT.F0004']").waitFor();
    await shot(p, "schematic_trace.png");
    // A link without the session's token adds nothing.
    const bare = await p.request.get(`${BASE}${s.prefix}/brix/RESS/P1/View-515`);
    assert(!/\.FNCT\.F0005/.test(await bare.text()), "no trace block from a bare link");
    s.edit = edit;
  }],

  ["Create a model opens the models folder's form for the point", async (s) => {
    const p = s.page;
    await s.edit.locator("img[src*='360142']").first().click();
    const form = await frameMatching(p, /\/System\/RModel-1\?NOD=/);
    const label = form.locator("input[name=C_00000000]");
    await label.waitFor();
    assertEqual(await label.inputValue(), "P1", "the form is the point's");
    await shot(p, "schematic_create_model.png");
  }],
];

run("schematic", () => stationPage(PORT), tests, closeBrowser);
