// The FTP transfer jobs' pages in a real browser, reached by clicks only
// (the resources' side panel, the job's diagram, its tabs; the station
// speaks French): the status with its buttons, the installer's parameters (the
// connection chosen from the list, the password never shown again), a send
// or a reload with nothing local ending at once and saying so, a receive
// from its button on a server connection refused as a settings error, and
// the set job's own page. Started
// by browser_station_runner with a folder job "FTPFOLDER" (class 353) and a
// set job "FTPSET" (class 354).
"use strict";

const { assert, assertEqual, run, logIn, stationPage, closeBrowser, shotFull: shot } =
  require("./lib/harness");
const { follow, openResource } = require("./lib/clicks");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;

const bodyText = async (p) => (await p.locator("body").innerText()).replace(/\u00a0/g, " ");
// A page button: a table whose row posts the command.
const CODES = { "Envoyer les fichiers": 25, "Recevoir les fichiers": 26,
                "Recharger les fichiers": 27, "Arr\u00eat": 29 };
const FOLDER_BUTTONS = ["Envoyer les fichiers", "Recevoir les fichiers", "Recharger les fichiers",
                        "Arr\u00eat"];
const button = (p, caption) =>
  p.locator(`table[wclass="WBP"]:has(tr[onclick*="'BP_${CODES[caption]}'"])`, { hasText: caption });

// Presses a status button: the post answers with the way back to the status
// page, which the frame then shows by itself (its buttons again, in a new
// document), never the posted form.
async function press(p, caption) {
  await p.evaluate(() => document.body.setAttribute("data-pressed", "1"));
  await button(p, caption).locator("tr").click();
  await p.locator('body:not([data-pressed]) table[wclass="WBP"]').first().waitFor();
  assert(/-10(\?|$)/.test(p.url()), `the status page after ${caption}: ${p.url()}`);
  const body = await bodyText(p);
  assert(!/VTOK|BP_\d+=/.test(body), `${caption} answered the posted form: ${body}`);
  return body;
}

// The job's tab (by caption): the job opened from the side panel and its
// diagram, unless its page is already shown.
async function tab(s, name, caption) {
  const shown = s.frame && !s.frame.isDetached() &&
                new RegExp(`/${name}(-\\d+)?(\\?|$)`).test(s.frame.url()) &&
                (await s.frame.locator("a", { hasText: caption }).count()) > 0;
  if (!shown) s.frame = await openResource(s.page, "Ressources", name);
  await follow(s.frame, caption);
  return s.frame;
}

const tests = [
  ["the folder job's status shows what it did and its four buttons", async (s) => {
    s.prefix = await logIn(s.page, BASE, "Admin", ".");
    const p = await tab(s, "FTPFOLDER", "Etat");
    const body = await bodyText(p);
    assert(/Etat:\s*---/.test(body), `no transfer yet: ${body}`);
    for (const caption of FOLDER_BUTTONS) {
      const b = button(p, caption);
      assertEqual(await b.count(), 1, caption);
      const width = await b.evaluate((e) => e.getBoundingClientRect().width);
      assert(Math.abs(width - 150) <= 2, `${caption} is ${width} pixels wide`);
    }
    await shot(s.page, "ftp_job_status.png");
  }],

  ["an installer chooses the connection and types the access; the password stays hidden",
   async (s) => {
    let p = await tab(s, "FTPFOLDER", "Param\u00e8tres");
    const body = await bodyText(p);
    for (const caption of ["Communication", "Droits d'acc\u00e8s au serveur FTP", "Donn\u00e9es",
                           "\u00c9v\u00e9nement", "Connexion FTP", "Nom de fichier",
                           "Dossier sur le serveur"]) {
      assert(body.includes(caption), `${caption} in ${body}`);
    }
    // The local root: a path with the explorer's chooser over the tree's folders.
    const folderPicker = p.locator('img[onclick*="WFExplorateur"][onclick*="SET=982991"]');
    assertEqual(await folderPicker.count(), 1, "the folder chooser");
    // The connection list offers the FTP connections only.
    const select = p.locator('select[name$=".Connexion"]');
    assertEqual(await select.count(), 1, "the connection list");
    const options = await select.locator("option").allInnerTexts();
    assert(options.some((o) => o.trim() === "LAN.FTP"), `the LAN's FTP connection: ${options}`);
    assert(!options.some((o) => /TELNET|HTTP/i.test(o)), `no other protocol: ${options}`);
    await select.selectOption({ label: "LAN.FTP" });
    await p.fill('input[name$=".Login"]', "jobuser");
    await p.fill('input[name="FTPPSW"]', "s3cret-pw");
    await p.fill('input[name$=".FileName"]', "*.csv");
    const peer = p.locator('input[name$=".PeerRoot"]');
    await peer.fill("incoming");
    await Promise.all([p.waitForNavigation(), peer.press("Enter")]);
    p = await tab(s, "FTPFOLDER", "Param\u00e8tres");
    assertEqual(await p.locator('input[name$=".Login"]').inputValue(), "jobuser");
    assertEqual(await p.locator('input[name$=".PeerRoot"]').inputValue(), "incoming");
    assertEqual(await p.locator('input[name="FTPPSW"]').inputValue(), "", "the password field");
    assert(!(await p.content()).includes("s3cret-pw"), "the password is never written back");
    const chosen = await p.locator('select[name$=".Connexion"] option:checked').innerText();
    assertEqual(chosen.trim(), "LAN.FTP", "the chosen connection");
    await shot(s.page, "ftp_job_parameters.png");
  }],

  ["a send or a reload with nothing local ends at once and says so", async (s) => {
    const p = await tab(s, "FTPFOLDER", "Etat");
    for (const [caption, said] of [["Envoyer les fichiers", "Aucun fichier local \u00e0 envoyer"],
                                   ["Recharger les fichiers", "Aucun fichier local \u00e0 recharger"]]) {
      const body = await press(p, caption);
      assert(body.includes(said), `${caption}: ${body}`);
      assert(!body.includes("Erreur dans le param"), `${caption}: ${body}`);
    }
    await shot(s.page, "ftp_job_nothing_to_reload.png");
    // Stop while nothing runs changes nothing.
    assert((await press(p, "Arr\u00eat")).includes("Aucun fichier local \u00e0 recharger"));
  }],

  ["a receive on the station's own server connection says its settings are wrong", async (s) => {
    // LAN.FTP, chosen above, serves clients: it never carries a job, which
    // would otherwise wait for it for ever.
    const p = await tab(s, "FTPFOLDER", "Etat");
    const body = await press(p, "Recevoir les fichiers");
    assert(body.includes("Erreur dans le param\u00e8trage du transfert"), body);
    assert(!body.includes("Transfer in process"), body);
    await shot(s.page, "ftp_job_receive_on_a_server.png");
  }],

  ["the set job picks a set and has no reload button", async (s) => {
    let p = await tab(s, "FTPSET", "Etat");
    assertEqual(await button(p, "Envoyer les fichiers").count(), 1, "send");
    assertEqual(await button(p, "Recevoir les fichiers").count(), 0, "receive");
    assertEqual(await button(p, "Recharger les fichiers").count(), 0, "reload");
    assertEqual(await button(p, "Arr\u00eat").count(), 1, "stop");
    p = await tab(s, "FTPSET", "Param\u00e8tres");
    const body = await bodyText(p);
    assert(body.includes("Ensemble dans brixy"), body);
    const setPicker = p.locator('img[onclick*="WFExplorateur"][onclick*="SET=16384"]');
    assertEqual(await setPicker.count(), 1, "the set chooser");
    assert(!body.includes("Nom de fichier"), "a set job has no file mask");
    await shot(s.page, "ftp_set_parameters.png");
  }],
];

run("ftp job pages", () => stationPage(PORT), tests, closeBrowser);
