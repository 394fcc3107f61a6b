// The publication folder's links page in a real browser, as an installer
// opens it from a publication: the frameset, a node dropped on the drop row
// becoming an item, the last changes, and the item deleted from its delete
// cell (a post with the session's token). Started by browser_station_runner
// with a push publication "PUB" (class 345) and the analog point
// "Boiler". Any console error fails it.
"use strict";

const { assert, run, logIn, stationPage, closeBrowser, shotFull: shot, frameAt } =
  require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;

const text = async (f) => (await f.locator("body").innerText()).replace(/\u00a0/g, " ");

// The frame's text once it shows what is wanted (the page's tables appear
// when its load script has run).
async function textWith(f, wanted, timeout = 15000) {
  const end = Date.now() + timeout;
  for (;;) {
    const body = await text(f);
    if (body.includes(wanted) || Date.now() > end) return body;
    await f.waitForTimeout(100);
  }
}

const tests = [
  ["the publication's page opens its links page", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    await p.goto(`${BASE}${s.prefix}/brix/RESS/PUB`);
    const button = p.locator('img[title^="Liste"][title$="liens"]');
    assert((await button.count()) === 1, "the links button");
    const [popup] = await Promise.all([p.waitForEvent("popup"), button.click()]);
    await popup.waitForLoadState("load");
    const menu = await frameAt(popup, "FrVOPExportMenu", /VOPExport-1/);
    const body = await textWith(menu, "Liste des liens (0)");
    assert(body.includes("Liste des liens (0)"), body);
    assert(popup.frame({ name: "FrVOPExportSlide" }) !== null, "the slide frame");
    // The slide holds the tree of variables to drag onto the drop row.
    const slide = await frameAt(popup, "FrVOPExportSlide", /VOPExport-3/);
    const tree = await textWith(slide, "Boiler");
    assert(tree.includes("Liste des variables"), tree);
    assert(tree.includes("Boiler"), tree);
    await shot(popup, "vop_links_empty.png");
    s.popup = popup;
  }],

  ["a node dropped on the drop row becomes an item", async (s) => {
    const menu = await frameAt(s.popup, "FrVOPExportMenu", /VOPExport-1/);
    // What a drag from the variables' tree hands the drop row: a node's path.
    await Promise.all([
      menu.waitForNavigation(),
      menu.evaluate(() => {
        const row = document.querySelector(".WDDDropSubmit");
        const drop = new Event("drop", { bubbles: true, cancelable: true });
        drop.dataTransfer = { getData: () => "/brix/RESS/Boiler" };
        row.ondrop(drop);
      }),
    ]);
    const body = await textWith(menu, "Liste des liens (1)");
    assert(body.includes("Liste des liens (1)"), body);
    assert(body.includes(":brix.RESS.Boiler"), body);
    await shot(s.popup, "vop_links_item.png");
  }],

  ["the last changes, then the item deleted by its post", async (s) => {
    const menu = await frameAt(s.popup, "FrVOPExportMenu", /VOPExport-1/);
    await Promise.all([menu.waitForNavigation(), menu.locator("text=Les 50 derniers changements").click()]);
    const changes = await textWith(menu, "START");
    assert(changes.includes("START"), changes);
    await shot(s.popup, "vop_links_changes.png");
    await menu.goto(menu.url().replace(/VOPExport-2.*/, "VOPExport-1"));
    await textWith(menu, ":brix.RESS.Boiler");
    await Promise.all([menu.waitForNavigation(), menu.locator('a[title^="Supprimer"]').click()]);
    const body = await textWith(menu, "Liste des liens (0)");
    assert(body.includes("Liste des liens (0)"), body);
  }],

  ["the Subscription page's two tabs", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}/brix/VOPImport`);
    const sites = (await p.content()).replace(/&nbsp;/g, " ");
    for (const c of ["Abonnement", "Liste des sites", "Liste des abonnements", "Connexion", "Transactions"])
      assert(sites.includes(c), `"${c}" on the sites tab`);
    await shot(p, "vop_subscription_sites.png");
    await p.goto(`${BASE}${s.prefix}/brix/VOPImport-1`);
    const items = (await p.content()).replace(/&nbsp;/g, " ");
    for (const c of ["Légende", "Valeur importée", "Valeur exportée", "Adresse"])
      assert(items.includes(c), `"${c}" on the subscriptions tab`);
    await shot(p, "vop_subscription_items.png");
  }],

  ["in English", async (s) => {
    const p = s.page;
    const html = await (await p.request.get(`${BASE}${s.prefix}/System`)).text();
    const token = /name="VTOK" value="([0-9A-Fa-f]+)"/.exec(html)[1];
    await p.request.post(`${BASE}${s.prefix}/System?:System.Language=1&`, { form: { VTOK: token } });
    await p.goto(`${BASE}${s.prefix}/brix/VOPExport-1`);
    const body = (await p.content()).replace(/&nbsp;/g, " ");
    assert(body.includes("Links List (0)"), body);
    assert(body.includes("The Last 50 Changes"), body);
    await p.goto(`${BASE}${s.prefix}/brix/VOPImport`);
    const sites = (await p.content()).replace(/&nbsp;/g, " ");
    for (const c of ["Subscription", "Site List", "Subscription List", "Connection", "Transaction"])
      assert(sites.includes(c), `"${c}" on the English sites tab`);
    await shot(p, "vop_links_en.png");
  }],
];

run("VOP links page", () => stationPage(PORT), tests, closeBrowser);
