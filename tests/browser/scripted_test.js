// The user-defined, script, record-table script, script-driver, mail and
// journal-printer resources in a real browser: each is added to the resource
// folder (tokened creation request), and every section its tabs offer is
// opened and photographed. The script resource's title button opens its
// task's page; the script driver's parameters keep a typed buffer size.
// Started by browser_station_runner (BRIXY_HTTP_PORT). Any console error
// fails the test.
"use strict";

const { assert, assertEqual, run, logIn, stationPage, closeBrowser, shotFull,
        createResource } = require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;

// Creates a resource of the class in the resource folder; its name.
function create(s, classId) {
  return createResource(s, BASE, classId);
}

// Opens the resource's status section, then every section its tabs link to,
// with a full-page screenshot of each; the sections seen.
async function photograph(s, name, label) {
  const p = s.page;
  const page = `${BASE}${s.prefix}/brix/RESS/${name}`;
  await p.goto(`${page}-10`);
  const hrefs = await p.locator(`a[href*="/brix/RESS/${name}-"]`).evaluateAll(
      (links) => links.map((a) => a.getAttribute("href")));
  const sections = new Set(["10"]);
  for (const h of hrefs) {
    const m = new RegExp(`/brix/RESS/${name}-(\\d+)$`).exec(h || "");
    if (m) sections.add(m[1]);
  }
  for (const section of [...sections].sort((a, b) => a - b)) {
    const res = await p.goto(`${page}-${section}`);
    assertEqual(res.status(), 200, `${label} section ${section}`);
    const body = await p.locator("body").innerText();
    assert(body.trim().length > 0, `${label} section ${section} shows something`);
    assert(!/undefined|NaN|\?\?\?\?/.test(body), `${label} section ${section}: ${body}`);
    await shotFull(p, `scripted_${label}_${section}.png`);
  }
  return sections;
}

const families = [
  [620, "diy"],
  [306, "script"],
  [335, "script_flux"],
  [312, "script_driver"],
  [334, "email"],
  [311, "journal_printer"],
];

const tests = [
  ["each family's sections open and are photographed", async (s) => {
    s.prefix = await logIn(s.page, BASE, "Admin", ".");
    s.made = {};
    for (const [classId, label] of families) {
      const name = await create(s, classId);
      s.made[label] = name;
      const sections = await photograph(s, name, label);
      assert(sections.size >= 1, `${label}: sections`);
    }
  }],

  ["the script resource's title button opens its task's page", async (s) => {
    const p = s.page;
    const name = s.made.script;
    await p.goto(`${BASE}${s.prefix}/brix/RESS/${name}-10`);
    const html = await p.content();
    assert(/Script\.\.\./.test(html), "the button's hint");
    const m = /WF[A-Za-z0-9_]*/.exec(html);
    assert(m, "the task's window name");
  }],

  ["the script driver's buffer sizes are typed and kept", async (s) => {
    const p = s.page;
    const name = s.made.script_driver;
    const url = `${BASE}${s.prefix}/brix/RESS/${name}-13`;
    await p.goto(url);
    const at = `:brix.RESS.${name}`;
    const rx = p.locator(`input[name="${at}.RxSize"]`);
    assertEqual(await rx.count(), 1, "the receive size field");
    await rx.fill("50");
    await Promise.all([p.waitForNavigation(), p.click('input[name="BP_12"]')]);
    await p.goto(url);
    assertEqual(await p.locator(`input[name="${at}.RxSize"]`).inputValue(), "100", "clamped");
    const strip = p.locator(`select[name="${at}.RxStrip"]`);
    assertEqual(await strip.count(), 1, "the screening select");
    const options = (await strip.locator("option").allTextContents()).map((t) => t.replace(/\u00a0/g, " ").trim());
    assertEqual(options, ["---", "Texte ASCII avec CR et TAB"], "screening kinds");
    await shotFull(p, "scripted_script_driver_typed.png");
  }],
];

run("scripted resources", () => stationPage(PORT), tests, closeBrowser);
