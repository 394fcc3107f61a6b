// The synoptic editor in a real browser: the editor frameset of the page
// SYN_1; an actor class dragged from the panel's class tree and dropped on
// the page makes an actor where it fell; the properties slide has the
// Groups row and the picture picker; in the design layer a drag moves
// it and the panel's Validate posts the new place, which a reload shows
// kept; a post without the session's token changes nothing; a viewer
// (level 2, below the page's edit level) gets the page and its posts
// change nothing.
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
    assertEqual(Object.keys(boxes).length, 7, "the fixture's actors");
    await shot(p, "synoptic_editor.png");
  }],

  ["the properties slide has the Groups row and the picture picker", async (s) => {
    const p = s.page;
    await showPanel(p);
    const slides = s.panel.locator("tr[onclick*='WMSlideOnClickHandler']");
    await slides.nth(1).click();
    const picture = s.panel.locator("input[name=':brix.SYN.SYN_1.PictURL']");
    await picture.waitFor({ state: "visible" });
    const text = (await s.panel.locator("body").innerText()).replace(/\u00a0/g, " ");
    assert(/Groupes de consultation des synoptiques|Synoptics Consulting Groups/.test(text),
      "the Groups row");
    // The icon beside the input opens the picture explorer.
    const icon = s.panel.locator("img[src*='159650'].WDDIconDrop");
    assertEqual(await icon.count(), 1, "the picture explorer's icon");
    await shot(p, "synoptic_editor_properties.png");
    const [popup] = await Promise.all([s.context.waitForEvent("page"), icon.click()]);
    await popup.waitForLoadState("load");
    assert(/\/brix\/\w+-7\?/.test(popup.url()), `the picture explorer: ${popup.url()}`);
    await popup.close();
    // The slide of the actor classes is the last one; the next test opens it.
    await showPanel(p);
    await slides.nth(1).click();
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
    const made = boxes.C_00020008;
    assert(made, `an eighth actor: ${JSON.stringify(boxes)}`);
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
    const actor = design.locator("#C_00020008");
    const b = await actor.boundingBox();
    await dragMouse(p, { x: b.x + 5, y: b.y + 5 }, { x: b.x + 5 + 40, y: b.y + 5 + 30 });
    const value = await design.evaluate(() => document.getElementById("C_00010008").value);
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
    const moved = (await actorBoxes(s.layout)).C_00020008;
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
    assertEqual(Object.keys(await actorBoxes(s.layout)).length, 8, "no ninth actor");
  }],

  ["a viewer gets the page, not the editor, and its drops make nothing", async (s) => {
    const q = await s.context.newPage();
    const prefix = await logIn(q, BASE, "Oper", "oper2");
    await q.goto(`${BASE}${prefix}/brix/SYN/SYN_1-1`);
    // The viewing page: its view layer, no panel and no layout layer.
    await frameMatching(q, /\/brix\/SYN\/SYN_1-5$/);
    assert(!q.frames().some((f) => /SYN_1-[238]$/.test(f.url())), "no editor frame");
    // A drop posted with the viewer's own token.
    await q.goto(`${BASE}${prefix}/brix/SYN/SYN_1-5`);
    const token = await q.evaluate(() => document.querySelector("input[name=VTOK]").value);
    for (const arg of [2, 3, 4]) {
      const status = await q.evaluate(async ([url, tok]) => {
        const r = await fetch(url, {
          method: "POST",
          headers: { "Content-Type": "application/x-www-form-urlencoded" },
          body: `BP_13=10.10.30.30.531&C_00010001=300.300.30.30&VTOK=${tok}`,
        });
        return r.status;
      }, [`${prefix}/brix/SYN/SYN_1-${arg}`, token]);
      assertEqual(status, 200, `the viewer's post to argument ${arg}`);
    }
    await q.close();
    await s.page.reload();
    s.layout = await frameMatching(s.page, /\/brix\/SYN\/SYN_1-3$/);
    const boxes = await actorBoxes(s.layout);
    assertEqual(Object.keys(boxes).length, 8, "no actor made by the viewer");
    assert(boxes.C_00020001.top !== 300, "the first actor not moved");
  }],
];

run("synoptic editor", () => stationPage(PORT), tests, closeBrowser);
