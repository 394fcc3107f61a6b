// An SNMP site's points made from the pages in a real browser: the title
// bar's "Add a point" makes a point that shows its SNMP address (kind and
// OID) at once; a point dropped on the children tab's drop row moves under
// the site and shows its address too. Started by browser_station_runner
// with a site "SNMP1" (class 510) and a real import/export point "LOOSE"
// (class 613) outside it.
"use strict";

const { assert, assertEqual, run, logIn, stationPage, closeBrowser, shotFull: shot } =
  require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;

const nbsp = (t) => t.replace(/ /g, "\u00a0");

// The names of the site's children, as its children tab links them.
async function children(p, res) {
  await p.goto(`${res}/SNMP1-7`);
  const names = [...(await p.content()).matchAll(/\/brix\/RESS\/SNMP1\/([A-Za-z0-9_]+)[-"']/g)]
    .map((m) => m[1]);
  return [...new Set(names)];
}

// The point's page shows the SNMP address: the kind list and the OID.
async function assertAddressFields(p, url) {
  await p.goto(url);
  assertEqual(await p.locator('select[name$=".Address.Kind"]').count(), 1, `the kind at ${url}`);
  assertEqual(await p.locator('input[name$=".Address.OID"]').count(), 1, `the OID at ${url}`);
}

const tests = [
  ["the site's add button makes a point with its address", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    s.res = `${BASE}${s.prefix}/brix/RESS`;
    const before = await children(p, s.res);
    await p.goto(`${s.res}/SNMP1-10`);
    const add = p.locator(`img[title="${nbsp("Ajouter un point")}"]`);
    assertEqual(await add.count(), 1, "the add button");
    await shot(p, "snmp_site_add_button.png");
    await Promise.all([p.waitForNavigation(), add.click()]);
    const made = (await children(p, s.res)).filter((n) => !before.includes(n));
    assertEqual(made.length, 1, `one new point: ${made}`);
    await assertAddressFields(p, `${s.res}/SNMP1/${made[0]}-10`);
    await shot(p, "snmp_site_new_point.png");
  }],

  ["a point dropped on the children tab moves under the site with its address", async (s) => {
    const p = s.page;
    // Outside any site its status section is empty (the page then sends the
    // browser on to the folder's view): read it without navigating.
    const loose = await (await p.request.get(`${s.res}/LOOSE-10`)).text();
    assert(!/name="[^"]*\.Address\.OID"/.test(loose), "no address outside a site");
    await p.goto(`${s.res}/SNMP1-7`);
    const row = p.locator("div.WDDDropSubmit");
    assertEqual(await row.count(), 1, "the drop row");
    // What the resource tree puts in a drag: the dragged node's path.
    const data = await p.evaluateHandle(() => {
      const t = new DataTransfer();
      t.setData("text", ":brix.RESS.LOOSE");
      return t;
    });
    const posted = p.waitForRequest((r) => r.method() === "POST" && /SNMP1-36\?VODClass=/.test(r.url()));
    await Promise.all([p.waitForNavigation(), row.dispatchEvent("drop", { dataTransfer: data })]);
    await posted;
    assert((await children(p, s.res)).includes("LOOSE"), "LOOSE among the site's children");
    await assertAddressFields(p, `${s.res}/SNMP1/LOOSE-10`);
    await shot(p, "snmp_site_dropped_point.png");
  }],
];

run("snmp site points", () => stationPage(PORT), tests, closeBrowser);
