// The tele-backup agent from its pages alone, in a real browser: the
// administrator adds a backup agent on the "Remote Management" page, fills
// its "Connection" tab (number, PPP user and password, destination, port),
// saves it and reads it back: the password field stays empty. Switching the
// backup to discrimination shows its longest call and the "Discriminant
// groups" tab. Captions in French and then in English; any console error
// fails the test.
"use strict";

const { stationPage, assert, run, logIn, submitWith, shotFull } = require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const FOLDER = "/brix/Telegestion";
const AGENT = `${FOLDER}/T001`;

const plain = (t) => t.replace(/\u00a0/g, " ");
const shownText = async (p) => plain(await p.innerText("body"));

async function setLanguage(s, lang) {
  const p = s.page;
  const html = await (await p.request.get(`${BASE}${s.prefix}/System`)).text();
  const token = /name="VTOK" value="([0-9A-Fa-f]+)"/.exec(html)[1];
  const res = await p.request.post(`${BASE}${s.prefix}/System?:System.Language=${lang}&`,
                                   { form: { VTOK: token } });
  assert(res.status() === 200, "the system page takes the language");
}

const CAPTIONS = {
  fr: ["Surveillance", "Connexion", "Silence considéré comme une perte de connexion",
       "Agent primaire", "Secours RTC", "Téléphone", "Utilisateur", "Mot de passe",
       "Adresse de destination", "Port de destination",
       "Connexion RTC seulement sur discrimination",
       "Durée maximale de la communication déclenchée par discrimination"],
  en: ["Monitoring", "Connection", "Silent considered as a connection loss", "Primary Agent",
       "PSTN Rescue", "Phone", "User", "Password", "Destination Address", "Destination Port",
       "PSTN connection only on discrimination",
       "Maximum duration of the communication triggered by discrimination"],
};

const tests = [
  ["log in as Admin", async (s) => {
    s.prefix = await logIn(s.page, BASE, "Admin", ".");
    await setLanguage(s, 0);
  }],

  ["the Remote Management page offers the backup agent", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}${FOLDER}`);
    const offered = await p.locator("select[name=VODClass] option").evaluateAll(
      (os) => os.map((o) => o.value));
    assert(offered.includes("115"), `class 115 is offered: ${offered}`);
    await p.selectOption("select[name=VODClass]", "115");
    await Promise.all([p.waitForNavigation(), p.click("button[name=BP_2]")]);
  }],

  ["the Connection tab is filled and saved; the password is not shown back", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}${AGENT}-3`);
    await p.locator('input[name$="T001.PhoneNumber"]').fill("0155667788");
    await p.locator('input[name$="T001.User"]').fill("station7");
    await p.locator('input[type=password]').first().fill("ppp-s3cr3t");
    await p.locator('input[name$="T001.DestIP"]').fill("10.7.0.1");
    await p.locator('input[name$="T001.DestPort"]').fill("4001");
    await submitWith(p, "BP_12", "1");
    await p.goto(`${BASE}${s.prefix}${AGENT}-3`);
    assert(await p.locator('input[name$="T001.PhoneNumber"]').inputValue() === "0155667788",
           "the number is kept");
    assert(await p.locator('input[name$="T001.User"]').inputValue() === "station7",
           "the user is kept");
    assert(await p.locator('input[name$="T001.DestIP"]').inputValue() === "10.7.0.1",
           "the destination is kept");
    assert(await p.locator('input[type=password]').first().inputValue() === "",
           "the password field is empty");
    assert(!(await p.content()).includes("ppp-s3cr3t"), "the password is nowhere in the page");
  }],

  ["a backup on discrimination shows its longest call and the groups tab", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}${AGENT}-3`);
    await p.locator('input[type=checkbox][name$="T001.ROnlyOnChange"]:visible').check();
    await submitWith(p, "BP_12", "1");
    await p.goto(`${BASE}${s.prefix}${AGENT}-3`);
    assert((await shownText(p)).includes("Groupes discriminants"), "the groups tab");
    assert(await p.locator('input[name$="T001.DelayDiscr"]').inputValue() === "300",
           "the longest call on discrimination, 300 s by default");
    // No group is discriminant until one is ticked and saved.
    await p.goto(`${BASE}${s.prefix}${AGENT}-4`);
    const boxes = p.locator('input[type=checkbox][name^="C_"]:visible');
    assert(await boxes.count() >= 10, "a box per group");
    for (let i = 0; i < 10; i++) assert(!(await boxes.nth(i).isChecked()), `group ${i} unticked`);
    await p.locator('input[type=checkbox][name="C_00030000"]:visible').check();
    // Saved by the tab's own button, as a user would.
    const save = p.locator("th", { hasText: "Sauvegarder" });
    assert(await save.isVisible(), "the groups tab has its save button");
    await Promise.all([p.waitForNavigation(), save.click()]);
    await p.goto(`${BASE}${s.prefix}${AGENT}-4`);
    assert(await p.locator('input[type=checkbox][name="C_00030000"]:visible').isChecked(),
           "group 3 is kept");
    await shotFull(p, "tele_backup_groups_fr.png");
  }],

  ["the Connection tab in French", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}${AGENT}-3`);
    const body = await shownText(p);
    for (const caption of CAPTIONS.fr) assert(body.includes(caption), `${caption}`);
    await shotFull(p, "tele_backup_connection_fr.png");
  }],

  ["the Connection tab in English", async (s) => {
    await setLanguage(s, 1);
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}${AGENT}-3`);
    const body = await shownText(p);
    for (const caption of CAPTIONS.en) assert(body.includes(caption), `${caption}`);
    await shotFull(p, "tele_backup_connection_en.png");
    await p.goto(`${BASE}${s.prefix}${AGENT}`);
    await shotFull(p, "tele_backup_parameters_en.png");
    await setLanguage(s, 0);
  }],
];

async function setup() {
  return stationPage(PORT);
}

async function teardown(s) {
  if (s && s.browser) await s.browser.close();
}

run("tele-backup agent", setup, tests, teardown);
