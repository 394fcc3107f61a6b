// The synoptic editor in a real browser: the editor frameset of the page
// SYN_1; an actor class dragged from the panel's class tree and dropped on
// the page makes an actor where it fell; in the design layer a drag moves
// it and the panel's Validate posts the new place, which a reload shows
// kept; a post without the session's token changes nothing.
// Started by browser_station_runner --synoptic (BRIXY_HTTP_PORT). Any
// console error fails the test.
"use strict";

const { assert, assertEqual, run, logIn, stationPage, closeBrowser, shot, frameMatching,
  dragMouse } = require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;

// The actors' divs of a layer: id -> {top, left, width, height}.
async function actorBoxes(layer) {
  return layer.evaluate(() => {
    const out = {};
    for (const d of document.querySelectorAll("div[id^=C_0002]")) {
      out[d.id] = { top: parseInt(d.style.top, 10), left: parseInt(d.style.left, 10),
        width: parseInt(d.style.width, 10), height: parseInt(d.style.height, 10) };
    }
    return out;
  });
}

// The panel folds away while the mouse is over the page; it comes back
// when the mouse leaves the page's layer.
async function showPanel(p) {
  await p.mouse.move(1000, 880, { steps: 4 });
  await p.mouse.move(1275, 895, { steps: 4 });
  await p.waitForFunction(() => document.getElementById("FrSWC").cols === "*,400");
  await p.waitForTimeout(100);
}

const tests = [
  ["the editor opens with the page, its layout layer and the panel", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    await p.goto(`${BASE}${s.prefix}/brix/SYN/SYN_1-1`);
    s.layout = await frameMatching(p, /\/brix\/SYN\/SYN_1-3$/);
    s.panel = await frameMatching(p, /\/brix\/SYN\/SYN_1-8$/);
    const boxes = await actorBoxes(s.layout);
    assertEqual(Object.keys(boxes).length, 5, "the fixture's actors");
    await shot(p, "synoptic_editor.png");
  }],

  ["a class dragged from the tree makes an actor where it is dropped", async (s) => {
    const p = s.page;
    // Open the slide of the actor classes, then drag "Text" onto the page.
    await showPanel(p);
    const slides = s.panel.locator("tr[onclick*='WMSlideOnClickHandler']");
    const count = await slides.count();
    await slides.nth(count - 1).click();
    const row = s.panel.locator("tr[draggable=true]", { hasText: /^\s*Texte?\s*$/ }).first();
    await row.waitFor({ state: "visible" });
    const src = await row.boundingBox();
    const layerFrame = await s.layout.frameElement();
    const box = await layerFrame.boundingBox();
    // Dropped 300 px right and 250 px down in the layer.
    await Promise.all([
      s.layout.waitForNavigation(),
      dragMouse(p, { x: src.x + src.width / 2, y: src.y + src.height / 2 },
        { x: box.x + 300, y: box.y + 250 }),
    ]);
    s.layout = await frameMatching(p, /\/brix\/SYN\/SYN_1-3$/);
    const boxes = await actorBoxes(s.layout);
    const made = boxes.C_00020006;
    assert(made, `a sixth actor: ${JSON.stringify(boxes)}`);
    assert(Math.abs(made.left - 300) <= 2 && Math.abs(made.top - 250) <= 2,
      `at the drop: ${JSON.stringify(made)}`);
    await shot(p, "synoptic_editor_dropped.png");
  }],

  ["a drag in the design layer moves the actor and Validate keeps it", async (s) => {
    const p = s.page;
    // "Format" of the panel's title bar turns the layer into the design layer.
    await showPanel(p);
    await Promise.all([
      s.layout.waitForNavigation().catch(() => {}),
      s.panel.locator("img[src*='148569']").first().click(),
    ]);
    const design = await frameMatching(p, /\/brix\/SYN\/SYN_1-4$/);
    const actor = design.locator("#C_00020006");
    const b = await actor.boundingBox();
    await dragMouse(p, { x: b.x + 5, y: b.y + 5 }, { x: b.x + 5 + 40, y: b.y + 5 + 30 });
    const value = await design.evaluate(() => document.getElementById("C_00010006").value);
    assert(/^280\.340\.\d+\.\d+$/.test(value), `the position carried: ${value}`);
    // Validate (the panel's title action 12) posts the layer, then reloads.
    await showPanel(p);
    await Promise.all([
      s.panel.waitForNavigation(),
      s.panel.locator("img[src*='13444']").first().click(),
    ]);
    await p.reload();
    s.layout = await frameMatching(p, /\/brix\/SYN\/SYN_1-3$/);
    s.panel = await frameMatching(p, /\/brix\/SYN\/SYN_1-8$/);
    const moved = (await actorBoxes(s.layout)).C_00020006;
    assertEqual(`${moved.top}.${moved.left}`, "280.340", "the new place after a reload");
    await shot(p, "synoptic_editor_moved.png");
  }],

  ["a post without the session's token makes nothing", async (s) => {
    // Sent from outside the page's frames, which may be reloading.
    const r = await s.page.request.post(`${BASE}${s.prefix}/brix/SYN/SYN_1-3`, {
      headers: { "Content-Type": "application/x-www-form-urlencoded" },
      data: "BP_13=10.10.30.30.531",
    });
    assertEqual(r.status(), 200, "the post answered");
    await s.page.reload();
    s.layout = await frameMatching(s.page, /\/brix\/SYN\/SYN_1-3$/);
    assertEqual(Object.keys(await actorBoxes(s.layout)).length, 6, "no seventh actor");
  }],
];

run("synoptic editor", () => stationPage(PORT), tests, closeBrowser);
