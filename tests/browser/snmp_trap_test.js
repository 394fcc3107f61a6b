// An SNMP trap set's members in a real browser: the members tab shows the
// member grid beside the resource tree; a resource dragged from the tree
// onto the grid's drop row joins the set with its trap OID, and its delete
// button takes it out again. Started by browser_station_runner with a trap
// set "TS1" (class 512) and an analog point "Pump".
"use strict";

const { assert, assertEqual, run, logIn, stationPage, closeBrowser, shotFull: shot, frameAt,
  dragMouse } = require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;

const tests = [
  ["the members tab shows the grid beside the resource tree", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    await p.goto(`${BASE}${s.prefix}/brix/RESS/TS1-24`);
    const menu = await frameAt(p, "FrTrapMenu", /./);
    const slide = await frameAt(p, "FrTrapSlide", /./);
    await menu.locator("div.WDDDropSubmit").waitFor();
    // The tree lists the station's resources; Pump among them.
    const pump = slide.locator("tr[draggable=true]", { hasText: /Pump/ }).first();
    await pump.waitFor({ state: "visible", timeout: 15000 });
    s.menu = menu;
    s.pump = pump;
    await shot(p, "snmp_trap_members_empty.png");
  }],

  ["a resource dragged onto the drop row joins the set", async (s) => {
    const p = s.page;
    const src = await s.pump.boundingBox();
    const target = await s.menu.locator("div.WDDDropSubmit").boundingBox();
    await Promise.all([
      s.menu.waitForNavigation(),
      dragMouse(p, { x: src.x + src.width / 2, y: src.y + src.height / 2 },
        { x: target.x + target.width / 2, y: target.y + target.height / 2 }),
    ]);
    const menu = await frameAt(p, "FrTrapMenu", /./);
    const text = (await menu.locator("body").innerText()).replace(/\u00a0/g, " ");
    assert(/Pump/.test(text), `Pump among the members: ${text}`);
    assert(/1\.3\.6\.1\.4\.1\.\d+\.1\.1/.test(text), `the member's trap OID: ${text}`);
    // Still in its frame, beside the tree: no nested frameset.
    assertEqual(await menu.locator("frameset").count(), 0, "no frameset inside the grid's frame");
    await shot(p, "snmp_trap_members.png");
    s.menu = menu;
  }],

  ["its delete button takes the member out", async (s) => {
    const p = s.page;
    const remove = s.menu.locator("button[name=ITEM]");
    assertEqual(await remove.count(), 1, "one delete button");
    await Promise.all([s.menu.waitForNavigation(), remove.click()]);
    const menu = await frameAt(p, "FrTrapMenu", /./);
    const text = await menu.locator("body").innerText();
    assert(!/1\.3\.6\.1\.4\.1\.\d+\.1\.1/.test(text), `no member left: ${text}`);
  }],
];

run("snmp trap set", () => stationPage(PORT), tests, closeBrowser);
