// The mail alarm agent set up from the pages alone, in a real browser: the
// administrator types the station's address and mail password on the System
// page, points the LAN's SMTP connection at a mail server (aiosmtpd on
// loopback, tests/peers/smtp_mailbox.py, AUTH required), adds a
// "Notification via e-mail" agent on the "Remote Management" page, chooses
// its connection, writes its subject on the Format tab, and binds Bob's
// first diffusion entry to it with his address. The point Boiler, forced
// into alarm by the runner (--alarm-user=Bob:bob-secret), then reaches the
// mailbox, and the agent's running actions show the confirmed delivery.
// The password is never shown again. Any console error fails the test.
"use strict";

const path = require("path");
const { spawn } = require("child_process");
const { stationPage, assert, run, logIn, submitWith, shotFull, skip } = require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const FOLDER = "/brix/Telegestion";
const MAIL_AGENT_CLASS = "113";
const SENDER = "station@site.test";
const PASSWORD = "Brws-Mail-Pw9";
const RECIPIENT = "bob@site.test";

const plain = (t) => t.replace(/\u00a0/g, " ");
const shownText = async (p) => plain(await p.innerText("body"));

async function submitByEnter(p, selector) {
  await Promise.all([p.waitForNavigation(), p.locator(selector).first().press("Enter")]);
}

async function submitForm(p) {
  await Promise.all([p.waitForNavigation(), p.evaluate(() => document.forms[0].submit())]);
}

// aiosmtpd with the station's account; resolves once it listens.
function startMailbox() {
  const script = path.join(__dirname, "..", "peers", "smtp_mailbox.py");
  const child = spawn("python3", [script, "--user", SENDER, "--password", PASSWORD,
                                  "--sessions", "5"], { stdio: ["ignore", "pipe", "pipe"] });
  const box = { child, log: "", port: 0 };
  return new Promise((resolve) => {
    child.stdout.on("data", (d) => {
      box.log += d.toString("latin1");
      const m = /ready (\d+)/.exec(box.log);
      if (m && !box.port) {
        box.port = Number(m[1]);
        resolve(box);
      }
      if (box.log.includes("missing aiosmtpd")) resolve(box);
    });
    child.on("exit", () => resolve(box));
  });
}

async function bobsPath(s) {
  const html = await (await s.page.request.get(`${BASE}${s.prefix}/System/User`)).text();
  const links = [...new Set([...html.matchAll(/href="[^"]*?(\/System\/User\/U\d+)/g)].map((m) => m[1]))];
  for (const link of links) {
    const page = await (await s.page.request.get(`${BASE}${s.prefix}${link}`)).text();
    if (page.includes('value="Bob"')) return link;
  }
  return null;
}

const tests = [
  ["log in as Admin", async (s) => {
    s.prefix = await logIn(s.page, BASE, "Admin", ".");
  }],

  ["the System page takes the station's address and mail password, never showing it", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}/System`);
    await p.fill('input[name=":System.Mail"]', SENDER);
    await p.fill('input[name=":System.MailPSWD"]', PASSWORD);
    await submitForm(p);
    await p.goto(`${BASE}${s.prefix}/System`);
    assert(await p.inputValue('input[name=":System.Mail"]') === SENDER, "the address is kept");
    assert(await p.inputValue('input[name=":System.MailPSWD"]') === "", "the password field is empty");
    assert(!(await p.content()).includes(PASSWORD), "the password is not on the page");
  }],

  ["the LAN's SMTP connection is pointed at the mail server", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}/Net/LAN/SMTP`);
    await p.fill('input[name=":Net.LAN.SMTP.DestIP"]', "127.0.0.1");
    await p.fill('input[name=":Net.LAN.SMTP.DestPort"]', String(s.mailbox.port));
    await p.check('input[type=checkbox][name=":Net.LAN.SMTP"]:not([style*="display:none"])');
    await submitByEnter(p, 'input[name=":Net.LAN.SMTP.DestPort"]');
    await p.goto(`${BASE}${s.prefix}/Net/LAN/SMTP`);
    assert(await p.inputValue('input[name=":Net.LAN.SMTP.DestPort"]') === String(s.mailbox.port),
           "the port is kept");
    await shotFull(p, "mail_agent_smtp_connection.png");
  }],

  ["the Remote Management page adds a mail agent", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}${FOLDER}`);
    const offered = await p.locator("select[name=VODClass] option").allInnerTexts();
    assert(offered.some((o) => plain(o).includes("Notification par e-mail")),
           `the mail agent is offered: ${offered}`);
    await p.selectOption("select[name=VODClass]", MAIL_AGENT_CLASS);
    await Promise.all([p.waitForNavigation(), p.click("button[name=BP_2]")]);
    assert((await p.content()).includes("T001"), "named T001");
  }],

  ["the agent's connection is chosen among the SMTP connections", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}${FOLDER}/T001`);
    const select = p.locator('select[name$="T001.Cnx"]');
    assert(await select.count() === 1, "the connection list");
    const options = await select.locator("option").allInnerTexts();
    // Only the connections of its protocol.
    assert(options.some((o) => o.trim() === "LAN.SMTP"), `the SMTP connection: ${options}`);
    assert(!options.some((o) => o.trim() === "LAN.HTTP"), `no HTTP connection: ${options}`);
    await select.selectOption({ label: "LAN.SMTP" });
    await submitWith(p, "BP_12", "1");
    await p.goto(`${BASE}${s.prefix}${FOLDER}/T001`);
    const chosen = await p.locator('select[name$="T001.Cnx"] option:checked').innerText();
    assert(chosen.trim() === "LAN.SMTP", `the chosen connection: ${chosen}`);
    const body = await shownText(p);
    for (const caption of ["Connexion", "Limites", "Format"]) {
      assert(body.includes(caption), `${caption} on the agent page`);
    }
    assert(!(await p.content()).includes(PASSWORD), "no password on the agent page");
  }],

  ["the Format tab takes the subject and shows its example", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}${FOLDER}/T001-4`);
    const subject = p.locator('input[name$="T001.HyperObject"]');
    assert(await subject.count() === 1, "the subject's editor");
    await subject.fill("Alarme ^5 sur ^8");
    await submitWith(p, "BP_12", "1");
    await p.goto(`${BASE}${s.prefix}${FOLDER}/T001-4`);
    const kept = await p.inputValue('input[name$="T001.HyperObject"]');
    assert(plain(kept) === "Alarme ^5 sur ^8", `the subject is kept: ${JSON.stringify(kept)}`);
    const body = await shownText(p);
    for (const caption of ["Format de l'e-mail", "Plusieurs évènements par e-mail",
                           "Le sujet n'est pas compatible", "Sujet de l'e-mail",
                           "Corps du message", "Exemple de résultat", "Balises disponibles",
                           "Alarme ON sur"]) {
      assert(body.includes(caption), `${caption} on the Format tab`);
    }
    await shotFull(p, "mail_agent_format.png");
  }],

  ["Bob's first diffusion entry is bound to it with his address", async (s) => {
    const p = s.page;
    s.bob = await bobsPath(s);
    assert(s.bob, "Bob is listed");
    await p.goto(`${BASE}${s.prefix}${s.bob}-1`);
    const select = p.locator("select.AgentSelect").first();
    const agent = await select.locator("option", { hasText: "T001" }).getAttribute("value");
    await select.selectOption(agent);
    await submitForm(p);
    await p.goto(`${BASE}${s.prefix}${s.bob}-1`);
    await p.locator("td:has(select.AgentSelect) input[type=text]").first().fill(RECIPIENT);
    await submitForm(p);
    await p.goto(`${BASE}${s.prefix}${s.bob}-1`);
    assert(await p.locator("td:has(select.AgentSelect) input[type=text]").first().inputValue() ===
           RECIPIENT, "the address is kept");
  }],

  // Enabled once its users are bound: an action takes its recipient when it
  // is made.
  ["the agent is enabled", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}${FOLDER}/T001`);
    await p.check('input[type=checkbox][name$="T001"]:not([style*="display:none"])');
    await submitWith(p, "BP_12", "1");
    await p.goto(`${BASE}${s.prefix}${FOLDER}/T001`);
    assert(await p.isChecked('input[type=checkbox][name$="T001"]:not([style*="display:none"])'),
           "enabled");
    await shotFull(p, "mail_agent_parameters.png");
  }],

  ["the alarm of Boiler reaches the mailbox and the action is confirmed", async (s) => {
    const p = s.page;
    let shown = "";
    for (let i = 0; i < 60; i++) {
      await p.goto(`${BASE}${s.prefix}${FOLDER}/T001-2`);
      shown = await shownText(p);
      if (shown.includes("Réception confirmée") || shown.includes("Erreur de notification")) break;
      await p.waitForTimeout(1000);
    }
    await shotFull(p, "mail_agent_running_actions.png");
    if (!shown.includes("Réception confirmée")) {
      await p.goto(`${BASE}${s.prefix}${FOLDER}/T001-1`);
      const recipients = await shownText(p);
      await p.goto(`${BASE}${s.prefix}${s.bob}-1`);
      const bob = await shownText(p);
      assert(false, `the delivery is confirmed: ${shown}\nrecipients: ${recipients}\nBob: ${bob}`);
    }
    assert(shown.includes("Bob"), "for Bob");
    const log = s.mailbox.log;
    assert(log.includes(`AUTH ok ${SENDER}`), `logged in: ${log}`);
    assert(log.includes(`RCPT TO <${RECIPIENT}>`), `to Bob: ${log}`);
    assert(/L: Subject: Alarme .* sur /.test(log), `the subject of the template: ${log}`);
    assert(log.includes("delivered"), `delivered: ${log}`);
    assert(!log.includes(PASSWORD), "the password is not in the mail");
  }],

  ["the Format tab in English", async (s) => {
    const p = s.page;
    const html = await (await p.request.get(`${BASE}${s.prefix}/System`)).text();
    const token = /name="VTOK" value="([0-9A-Fa-f]+)"/.exec(html)[1];
    await p.request.post(`${BASE}${s.prefix}/System?:System.Language=1&`, { form: { VTOK: token } });
    await p.goto(`${BASE}${s.prefix}${FOLDER}/T001-4`);
    const body = await shownText(p);
    for (const caption of ["E-Mail Format", "Multiple events by mail", "The subject is not compatible",
                           "E-Mail Subject", "Core of the message", "Example of result",
                           "Available Tags", "Station identity"]) {
      assert(body.includes(caption), `${caption} on the English Format tab`);
    }
    await shotFull(p, "mail_agent_format_en.png");
    await p.request.post(`${BASE}${s.prefix}/System?:System.Language=0&`, { form: { VTOK: token } });
  }],
];

async function setup() {
  const mailbox = await startMailbox();
  if (!mailbox.port) {
    mailbox.child.kill();
    skip(mailbox.log.includes("missing aiosmtpd") ? "python3-aiosmtpd is not installed"
                                                  : `the mailbox did not start: ${mailbox.log}`);
  }
  const s = await stationPage(PORT);
  s.mailbox = mailbox;
  return s;
}

async function teardown(s) {
  if (s && s.mailbox) s.mailbox.child.kill();
  if (s && s.browser) await s.browser.close();
}

run("mail agent", setup, tests, teardown);
