// The QuorV pages in a real browser, set up from the pages alone: the
// administrator adds a QuorV appointment agent on the "Remote Management"
// page, sets its label, interval and delay (clamped when written) and its
// SMS modem, binds the QuorV site "QV" to it from the site's Communication
// tab, then reads the agent's sites tab and the site's appointment point in
// French and in English. Started by browser_station_runner with the QuorV
// site "QV" (class 656) and the GSM network "GSM" (class 523).
"use strict";

const { assert, assertEqual, run, logIn, stationPage, closeBrowser, submitWith, shotFull } =
  require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const FOLDER = "/brix/Telegestion";
const AGENT = ":brix.Telegestion.T001";

const plain = (t) => t.replace(/\u00a0/g, " ");
const shownText = async (p) => plain(await p.innerText("body"));

async function setLanguage(s, lang) {
  const p = s.page;
  const html = await (await p.request.get(`${BASE}${s.prefix}/System`)).text();
  const token = /name="VTOK" value="([0-9A-Fa-f]+)"/.exec(html)[1];
  const res = await p.request.post(`${BASE}${s.prefix}/System?:System.Language=${lang}&`,
                                   { form: { VTOK: token } });
  assertEqual(res.status(), 200, "the system page takes the language");
}

const CAPTIONS = {
  fr: {
    agent: ["Rendez-vous", "Libellé des rendez-vous", "Date de début des cycles (UTC)",
            "Intervalle entre deux cycles (s)", "Durée réservée à chaque communication (s)",
            "Prochain début de cycle (UTC)", "Modems recevant les appels des rendez-vous",
            "Modem émettant les SMS des rendez-vous"],
    sites: ["QuorV", "Etat", "Statistiques", "Réussis/Perdus = 0/0"],
    point: ["Horloge UTC", "Prochain Rendez-vous", "Rendez-vous à prendre",
            "Les Rendez-vous du QuorV", "Libellé", "Téléphone", "Priorité", "Mise à jour"],
  },
  en: {
    agent: ["Appointment", "Label of Meeting", "Date of cycles start (UTC)",
            "Interval between each cycle (s)", "Duration reserved for each communication (s)",
            "Next cycle Start date (UTC)", "Modem receiving calls for meetings",
            "Modem issueing meeting initialisation SMS"],
    sites: ["QuorV", "Status", "Statistics", "Succeeded/Lost = 0/0"],
    point: ["Clock UTC", "Next appointment", "Appointment to make", "The QuorV's appointments",
            "Label", "Phone", "Priority", "Updating"],
  },
};

async function expectCaptions(p, url, captions, what) {
  await p.goto(url);
  const body = await shownText(p);
  for (const caption of captions) assert(body.includes(caption), `${caption} on ${what}: ${body}`);
}

const tests = [
  ["log in as Admin", async (s) => {
    s.prefix = await logIn(s.page, BASE, "Admin", ".");
    await setLanguage(s, 0);
  }],

  ["the Remote Management page offers and adds the QuorV agent", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}${FOLDER}`);
    const offered = await p.locator("select[name=VODClass] option").evaluateAll(
      (os) => os.map((o) => o.value));
    assert(offered.includes("125"), `the QuorV agent is offered: ${offered}`);
    await p.selectOption("select[name=VODClass]", "125");
    await Promise.all([p.waitForNavigation(), p.click("button[name=BP_2]")]);
    await p.goto(`${BASE}${s.prefix}${FOLDER}/T001`);
    assertEqual(await p.locator(`input[name="${AGENT}.APTLabel"]`).inputValue(), "APT001",
                "the default label");
  }],

  ["its settings are clamped when saved", async (s) => {
    const p = s.page;
    await p.locator(`input[name="${AGENT}.APTLabel"]`).fill("Rendez-vous du matin, station");
    await p.locator(`input[name="${AGENT}.APTInterval"]`).fill("100");
    await p.locator(`input[name="${AGENT}.APTDelay"]`).fill("10");
    await p.selectOption(`select[name="${AGENT}.ModemSMS"]`, { label: "GSM" });
    await submitWith(p, "BP_12", "1");
    await p.goto(`${BASE}${s.prefix}${FOLDER}/T001`);
    const label = await p.locator(`input[name="${AGENT}.APTLabel"]`).inputValue();
    assertEqual(JSON.stringify([...label].map((c) => c.charCodeAt(0))),
                JSON.stringify([..."Rendez-vous du matin"].map((c) => c.charCodeAt(0))),
                "the label, 20 characters");
    assertEqual(await p.locator(`input[name="${AGENT}.APTInterval"]`).inputValue(), "1800",
                "the interval");
    assertEqual(await p.locator(`input[name="${AGENT}.APTDelay"]`).inputValue(), "60", "the delay");
    const sms = await p.locator(`select[name="${AGENT}.ModemSMS"] option:checked`).innerText();
    assertEqual(plain(sms), "GSM", "the SMS modem");
  }],

  ["the QuorV site names the agent on its Communication tab", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}/brix/RESS/QV-38`);
    const select = p.locator('select[name=":brix.RESS.QV.APTAgent"]');
    assertEqual(await select.count(), 1, "the agent's select");
    await select.selectOption({ value: AGENT });
    await Promise.all([p.waitForNavigation(), p.click('input[name="BP_12"]')]);
    await p.goto(`${BASE}${s.prefix}/brix/RESS/QV-38`);
    const chosen = await p.locator('select[name=":brix.RESS.QV.APTAgent"] option:checked')
      .getAttribute("value");
    assertEqual(chosen, AGENT, "the site's agent");
    await shotFull(p, "quorv_site_communication_fr.png");
  }],

  ["the agent, its sites and the appointments in French", async (s) => {
    const p = s.page;
    await expectCaptions(p, `${BASE}${s.prefix}${FOLDER}/T001`, CAPTIONS.fr.agent, "the agent");
    await shotFull(p, "quorv_agent_fr.png");
    await expectCaptions(p, `${BASE}${s.prefix}${FOLDER}/T001-1`, CAPTIONS.fr.sites, "its sites");
    assert((await shownText(p)).includes("QV"), "the site is listed");
    await shotFull(p, "quorv_agent_sites_fr.png");
    await expectCaptions(p, `${BASE}${s.prefix}/brix/RESS/QV/Appoint-10`, CAPTIONS.fr.point,
                         "the appointment point");
    await shotFull(p, "quorv_appointment_fr.png");
  }],

  ["the same in English", async (s) => {
    await setLanguage(s, 1);
    const p = s.page;
    await expectCaptions(p, `${BASE}${s.prefix}${FOLDER}/T001`, CAPTIONS.en.agent, "the agent");
    await shotFull(p, "quorv_agent_en.png");
    await expectCaptions(p, `${BASE}${s.prefix}${FOLDER}/T001-1`, CAPTIONS.en.sites, "its sites");
    await expectCaptions(p, `${BASE}${s.prefix}/brix/RESS/QV/Appoint-10`, CAPTIONS.en.point,
                         "the appointment point");
    await shotFull(p, "quorv_appointment_en.png");
    await setLanguage(s, 0);
  }],
];

run("QuorV pages", async () => stationPage(PORT), tests, closeBrowser);
