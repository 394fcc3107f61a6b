// The telephone agents from the pages alone, in a real browser: the
// administrator adds a PC call agent, a DTMF pager agent and a remote-reading
// agent on the "Remote Management" page, sets the pager's number, identity
// and mode, and reads each agent's parameters in French and then in
// English. What is no dial character is dropped from the number. Any
// console error fails the test.
"use strict";

const { stationPage, assert, run, logIn, submitWith, shotFull } = require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const FOLDER = "/brix/Telegestion";

const plain = (t) => t.replace(/\u00a0/g, " ");
const shownText = async (p) => plain(await p.innerText("body"));

async function addAgent(p, prefix, cls) {
  await p.goto(`${BASE}${prefix}${FOLDER}`);
  await p.selectOption("select[name=VODClass]", cls);
  await Promise.all([p.waitForNavigation(), p.click("button[name=BP_2]")]);
}

// The station's language, set on the system node with a posted request.
async function setLanguage(s, lang) {
  const p = s.page;
  const html = await (await p.request.get(`${BASE}${s.prefix}/System`)).text();
  const token = /name="VTOK" value="([0-9A-Fa-f]+)"/.exec(html)[1];
  const res = await p.request.post(`${BASE}${s.prefix}/System?:System.Language=${lang}&`,
                                   { form: { VTOK: token } });
  assert(res.status() === 200, "the system page takes the language");
}

const CAPTIONS = {
  fr: {
    T001: ["Paramètres", "Numéro de téléphone", "1er numéro de secours", "Protocole"],
    T002: ["Paramètres", "Numéro de téléphone", "Identité", "Mode",
           "Attente Tonalité d'invitation, Format=Identité*Code*Statut"],
    T003: ["Paramètres", "Protocole", "Lien d'appel de tous les sites", "Relevé", "Journal"],
  },
  en: {
    T001: ["Parameters", "Telephone number", "1rst backup number", "Protocol"],
    T002: ["Parameters", "Telephone number", "Identity", "Mode",
           "Fixed wait (S8), Format=IdentityCodeStatus"],
    T003: ["Parameters", "Protocol", "Calling link of all sites", "Statement", "Log"],
  },
};

const tests = [
  ["log in as Admin", async (s) => {
    s.prefix = await logIn(s.page, BASE, "Admin", ".");
    await setLanguage(s, 0);
  }],

  ["the Remote Management page offers the telephone agents", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}${FOLDER}`);
    const offered = await p.locator("select[name=VODClass] option").evaluateAll(
      (os) => os.map((o) => o.value));
    for (const cls of ["114", "123", "124", "116"]) {
      assert(offered.includes(cls), `class ${cls} is offered: ${offered}`);
    }
    await addAgent(p, s.prefix, "114");
    await addAgent(p, s.prefix, "123");
    await addAgent(p, s.prefix, "116");
  }],

  ["the DTMF pager keeps only dial characters and its mode", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}${FOLDER}/T002`);
    await p.locator('input[name$="T002.PhoneNumber"]').fill("01 40-50 60 70");
    await p.locator('input[name$="T002.Identity"]').fill("47-11 A");
    await p.selectOption('select[name$="T002.Format"]', "2");
    await submitWith(p, "BP_12", "1");
    await p.goto(`${BASE}${s.prefix}${FOLDER}/T002`);
    assert(await p.locator('input[name$="T002.PhoneNumber"]').inputValue() === "0140506070",
           "the number without blanks and dashes");
    assert(await p.locator('input[name$="T002.Identity"]').inputValue() === "4711A",
           "the identity of DTMF digits");
    const mode = await p.locator('select[name$="T002.Format"] option:checked').innerText();
    assert(plain(mode).startsWith("Attente fixe (S8)"), `the mode: ${mode}`);
  }],

  ["each agent's parameters in French", async (s) => {
    for (const [agent, captions] of Object.entries(CAPTIONS.fr)) {
      const p = s.page;
      await p.goto(`${BASE}${s.prefix}${FOLDER}/${agent}`);
      const body = await shownText(p);
      for (const caption of captions) assert(body.includes(caption), `${caption} on ${agent}`);
      await shotFull(p, `phone_agent_${agent}_fr.png`);
    }
  }],

  ["each agent's parameters in English", async (s) => {
    await setLanguage(s, 1);
    for (const [agent, captions] of Object.entries(CAPTIONS.en)) {
      const p = s.page;
      await p.goto(`${BASE}${s.prefix}${FOLDER}/${agent}`);
      const body = await shownText(p);
      for (const caption of captions) assert(body.includes(caption), `${caption} on ${agent}`);
      await shotFull(p, `phone_agent_${agent}_en.png`);
    }
    await setLanguage(s, 0);
  }],
];

async function setup() {
  return stationPage(PORT);
}

async function teardown(s) {
  if (s && s.browser) await s.browser.close();
}

run("telephone agents", setup, tests, teardown);
