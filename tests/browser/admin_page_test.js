// The administration resource's page in a real browser: its status, the
// immediate commands an administrator may give (save the settings or
// Config.ini to the data centre) and the cancel button while one runs.
// Started by browser_station_runner with the resource "Admin" (class 169).
"use strict";

const { assert, run, logIn, stationPage, closeBrowser, shotFull: shot } = require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const PAGE = "/brix/RESS/Admin-10";

const bodyText = async (p) => (await p.locator("body").innerText()).replace(/\u00a0/g, " ");

async function press(p, code) {
  const b = p.locator(`table[wclass="WBP"] tr[onclick*="'BP_${code}'"]`);
  assert((await b.count()) === 1, `button ${code}`);
  await p.evaluate(() => document.body.setAttribute("data-pressed", "1"));
  await b.click();
  await p.locator('body:not([data-pressed]) table[wclass="WBP"]').first().waitFor();
  await p.waitForLoadState("load");
}

const tests = [
  ["the administrator sees the status and the immediate commands", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    await p.goto(`${BASE}${s.prefix}${PAGE}`);
    const body = await bodyText(p);
    for (const caption of ["Etat :", "Repos", "Commande immédiate",
                           "Sauvegarde du paramétrage dans le VDC",
                           "Sauvegarde du CONFIG.INI dans le VDC"]) {
      assert(body.includes(caption), `${caption} in ${body}`);
    }
    await shot(p, "admin_page.png");
  }],

  ["saving Config.ini to the centre starts the command, which may be cancelled", async (s) => {
    const p = s.page;
    await press(p, 28);
    // Without a centre the upload waits for its exchange: the command runs.
    let body = "";
    for (let i = 0; i < 50; i++) {
      await p.goto(`${BASE}${s.prefix}${PAGE}`);
      body = await bodyText(p);
      if (body.includes("Annuler")) break;
      await p.waitForTimeout(200);
    }
    assert(body.includes("Commande: Récupération depuis l'UTL du fichier de configuration"),
           `the running command in ${body}`);
    await shot(p, "admin_page_running.png");
    await press(p, 29);
    for (let i = 0; i < 50; i++) {
      await p.goto(`${BASE}${s.prefix}${PAGE}`);
      body = await bodyText(p);
      if (body.includes("Repos")) break;
      await p.waitForTimeout(200);
    }
    assert(body.includes("Repos") && body.includes("Commande immédiate"), `idle again: ${body}`);
  }],
];

run("administration page", () => stationPage(PORT), tests, closeBrowser);
