// The alarm agents in a real browser: the administrator adds an agent on
// the "Remote Management" page and enables it, binds Bob's diffusion entry
// to it with the parameter "ok" (the test agent's delivery then succeeds);
// the point Boiler, forced into alarm by the fixture, gives Bob's action,
// which shows on the agent's running actions with its result. Started by
// browser_alarm_runner (--alarm-user=Bob:bob-secret), whose
// station program has the test agent. Any console error fails the test.
"use strict";

const { stationPage, assert, assertEqual, run, logIn, submitWith, shotFull, frameAt } =
  require("./lib/harness");
const { plain, exact, menuEntry } = require("./lib/clicks");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const FOLDER = "/brix/Telegestion";
const USERS = "/System/User";
const TEST_AGENT_CLASS = "990";

// The page's text as shown (non-breaking blanks as blanks).
async function shownText(p) {
  return (await p.innerText("body")).replace(/\u00a0/g, " ");
}

// The station's language: 0 French, 1 English (a tokened post of the
// system page).
async function setLanguage(s, lang) {
  const p = s.page;
  const html = await (await p.request.get(`${BASE}${s.prefix}/System`)).text();
  const token = /name="VTOK" value="([0-9A-Fa-f]+)"/.exec(html)[1];
  const res = await p.request.post(`${BASE}${s.prefix}/System?:System.Language=${lang}&`,
                                   { form: { VTOK: token } });
  assert(res.status() === 200, "the system page takes the language");
}

async function submitForm(p) {
  await Promise.all([p.waitForNavigation(), p.evaluate(() => document.forms[0].submit())]);
}

// Bob's page among the users the list links to.
async function bobsPath(s) {
  const html = await (await s.page.request.get(`${BASE}${s.prefix}${USERS}`)).text();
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

  ["the Remote Management page adds a test agent", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}${FOLDER}`);
    const title = (await p.title()).replace(/\u00a0/g, " ");
    assert(title === "List of remote action agents" ||
           title === "Liste des agents d'action à distance", `the agents list (${title})`);
    await p.selectOption("select[name=VODClass]", TEST_AGENT_CLASS);
    await Promise.all([p.waitForNavigation(), p.click("button[name=BP_2]")]);
    assert(await p.locator("tr.AgentRow").count() === 1, "one agent listed");
    assert((await p.content()).includes("T001"), "named T001");
    await shotFull(p, "alarm_agents_list.png");
  }],

  ["the agent is enabled on its page", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}${FOLDER}/T001`);
    await p.check('input[type=checkbox][name$="T001"]');
    await submitWith(p, "BP_12", "1");
    await p.goto(`${BASE}${s.prefix}${FOLDER}/T001`);
    assert(await p.isChecked('input[type=checkbox][name$="T001"]'), "enabled");
    await shotFull(p, "alarm_agent_parameters.png");
  }],

  ["Bob's first diffusion entry is bound to it with the parameter ok", async (s) => {
    const p = s.page;
    s.bob = await bobsPath(s);
    assert(s.bob, "Bob is listed");
    await p.goto(`${BASE}${s.prefix}${s.bob}-1`);
    const select = p.locator("select.AgentSelect").first();
    const agent = await select.locator("option", { hasText: "T001" }).getAttribute("value");
    await select.selectOption(agent);
    await submitForm(p);
    await p.goto(`${BASE}${s.prefix}${s.bob}-1`);
    const param = p.locator("td:has(select.AgentSelect) input[type=text]").first();
    await param.fill("ok");
    await submitForm(p);
    await p.goto(`${BASE}${s.prefix}${s.bob}-1`);
    assert(await p.locator("td:has(select.AgentSelect) input[type=text]").first().inputValue() === "ok",
           "the parameter is kept");
  }],

  ["the alarm of Boiler reaches Bob: his action is on the running actions, confirmed", async (s) => {
    const p = s.page;
    let html = "";
    for (let i = 0; i < 30; i++) {
      await p.goto(`${BASE}${s.prefix}${FOLDER}/T001-2`);
      html = await shownText(p);
      if (html.includes("Reception confirmed") || html.includes("Réception confirmée")) break;
      await p.waitForTimeout(1000);
    }
    await shotFull(p, "alarm_agent_running_actions.png");
    assert(await p.locator("tr.ActionRow").count() >= 1, "an action is listed");
    assert(html.includes("Reception confirmed") || html.includes("Réception confirmée"),
           "the delivery is confirmed");
    assert(html.includes("Bob"), "for Bob");
    // Said once each, in French: the run state, the status without the
    // column's caption again, the attempt out of the attempts in all.
    assert(html.includes("En cours") && !/\bRun\b/.test(html), "the run state in French");
    const status = (await p.locator("tr.ActionRow td").nth(4).innerText()).replace(/\u00a0/g, " ");
    assert(status.startsWith("R\u00e9ception confirm\u00e9e"), `the status cell (${status})`);
    assertEqual(await p.locator("tr.ActionRow td.Attempt").first().innerText(), "1/3", "the attempt");
    assert(await p.locator('tr.ActionRow img[title*="confirm"]').count() >= 1, "the state picture");
    await p.goto(`${BASE}${s.prefix}${FOLDER}/T001-1`);
    assert(await p.locator("tr.RecipientRow").count() === 1, "Bob among the recipients");
    await shotFull(p, "alarm_agent_recipients.png");
    // Bob's own page shows the same action on his actions tab.
    await p.goto(`${BASE}${s.prefix}${s.bob}-3`);
    assert(await p.locator("tr.ActionRow").count() >= 1, "on Bob's actions tab");
  }],

  ["in English the same page says it in English", async (s) => {
    const p = s.page;
    await setLanguage(s, 1);
    await p.goto(`${BASE}${s.prefix}${FOLDER}/T001-2`);
    const html = await shownText(p);
    await shotFull(p, "alarm_agent_running_actions_en.png");
    await setLanguage(s, 0);
    assert(/\bRun\b/.test(html), "the run state");
    assert(html.includes("Running actions") && html.includes("Attempt"), "the tab and the column");
    const status = (await p.locator("tr.ActionRow td").nth(4).innerText()).replace(/\u00a0/g, " ");
    assert(status.startsWith("Reception confirmed"), `the status cell (${status})`);
  }],

  ["the Remote Management side panel lists the agents and adds one", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}/`, { waitUntil: "load" });
    const choice = await menuEntry(p, 2, "T\u00e9l\u00e9gestion");
    const text = plain(await choice.locator("body").innerText());
    assert(text.includes("Agent d'action \u00e0 distance"), `the agents' slide (${text})`);
    assert(text.includes("T001"), "the agent in the tree");
    await choice.locator("text=Ajouter un agent").click();
    await choice.locator("span", { hasText: exact("Agent de test") }).first().click();
    await Promise.all([choice.waitForNavigation(), choice.locator("#AgentAdd").click()]);
    const tree = await frameAt(p, "WChoice", /\/GUI\/Menu\//);
    assert(plain(await tree.locator("body").innerText()).includes("T002"), "the new agent listed");
    const main = await frameAt(p, "WMain", /\/Telegestion\/T002/);
    assert(plain(await main.locator("body").innerText()).includes("Agent de test"),
           "the new agent's page in the main frame");
    await shotFull(p, "alarm_agents_side_panel.png");
  }],
];

async function setup() {
  return stationPage(PORT);
}

async function teardown({ browser }) {
  if (browser) await browser.close();
}

run("alarm agents", setup, tests, teardown);
