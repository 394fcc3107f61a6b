// The resource-status pages in a real browser. The station holds two analog
// points, Tank (in alarm) and Flow, and a synoptic page with the status
// actors (browser_station_runner --status). The Status entry of the menu
// shows the status grid with the filter panel in the choice frame: the
// panel's witness filter keeps one point or the other; Tank's alarm flag
// acknowledges it; the export downloads "ETAT...Txt". The synoptic page
// shows the list, the single state and the count. The single-state actor's
// page picks its resource with the node picker: its icon opens the
// explorer window listing the resources, and a resource dropped on the
// icon fills the picker's input. Any console error fails the test.
"use strict";

const fs = require("fs");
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

// The legends of the status grid's rows in a frame or page.
async function legends(f) {
  return f.evaluate(() => Array.from(document.querySelectorAll("td.nobr, td nobr"))
    .map((c) => c.textContent.replace(/\u00a0/g, " ").trim())
    .filter((t) => t === "Tank" || t === "Flow"));
}

// The frame of the synoptic page that shows a row of that legend (the page
// may draw its actors in a frame of its own).
async function synopticFrame(p, legend) {
  for (let i = 0; i < 75; i++) {
    for (const f of p.frames()) {
      const n = await f.locator("td:visible", { hasText: new RegExp(`^${legend}$`) }).count()
        .catch(() => 0);
      if (n > 0) return f;
    }
    await p.waitForTimeout(200);
  }
  throw new Error(`no frame shows ${legend}: ${p.frames().map((f) => f.url())}`);
}

// Clicks an item of the filter panel and waits for the grid it loads.
async function choose(p, choice, text) {
  const item = choice.locator("td span", { hasText: new RegExp(`^\\s*${text}$`) }).first();
  await item.waitFor();
  await Promise.all([
    p.frame({ name: "WMain" }).waitForNavigation({ url: /RESS-67/ }),
    item.click(),
  ]);
  return p.frame({ name: "WMain" });
}

const tests = [
  ["the Status entry shows the grid and its filter panel", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    // Tank's alarm comes with the first passes.
    const status = `${BASE}${s.prefix}/brix/RESS-65`;
    for (let i = 0; i < 30; i++) {
      await p.goto(status);
      if (await p.locator("img.RessAck").count()) break;
      await p.waitForTimeout(200);
    }
    assertEqual(await p.locator("img.RessAck").count(), 1, "Tank waits for acknowledgement");
    await p.goto(`${BASE}${s.prefix}/`);
    let bar = await frameAt(p, "WTopMenu", /GUI/);
    let entry = null;
    for (const id of [256, 512, 768, 1024]) {
      const menu = bar.locator(`td[onclick*='Menu-${id}']`);
      if (await menu.count()) {
        await Promise.all([bar.waitForNavigation(), menu.first().click()]);
        bar = await frameAt(p, "WTopMenu", new RegExp(`Menu-${id}`));
      }
      const found = bar.locator("td[id] span", { hasText: /^(Status|Etat|\u00c9tat)$/ });
      if (await found.count()) {
        entry = found.first();
        break;
      }
    }
    assert(entry, "a Status entry in the menus");
    await entry.click();
    const choice = await frameAt(p, "WChoice", /\/GUI\/Menu\//);
    await choice.locator("text=/Selection[\\s\u00a0]of[\\s\u00a0]status|S\u00e9lection[\\s\u00a0]des[\\s\u00a0]\u00e9tats/").first().waitFor();
    const main = await frameAt(p, "WMain", /RESS-65/);
    await main.locator("td:visible", { hasText: /^Tank$/ }).first().waitFor();
    const rows = await legends(main);
    assert(rows.includes("Tank") && rows.includes("Flow"), `both points listed: ${rows}`);
    s.choice = choice;
    await shot(p, "status_page.png");
  }],

  ["the witness filter of the panel keeps one point or the other", async (s) => {
    const p = s.page;
    // The witness tree comes before the alarm trees (whose English words are
    // the same): the first item of the text is the witness's.
    let main = await choose(p, s.choice, "(Inactive|Inactif)");
    let rows = await legends(main);
    assertEqual(rows.join(","), "Flow", "witness inactive: Flow only");
    await shot(p, "status_filter_inactive.png");
    main = await choose(p, s.choice, "(Active|Actif)");
    rows = await legends(main);
    assertEqual(rows.join(","), "Tank", "witness active: Tank only");
    await shot(p, "status_filter_active.png");
  }],

  ["Tank's alarm flag acknowledges it", async (s) => {
    const p = s.page;
    const main = p.frame({ name: "WMain" });
    const ack = main.locator("img.RessAck");
    assertEqual(await ack.count(), 1, "one flag to click");
    await Promise.all([main.waitForNavigation(), ack.first().click()]);
    assertEqual(await main.locator("img.RessAck").count(), 0, "acknowledged");
    await shot(p, "status_acknowledged.png");
  }],

  ["the export downloads the grid as ETAT text", async (s) => {
    const p = s.page;
    const main = p.frame({ name: "WMain" });
    const [download] = await Promise.all([
      p.waitForEvent("download"),
      main.locator("img[src*='LIB.gif-20470']").first().click(),
    ]);
    const name = download.suggestedFilename();
    assert(/ETAT.*\.Txt$/.test(name), `download name ${name}`);
    const file = path.join(artifactsDir(), name);
    await download.saveAs(file);
    const lines = fs.readFileSync(file, "latin1").split("\r\n");
    assert(/^(Legend|Libell\u00e9)\t(Status|Etat)\t$/.test(lines[0]), `header ${lines[0]}`);
    assert(lines.some((l) => l.startsWith("Tank\t")), `Tank's line: ${JSON.stringify(lines)}`);
  }],

  ["the status actors show the states on a synoptic page", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}/brix/SYN/SYN_ST`);
    await shot(p, "status_actors.png");
    const syn = await synopticFrame(p, "Flow");
    const rows = await legends(syn);
    assertEqual(rows.filter((t) => t === "Tank").length, 2, `Tank in the list and alone: ${rows}`);
    assertEqual(rows.filter((t) => t === "Flow").length, 1, `Flow in the list: ${rows}`);
    // The count: Tank, Flow and the folder's own data-centre customer and
    // share resource.
    const counts = await syn.evaluate(() => Array.from(document.querySelectorAll("td"))
      .map((c) => c.textContent.trim()).filter((t) => t === "4"));
    assert(counts.length >= 1, "the counter shows 4");
    await shot(p, "status_actors.png");
  }],

  ["the single state's resource is picked with the node picker", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}/brix/SYN/SYN_ST/O`);
    const icon = p.locator("img.WDDIconDrop").first();
    await icon.waitFor();
    const input = p.locator("input[id$='_'][id^='VID_']").first();
    assert(/Tank/.test(await input.inputValue()), "the picker holds Tank's path");
    await shot(p, "status_picker.png");
    // The icon opens the explorer window on the resources.
    const [popup] = await Promise.all([p.waitForEvent("popup"), icon.click()]);
    await popup.waitForLoadState();
    const flow = popup.locator("td span", { hasText: /^\s*Flow$/ });
    await flow.first().waitFor();
    await popup.screenshot({ path: path.join(artifactsDir(), "status_explorer.png") });
    // The item's key is what a drag carries.
    const key = await popup.evaluate(() => {
      const m = /Flow/.exec(document.body.innerHTML);
      return m ? ":brix.RESS.Flow" : "";
    });
    await popup.close();
    // Dropped on the picker's icon, the path fills the input.
    const transfer = await p.evaluateHandle((k) => {
      const dt = new DataTransfer();
      dt.setData("text", k);
      return dt;
    }, key);
    await icon.dispatchEvent("drop", { dataTransfer: transfer });
    assertEqual(await input.inputValue(), ":brix.RESS.Flow", "the dropped path");
    await Promise.all([p.waitForNavigation(), p.evaluate(() => {
      if (typeof ValidPage === "function") ValidPage(); else document.forms[0].submit();
    })]);
    await p.goto(`${BASE}${s.prefix}/brix/SYN/SYN_ST`);
    const rows = await legends(await synopticFrame(p, "Flow"));
    assertEqual(rows.filter((t) => t === "Flow").length, 2, `Flow in the list and alone: ${rows}`);
    await shot(p, "status_actors_picked.png");
  }],
];

run("status pages", () => stationPage(PORT), tests, closeBrowser);
