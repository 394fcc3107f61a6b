// A GSM modem network's page in a real browser: its main tab and the tabs
// of its Hayes dialogue, automatic configuration and PPP, each taking one
// posted field; the PIN and the log-in password have write-only editors.
// Started by browser_station_runner with a GSM modem network ":Net.GSM"
// (class 523) whose line is not connected.
"use strict";

const { assert, assertEqual, run, logIn, stationPage, closeBrowser, shotFull: shot } =
  require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;

// Fills a field of the tab, posts it with Enter and reads it back after a
// fresh load of the tab.
async function postField(p, url, selector, value) {
  await p.goto(url);
  const field = p.locator(selector);
  assertEqual(await field.count(), 1, selector);
  await field.fill(value);
  await Promise.all([p.waitForNavigation(), field.press("Enter")]);
  await p.goto(url);
  assertEqual(await p.locator(selector).inputValue(), value, `${selector} after the post`);
}

// The page's text with its non-breaking spaces as plain ones.
async function bodyText(p) {
  return (await p.locator("body").innerText()).replace(/\u00a0/g, " ");
}

const tests = [
  ["the main tab: the modem, the SMS statistics and the sub-protocols' tabs", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    s.net = `${BASE}${s.prefix}/Net/GSM`;
    await postField(p, s.net, 'input[name$="GSM.ModemNumber"]', "0102030405");
    const text = await bodyText(p);
    for (const tab of ["Hayes", "AutoConf", "PPP"]) assert(text.includes(tab), `the ${tab} tab`);
    for (const label of ["Code PIN", "Nombre de SMS re\u00e7us", "Protocoles du r\u00e9seau"])
      assert(text.includes(label), `${label}: ${text}`);
    const kinds = p.locator('select[name$="GSM.Kind"] option');
    assertEqual(await kinds.count(), 4, "kinds 0, 1, 6 and 7 on a GSM network");
    assertEqual(await p.locator('select[name$="GSM.Kind"]').inputValue(), "1", "the GSM kind");
    // The line: port, speed, parity, data and stop bits, each its own list.
    const line = p.locator('select[name$="GSM.Format"]');
    assertEqual(await line.count(), 5, "the line's lists");
    assertEqual(await line.nth(1).inputValue(), "V_9600 Bauds", "the line's speed");
    // The PIN's editor shows nothing and has no name until typed into.
    const pin = p.locator('input[data-wname$="GSM.GSMPin"]');
    assertEqual(await pin.count(), 1, "the PIN editor");
    assertEqual(await pin.getAttribute("type"), "password", "a password input");
    assertEqual(await pin.inputValue(), "", "no PIN in the page");
    await shot(p, "modem_main.png");
  }],

  ["the Hayes tab takes the call prefixes", async (s) => {
    const p = s.page;
    await postField(p, `${s.net}-1`, 'input[name$="Hayes.Prefixes"]', "0,");
    const text = await bodyText(p);
    for (const label of ["Pr\u00e9fixes d'appel", "GPRS", "IMEI", "Nom du point d'acc\u00e8s (APN)"])
      assert(text.includes(label), `${label}: ${text}`);
    assertEqual(await p.locator('input[name$="Hayes.Init"]').inputValue(), "S0=2", "GSM init");
    assertEqual(await p.locator('select[name$="Hayes.GPRSEnabled"] option').count(), 3, "modes");
    assertEqual(await p.locator('input[data-wname$="Hayes.PSW"]').inputValue(), "", "no PSW");
    await shot(p, "modem_hayes.png");
  }],

  ["the AutoConf tab takes the time limit and the mode", async (s) => {
    const p = s.page;
    await postField(p, `${s.net}-2`, 'input[name$="AutoConf.Tempo"]', "300");
    const mode = p.locator('select[name$="AutoConf.AutoCreateSite"]');
    assertEqual(await mode.locator("option").count(), 3, "three modes");
    await mode.selectOption("1");
    await Promise.all([p.waitForNavigation(), p.locator('input[name$="AutoConf.Tempo"]').press("Enter")]);
    await p.goto(`${s.net}-2`);
    assertEqual(await p.locator('select[name$="AutoConf.AutoCreateSite"]').inputValue(), "1", "mode");
    await shot(p, "modem_autoconf.png");
  }],

  ["the PPP tab takes the suggested local address", async (s) => {
    const p = s.page;
    await postField(p, `${s.net}-3`, 'input[name$="PPP.HoteIP"]', "10.1.2.3");
    const text = await bodyText(p);
    for (const label of ["Compression d'adresse", "Index ACCM", "Adresse sugg\u00e9r\u00e9e",
                         "Octets re\u00e7us"])
      assert(text.includes(label), `${label}: ${text}`);
    assertEqual(await p.locator('input[name$="PPP.ACCM"]').inputValue(), "000A0000", "ACCM");
    await shot(p, "modem_ppp.png");
  }],

  ["the connection list takes the number of the call test", async (s) => {
    const p = s.page;
    await postField(p, `${s.net}-6`, 'input[name$="GSM.PhoneNumber"]', "0611223344");
    await shot(p, "modem_call_test.png");
  }],

  ["the trace page names the running sub-protocol", async (s) => {
    const p = s.page;
    await p.goto(s.net);
    const monitor = p.locator('input[type=checkbox][name$=":Net.GSM.Monitor"][value="1"]');
    await monitor.check();
    await Promise.all([p.waitForNavigation(), p.locator('input[name$="GSM.ModemNumber"]').press("Enter")]);
    await p.goto(`${s.net}-7`);
    const text = await bodyText(p);
    assert(text.includes("Protocole du r\u00e9seau actif"), text);
    // No call test without a line ready to dial.
    assertEqual(await p.locator("button[formaction]").count(), 0, "no call buttons");
    await shot(p, "modem_monitor.png");
  }],
];

run("modem pages", () => stationPage(PORT), tests, closeBrowser);
