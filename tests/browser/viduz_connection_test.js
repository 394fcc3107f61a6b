// A serial line's connection made a VidUZ server from its page: the
// protocol chosen from the list, then the VidUZ rows, in French and in
// English, for the calling side (waiting time, the three polling cycles)
// and, once the mode is Slave, for the answering side (the SYSTEM rights,
// the user of bare passwords, the watchdog cycle). Started by
// browser_station_runner with a COM network "COM9" (class 96).
"use strict";

const { assert, assertEqual, run, logIn, stationPage, closeBrowser, shotFull: shot } =
  require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;

const text = async (p) => (await p.locator("body").innerText()).replace(/\u00a0/g, " ");

async function submitBy(p, selector) {
  await Promise.all([p.waitForNavigation(), p.locator(selector).first().press("Enter")]);
}

async function setLanguage(s, lang) {
  const p = s.page;
  const html = await (await p.request.get(`${BASE}${s.prefix}/System`)).text();
  const token = /name="VTOK" value="([0-9A-Fa-f]+)"/.exec(html)[1];
  const res = await p.request.post(`${BASE}${s.prefix}/System?:System.Language=${lang}&`,
                                   { form: { VTOK: token } });
  assert(res.status() === 200, "the system page takes the language");
}

const tests = [
  ["the connection becomes a VidUZ line with the calling side's rows", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    s.cnx = `${BASE}${s.prefix}/Net/COM9/Cnx`;
    await p.goto(s.cnx);
    const protocol = p.locator('select[name$=".Cnx.Protocol"]');
    assertEqual(await protocol.count(), 1, "the protocol list");
    const names = await protocol.locator("option").allInnerTexts();
    assert(names.some((n) => n.includes("VIDUZ+")), `VIDUZ+ offered: ${names}`);
    await protocol.selectOption("2");
    await submitBy(p, 'input[name$=".Cnx.Title"]');
    await p.goto(s.cnx);
    const body = await text(p);
    for (const caption of ["Parité paire", "Attente max. début de réponse (s)", "Etats",
                           "Historiques", "Journal"]) {
      assert(body.includes(caption), `${caption} in ${body}`);
    }
    await shot(p, "viduz_connection_calling_fr.png");
  }],

  ["as a server it shows the answering side's rows", async (s) => {
    const p = s.page;
    await p.goto(s.cnx);
    const mode = p.locator('select[name$=".Cnx.ProtocolMode"]');
    assertEqual(await mode.count(), 1, "the protocol mode list");
    await mode.selectOption("2");
    await submitBy(p, 'input[name$=".Cnx.Title"]');
    await p.goto(s.cnx);
    const body = await text(p);
    for (const caption of ["Droits de l'utilisateur SYSTEM", "Utilisateur des mots de passe seuls",
                           "Cycle du relevé (s)"]) {
      assert(body.includes(caption), `${caption} in ${body}`);
    }
    assert(!body.includes("Historiques"), "no calling-side rows");
    await shot(p, "viduz_connection_answering_fr.png");
  }],

  ["the same rows in English", async (s) => {
    const p = s.page;
    await setLanguage(s, 1);
    await p.goto(s.cnx);
    const body = await text(p);
    for (const caption of ["Even Parity", "Rights of user SYSTEM", "User of bare passwords",
                           "Polling cycle (s)"]) {
      assert(body.includes(caption), `${caption} in ${body}`);
    }
    await shot(p, "viduz_connection_answering_en.png");
    await setLanguage(s, 0);
  }],
];

run("viduz connection", () => stationPage(PORT), tests, async (s) => {
  await closeBrowser(s);
});
