// An SMA device's pages in a real browser: an installer gives the device
// its key, builds its channels and parameters from the definition file of
// the flash store, types a value to write in the parameter grid, and opens
// a parameter's page with its original label. Started by
// browser_station_runner with a site "SMASITE" (class 677), its device
// "SMADEV" (class 678) and the file SMA.VPF.
"use strict";

const { assert, assertEqual, run, logIn, stationPage, closeBrowser, shotFull: shot } =
  require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;

const tests = [
  ["the device takes its key and builds its points from the definition file", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    s.device = `${BASE}${s.prefix}/brix/RESS/SMASITE/SMADEV`;
    await p.goto(`${s.device}-13`);
    const key = p.locator('input[name$=".DevKey"]');
    assertEqual(await key.count(), 1, "the device key field");
    await key.fill("WR21TL06:2000101");
    await Promise.all([p.waitForNavigation(), key.press("Enter")]);
    const build = p.locator('[title="Construire\u00a0la\u00a0liste\u00a0des\u00a0channels\u00a0et\u00a0des\u00a0param\u00e8tres"]');
    assertEqual(await build.count(), 1, "the build button");
    await Promise.all([p.waitForNavigation(), build.click()]);
    // The definition is read at the device's next cycle.
    let text = "";
    for (let i = 0; i < 20 && !text.includes("Pac"); ++i) {
      await p.waitForTimeout(500);
      await p.goto(`${s.device}-7`);
      text = await p.locator("body").innerText();
    }
    assert(text.includes("Pac") && text.includes("Mode"), `the channels among the children: ${text}`);
  }],

  ["the parameter grid takes a value to write", async (s) => {
    const p = s.page;
    await p.goto(`${s.device}-11`);
    const field = p.locator('input[name="SMAV001"]');
    assertEqual(await field.count(), 1, "the Vmax field");
    assertEqual(await p.locator('input[name="SMAV003"]').count(), 0, "read-only: no field");
    await field.fill("245");
    const write = p.locator('[title="Ecriture\u00a0des\u00a0param\u00e8tres"]');
    assertEqual(await write.count(), 1, "the write button");
    await Promise.all([p.waitForNavigation(), write.click()]);
    await p.goto(`${s.device}-11`);
    assertEqual(await p.locator('input[name="SMAV001"]').inputValue(), "245");
    const body = (await p.locator("body").innerText()).replace(/\u00a0/g, " ");
    assert(body.includes("Valeur modifi\u00e9e en attente d'\u00e9criture"), body);
    await shot(p, "sma_device_parameters.png");
  }],

  ["a parameter's page shows its original label", async (s) => {
    const p = s.page;
    await p.goto(`${s.device}/ParamFolder/PAR002-10`);
    const body = (await p.locator("body").innerText()).replace(/\u00a0/g, " ");
    assert(body.includes("Libell\u00e9 original"), body);
    assertEqual(await p.locator('input[name$=".LibOri"]').inputValue(), "Country");
    await shot(p, "sma_parameter_point.png");
  }],
];

run("sma pages", () => stationPage(PORT), tests, closeBrowser);
