// The menu actor in a real browser: a menu dropped onto the page SYN_1 in
// the editor, one hyperlink entry added on its entry folder's page and given
// a link; the viewing page shows the menu, and a click on its entry comes
// back to the page, which sends the window to the entry's link.
// Started by browser_station_runner --synoptic (BRIXY_HTTP_PORT). Any
// console error fails the test.
"use strict";

const { assert, assertEqual, run, logIn, stationPage, closeBrowser, shot } =
  require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;

// Posts a form body with the session's token from the page p.
async function post(p, url, body) {
  return p.evaluate(async ([u, b]) => {
    const tok = document.querySelector("input[name=VTOK]").value;
    const r = await fetch(u, {
      method: "POST",
      headers: { "Content-Type": "application/x-www-form-urlencoded" },
      body: `${b}&VTOK=${encodeURIComponent(tok)}`,
    });
    return r.status;
  }, [url, body]);
}

async function viewLayer(p, timeout = 15000) {
  const end = Date.now() + timeout;
  for (;;) {
    const f = p.frames().find((x) => /\/brix\/SYN\/SYN_1-5/.test(x.url()));
    if (f) {
      await f.waitForLoadState("load");
      return f;
    }
    assert(Date.now() < end, `no view layer among ${p.frames().map((x) => x.url())}`);
    await p.waitForTimeout(100);
  }
}

const tests = [
  ["a menu with a hyperlink entry is made in the editor", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    await p.goto(`${BASE}${s.prefix}/brix/SYN/SYN_1-3`);
    // The drop of the class "Menu" (539) on the layout layer.
    assertEqual(await post(p, `${s.prefix}/brix/SYN/SYN_1-3`, "BP_13=200.300.30.30.539"), 200, "drop");
    // "Add" (button 13) on the entry folder's page, then the entry's link.
    const items = `${s.prefix}/brix/SYN/SYN_1/ACT_1/Item`;
    assertEqual(await post(p, items, "BP_13="), 200, "add");
    const link = encodeURIComponent(":brix.SYN.SYN_1.ACT_1.Item.ITEM_1.Link");
    const title = encodeURIComponent(":brix.SYN.SYN_1.ACT_1.Item.ITEM_1.Title");
    assertEqual(await post(p, items, `${link}=%2Fbrix%2FSYN&${title}=Pages&BP_12=`), 200, "link");
    await p.goto(`${BASE}${items}`);
    const text = await p.textContent("body");
    assert(/Pages/.test(text) && /\/brix\/SYN/.test(text), "the entry listed with its link");
    await shot(p, "synoptic_menu_items.png");
  }],

  ["the view shows the menu and its entry leads to the link", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}/brix/SYN/SYN_1`);
    const layer = await viewLayer(p);
    const entry = layer.locator("a", { hasText: "Pages" }).first();
    await entry.waitFor({ state: "visible" });
    const eb = await entry.boundingBox();
    console.log(`     menu entry at ${JSON.stringify(eb)}`);
    await p.waitForTimeout(300);
    await shot(p, "synoptic_menu.png");
    await Promise.all([p.waitForURL(/\/brix\/SYN$/), entry.click()]);
    assert(/\/brix\/SYN$/.test(p.url()), `at the link: ${p.url()}`);
  }],
];

run("synoptic menu", () => stationPage(PORT), tests, closeBrowser);
