// The pager agents from the pages alone, in a real browser: the
// administrator adds an ESPA agent on the "Remote Management" page, chooses
// its beep coding and priority, and reads its Format tab; adds a TAP agent
// and types its password, which is never shown again; adds a router SMS
// agent, whose page asks for its connection. Any console error fails the
// test.
"use strict";

const { stationPage, assert, run, logIn, submitWith, shotFull } = require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const FOLDER = "/brix/Telegestion";
const TAP_PASSWORD = "Tap-Pw-77x";

const plain = (t) => t.replace(/\u00a0/g, " ");
const shownText = async (p) => plain(await p.innerText("body"));

async function addAgent(p, prefix, cls) {
  await p.goto(`${BASE}${prefix}${FOLDER}`);
  await p.selectOption("select[name=VODClass]", cls);
  await Promise.all([p.waitForNavigation(), p.click("button[name=BP_2]")]);
}

const tests = [
  ["log in as Admin", async (s) => {
    s.prefix = await logIn(s.page, BASE, "Admin", ".");
  }],

  ["the Remote Management page offers the pager agents", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}${FOLDER}`);
    const offered = (await p.locator("select[name=VODClass] option").allInnerTexts()).map(plain);
    for (const label of ["Média -> ESPA 4.4.4", "Média -> TAP", "Média -> EMI-UCP",
                         "Alarme vers Multitech MTR Series", "Média -> GSM-SMS"]) {
      assert(offered.some((o) => o.includes(label)), `${label} is offered: ${offered}`);
    }
  }],

  ["an ESPA agent keeps its beep coding and priority", async (s) => {
    const p = s.page;
    await addAgent(p, s.prefix, "122");
    await p.goto(`${BASE}${s.prefix}${FOLDER}/T001`);
    const body = await shownText(p);
    for (const caption of ["Paramètres", "Nombre de bips", "Type d'appel", "Nombre d'émissions",
                           "Priorité", "Connexion"]) {
      assert(body.includes(caption), `${caption} on the ESPA page`);
    }
    await p.selectOption('select[name$="T001.InfoBeep"]', "0");
    await p.selectOption('select[name$="T001.Priority"]', "3");
    await submitWith(p, "BP_12", "1");
    await p.goto(`${BASE}${s.prefix}${FOLDER}/T001`);
    const beep = await p.locator('select[name$="T001.InfoBeep"] option:checked').innerText();
    const priority = await p.locator('select[name$="T001.Priority"] option:checked').innerText();
    assert(plain(beep).trim() === "Sirène", `the beep coding: ${beep}`);
    assert(plain(priority).trim() === "Normal", `the priority: ${priority}`);
    await shotFull(p, "paging_espa_parameters.png");
    await p.goto(`${BASE}${s.prefix}${FOLDER}/T001-4`);
    const format = await shownText(p);
    for (const caption of ["Format du message", "Corps du message", "Exemple de résultat"]) {
      assert(format.includes(caption), `${caption} on the Format tab`);
    }
    await shotFull(p, "paging_espa_format.png");
  }],

  ["a TAP agent takes its password and never shows it", async (s) => {
    const p = s.page;
    await addAgent(p, s.prefix, "119");
    await p.goto(`${BASE}${s.prefix}${FOLDER}/T002`);
    const body = await shownText(p);
    for (const caption of ["Parité 8 bits", "Mot de passe", "Numéro de téléphone"]) {
      assert(body.includes(caption), `${caption} on the TAP page`);
    }
    const field = p.locator('input[type=password]').first();
    await field.fill(TAP_PASSWORD);
    await submitWith(p, "BP_12", "1");
    await p.goto(`${BASE}${s.prefix}${FOLDER}/T002`);
    assert(await p.locator('input[type=password]').first().inputValue() === "", "the field is empty");
    assert(!(await p.content()).includes(TAP_PASSWORD), "the password is not on the page");
    await shotFull(p, "paging_tap_parameters.png");
  }],

  ["a router SMS agent asks for its connection", async (s) => {
    const p = s.page;
    await addAgent(p, s.prefix, "130");
    await p.goto(`${BASE}${s.prefix}${FOLDER}/T003`);
    const body = await shownText(p);
    assert(body.includes("Choix de la connexion"), "the connection frame");
    await p.goto(`${BASE}${s.prefix}${FOLDER}/T003-4`);
    const format = await shownText(p);
    for (const caption of ["Format du SMS", "Remplacer les caractères accentués"]) {
      assert(format.includes(caption), `${caption} on the Format tab`);
    }
    await shotFull(p, "paging_router_format.png");
  }],
];

async function setup() {
  return stationPage(PORT);
}

async function teardown(s) {
  if (s && s.browser) await s.browser.close();
}

run("pager agents", setup, tests, teardown);
