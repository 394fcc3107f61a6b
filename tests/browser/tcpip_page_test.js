// The TCP/IP stack node's page in a real browser: its tabs, the provider
// settings, port forwarding switched on from the first tab, a forwarding
// rule entered in the rule grid, and the name servers' tab.
"use strict";

const { assert, assertEqual, run, logIn, stationPage, closeBrowser, shotFull: shot } =
  require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;

// The page writes blanks as no-break spaces.
async function bodyText(p) {
  return (await p.locator("body").innerText()).replace(/\u00a0/g, " ");
}

const tests = [
  ["the settings tab with the provider's rows", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    s.stack = `${BASE}${s.prefix}/Net/TCPIP`;
    await p.goto(s.stack);
    const text = await bodyText(p);
    for (const t of ["Param\u00e8tres", "R\u00e9seaux IP", "DNS", "Internet"]) {
      assert(text.includes(t), `"${t}" on the page: ${text}`);
    }
    assert(!text.includes("NAT en cours"), "no NAT tabs while NAT is off");
    assertEqual(await p.locator('input[type="password"]').count(), 1, "the password field");
    assertEqual(await p.locator('input[type="password"]').inputValue(), "", "shown empty");
    await shot(p, "tcpip_parameters.png");
  }],

  ["NAT switched on shows its two tabs", async (s) => {
    const p = s.page;
    const nat = p.locator('input[type="checkbox"][name$=".NATEnabled"]:visible');
    assertEqual(await nat.count(), 1, "the NAT box");
    await nat.check();
    const phone = p.locator('input[name$=".ISPPhone"]');
    await phone.fill("0102030405");
    await Promise.all([p.waitForNavigation(), phone.press("Enter")]);
    await p.goto(s.stack);
    const text = await bodyText(p);
    assert(text.includes("NAT en cours"), `the NAT tabs: ${text}`);
    assertEqual(await p.locator('input[name$=".ISPPhone"]').inputValue(), "0102030405", "kept");
  }],

  ["a forwarding rule entered in the grid", async (s) => {
    const p = s.page;
    await p.goto(`${s.stack}-2`);
    await p.locator('input[name="C_00010002"]').fill("8080");
    await Promise.all([p.waitForNavigation(), p.locator('input[name="C_00010002"]').press("Enter")]);
    await p.goto(`${s.stack}-2`);
    await p.locator('input[name="C_00010003"]').fill("10.0.0.5");
    await p.locator('input[name="C_00010004"]').fill("80");
    await p.locator('select[name="C_00010005"]').selectOption("1");
    await Promise.all([p.waitForNavigation(), p.locator('input[name="C_00010004"]').press("Enter")]);
    await p.goto(`${s.stack}-2`);
    assertEqual(await p.locator('input[name="C_00010003"]').inputValue(), "10.0.0.5", "server");
    assertEqual(await p.locator('select[name="C_00010005"]').inputValue(), "1", "TCP");
    assertEqual(await p.locator('input[name="C_00020002"]').count(), 1, "a row for the next rule");
    await shot(p, "tcpip_nat_rules.png");
  }],

  ["the networks and the name servers' tabs", async (s) => {
    const p = s.page;
    await p.goto(`${s.stack}-1`);
    assert((await bodyText(p)).includes("Liste des r\u00e9seaux"), "network list");
    await shot(p, "tcpip_networks.png");
    await p.goto(`${s.stack}-4`);
    const text = await bodyText(p);
    for (const t of ["Serveur DNS", "Adresse DNS primaire", "Nombre de r\u00e9solutions DNS"]) {
      assert(text.includes(t), `"${t}" on the DNS tab: ${text}`);
    }
    await shot(p, "tcpip_dns.png");
  }],
];

run("tcpip page", () => stationPage(PORT), tests, closeBrowser);
