// An SNMP site's points made from the pages in a real browser, by clicks
// only: the site is opened from the resources' side panel and its diagram;
// on its "Etat" tab the title bar's "Ajouter un point" makes a point whose
// page (opened from the "Enfants" tab's row) shows its SNMP address (kind
// and OID) at once; a point dropped on the children tab's drop row moves
// under the site and shows its address too. Started by
// browser_station_runner with a site "SNMP1" (class 510) and a real
// import/export point "LOOSE" (class 613) outside it.
"use strict";

const { assert, assertEqual, run, logIn, stationPage, closeBrowser, shotFull: shot, frameAt } =
  require("./lib/harness");
const { follow, openResource } = require("./lib/clicks");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;

const nbsp = (t) => t.replace(/ /g, "\u00a0");

// The site's "Enfants (n)" tab followed; the names of the children it lists.
async function children(page) {
  const tab = page.locator("a", { hasText: /^\s*Enfants[ \u00a0]\(\d+\)\s*$/ }).first();
  await Promise.all([page.waitForNavigation(), tab.click()]);
  const names = [...(await page.content()).matchAll(/\/brix\/RESS\/SNMP1\/([A-Za-z0-9_]+)[-"'?]/g)]
    .map((m) => m[1]);
  return [...new Set(names)];
}

// The point's row clicked on the children tab: its page in the main frame,
// whose "Etat" tab shows the SNMP address (the kind list and the OID).
async function assertAddressFields(p, page, name) {
  const row = page.locator(`a[href*="/SNMP1/${name}?"]`).first();
  assert(await row.count(), `the row of ${name}`);
  await row.click();
  const point = await frameAt(p, "WMain", new RegExp(`/SNMP1/${name}\\?`));
  await follow(point, "Etat");
  assertEqual(await point.locator('select[name$=".Address.Kind"]').count(), 1, `the kind of ${name}`);
  assertEqual(await point.locator('input[name$=".Address.OID"]').count(), 1, `the OID of ${name}`);
  return point;
}

const tests = [
  ["the site's add button makes a point with its address", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    let page = await openResource(p, "Ressources", "SNMP1");
    const before = await children(page);
    await follow(page, "Etat");
    const add = page.locator(`img[title="${nbsp("Ajouter un point")}"]`);
    assertEqual(await add.count(), 1, "the add button");
    await shot(p, "snmp_site_add_button.png");
    await Promise.all([page.waitForNavigation(), add.click()]);
    const made = (await children(page)).filter((n) => !before.includes(n));
    assertEqual(made.length, 1, `one new point: ${made}`);
    await assertAddressFields(p, page, made[0]);
    await shot(p, "snmp_site_new_point.png");
  }],

  ["a point dropped on the children tab moves under the site with its address", async (s) => {
    const p = s.page;
    // Outside any site its status section is empty (the page then sends the
    // browser on to the folder's view): read it without navigating.
    const loose = await (await p.request.get(`${BASE}${s.prefix}/brix/RESS/LOOSE-10`)).text();
    assert(!/name="[^"]*\.Address\.OID"/.test(loose), "no address outside a site");
    const page = await openResource(p, "Ressources", "SNMP1");
    await children(page);
    const row = page.locator("div.WDDDropSubmit");
    assertEqual(await row.count(), 1, "the drop row");
    // What the resource tree puts in a drag: the dragged node's path.
    const data = await page.evaluateHandle(() => {
      const t = new DataTransfer();
      t.setData("text", ":brix.RESS.LOOSE");
      return t;
    });
    const posted = p.waitForRequest((r) => r.method() === "POST" && /SNMP1-36\?VODClass=/.test(r.url()));
    await Promise.all([page.waitForNavigation(), row.dispatchEvent("drop", { dataTransfer: data })]);
    await posted;
    assert((await children(page)).includes("LOOSE"), "LOOSE among the site's children");
    await assertAddressFields(p, page, "LOOSE");
    await shot(p, "snmp_site_dropped_point.png");
  }],
];

run("snmp site points", () => stationPage(PORT), tests, closeBrowser);
