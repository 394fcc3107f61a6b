// The resource folder in a real browser: the Resources entry of the menu
// shows the resource tree with its add panel in the choice frame; an
// analog point is added from the panel, driven into alarm (its thresholds
// and forced value posted to its page with the session's token), and then
// acknowledged from the status page, whose export downloads a TAB-separated
// text. Started by browser_station_runner (BRIXY_HTTP_PORT). Any console
// error fails the test.
"use strict";

const fs = require("fs");
const path = require("path");
const { assert, assertEqual, run, artifactsDir, logIn, stationPage, closeBrowser, frameAt, shot } =
  require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const ANALOG = /Variable.analogique|Analogue.variable/;

// The resource names the tree shows (keys of its items are full paths).
async function treeResources(frame) {
  return frame.evaluate(() => Array.from(document.querySelectorAll("td span"))
    .map((s) => s.textContent.replace(/\u00a0/g, " ").trim()));
}

const tests = [
  ["the Resources entry shows the tree and the add panel", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    let bar = await frameAt(p, "WTopMenu", /GUI/);
    // The Resources entry sits in one of the menus: select each until shown.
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
    await choice.locator("text=Liste des ressources").waitFor();
    assert(await choice.locator("text=Ajouter une ressource").count() === 1, "the add panel's slide");
    s.choiceUrl = choice.url();
    await shot(p, "ress_tree.png");
  }],

  ["an analog point is added from the panel", async (s) => {
    const p = s.page;
    const choice = p.frame({ name: "WChoice" });
    const before = await treeResources(choice);
    await choice.locator("text=Ajouter une ressource").click();
    // The category opens on its mark; the kind is picked by a click.
    const category = choice.locator("td", { has: choice.locator("span", { hasText: /^\s*Variable$/ }) }).last();
    await category.locator("img.WTreeMark").click();
    await choice.locator("span", { hasText: ANALOG }).first().click();
    await shot(p, "ress_add_panel.png");
    await Promise.all([choice.waitForNavigation(), choice.locator("#RessAdd").click()]);
    const after = await treeResources(choice);
    const added = after.filter((t) => /^R\d{5}$/.test(t) && !before.includes(t));
    assertEqual(added.length, 1, `one new resource in the tree (${after})`);
    s.point = added[0];
    await shot(p, "ress_tree_added.png");
  }],

  ["the point driven into alarm is acknowledged from the status list", async (s) => {
    const p = s.page;
    // The status list of every resource (the Status entry's page).
    const status = `${BASE}${s.prefix}/brix/RESS-65`;
    await p.goto(status);
    const token = await p.locator("input[name=VTOK]").first().getAttribute("value");
    assert(token, "the session's token");
    // Alarm management on, a high threshold of 10, a forced value of 50.
    const at = `:brix.RESS.${s.point}`;
    const res = await p.request.post(
      `${BASE}${s.prefix}/brix/RESS/${s.point}?${at}.WAlarm=1&${at}.WMax=10&${at}.Manual=1&${at}.ManualVal=50`,
      { form: { VTOK: token } });
    assertEqual(res.status(), 200, "the point's page took the values");
    let ack = p.locator("img.RessAck");
    for (let i = 0; i < 30 && (await ack.count()) === 0; i++) {
      await p.waitForTimeout(200);
      await p.goto(status);
      ack = p.locator("img.RessAck");
    }
    assertEqual(await ack.count(), 1, "one resource to acknowledge");
    await shot(p, "ress_status_alarm.png");
    await Promise.all([p.waitForNavigation(), ack.first().click()]);
    assertEqual(await p.locator("img.RessAck").count(), 0, "acknowledged");
    await shot(p, "ress_status_acked.png");
  }],

  ["the export downloads the list as TAB-separated text", async (s) => {
    const p = s.page;
    const [download] = await Promise.all([
      p.waitForEvent("download"),
      p.locator("img[src*='LIB.gif-20470']").first().click(),
    ]);
    const name = download.suggestedFilename();
    assert(/ETAT.*\.Txt$/.test(name), `download name ${name}`);
    const file = path.join(artifactsDir(), name);
    await download.saveAs(file);
    const lines = fs.readFileSync(file, "latin1").split("\r\n");
    // The status page's grid exports its text columns: legend and status.
    assert(/^(Legend|Libell\u00e9)\t(Status|Etat)\t$/.test(lines[0]), `header ${lines[0]}`);
    // The new point has no title yet: its legend is its name.
    const row = lines.find((l) => l.split("\t")[0] === s.point);
    assert(row, `a line of the point: ${JSON.stringify(lines)}`);
    assertEqual(row.split("\t").length, 3, "two fields, each followed by a TAB");
  }],
];

run("resource grid", () => stationPage(PORT), tests, closeBrowser);
