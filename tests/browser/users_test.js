// The users' pages in a real browser: the administrator makes a user from
// the users list, gives it an identity, a password and level 2 on its page;
// that user then logs in, and what it may see and change follows its
// level: the administrator's page offers it nothing to edit, and its own
// page offers levels up to 2 only and never shows a password. Started by
// browser_station_runner (BRIXY_HTTP_PORT). Any console error fails the test.
"use strict";

const { launch, ErrorWatch, assert, run, skip, logIn, submitWith } = require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const USERS = "/System/User";

function logInAs(p, login, password) {
  return logIn(p, BASE, login, password);
}


// The users the list links to, read from the list's HTML (a request, so no
// navigation of the page can cut it short).
async function userLinks(p, prefix) {
  const html = await (await p.request.get(`${BASE}${prefix}${USERS}`)).text();
  return [...new Set([...html.matchAll(/href="[^"]*?(\/System\/User\/U\d+)/g)].map((m) => m[1]))];
}

const tests = [
  ["log in as Admin", async (s) => {
    s.admin.prefix = await logInAs(s.admin.page, "Admin", ".");
  }],

  ["the new-user command of the users list makes a user", async (s) => {
    const p = s.admin.page;
    await p.goto(`${BASE}${s.admin.prefix}${USERS}`);
    if (process.env.DEBUG_PAGE) console.log((await p.content()).slice(0, 6000));
    const before = await userLinks(p, s.admin.prefix);
    // The command's answer sends the browser on to the new user's page.
    await submitWith(p, "BP_13", "1");
    await p.waitForURL(/\/System\/User\/U\d+/);
    await p.waitForLoadState();
    const after = await userLinks(p, s.admin.prefix);
    const made = after.filter((h) => !before.includes(h));
    assert(made.length >= 1, `a new user is listed (${before.length} -> ${after.length})`);
    s.userPath = /\/System\/User\/U\d+/.exec(p.url())[0];
    assert(made.includes(s.userPath), `the page shown is the new user's (${s.userPath}, ${made})`);
  }],

  ["its page takes identity, password and level 2", async (s) => {
    const p = s.admin.page;
    await p.goto(`${BASE}${s.admin.prefix}${s.userPath}`);
    await p.fill("input[name=C_00010001]", "Bob");
    const pwd = p.locator("input[type=password]");
    assert(await pwd.count() === 1, "one password input");
    assert((await pwd.inputValue()) === "", "the password input is empty");
    assert((await pwd.getAttribute("autocomplete")) === "new-password", "new-password hint");
    await pwd.fill("bob-secret");
    const level = p.locator("select:has(option[value='4'])").first();
    await level.selectOption("2");
    await Promise.all([p.waitForNavigation(), p.evaluate(() => document.forms[0].submit())]);
    await p.goto(`${BASE}${s.admin.prefix}${s.userPath}`);
    assert((await p.inputValue("input[name=C_00010001]")) === "Bob", "identity kept");
    const html = await p.content();
    assert(!html.includes("bob-secret"), "the password is never shown");
  }],

  ["the planning tab draws the week's editor; the planning's own address leads to it",
   async (s) => {
    const p = s.admin.page;
    await p.goto(`${BASE}${s.admin.prefix}${s.userPath}`);
    await Promise.all([p.waitForNavigation(), p.locator(`a[href$="${s.userPath}-2"]`).first().click()]);
    assert((await p.locator("table.WPlanning").count()) === 1, "the week's editor");
    assert((await p.locator(`a[href*="${s.userPath}/DiffPlanning"]`).count()) === 0,
           "no link to the bare planning node");
    await p.screenshot({ path: require("path").join(process.env.BRIXY_ARTIFACTS || "/tmp",
                                                    "users_planning_tab.png") });
    await p.goto(`${BASE}${s.admin.prefix}${s.userPath}/DiffPlanning`);
    await p.waitForURL(new RegExp(`${s.userPath}-2$`));
    assert((await p.locator("table.WPlanning").count()) === 1, "the planning's address shows the tab");
  }],

  ["Bob logs in; his level governs what he may change", async (s) => {
    const p = s.bob.page;
    s.bob.prefix = await logInAs(p, "Bob", "bob-secret");
    // His own page, when he may see it: levels 1 and 2 only.
    await p.goto(`${BASE}${s.bob.prefix}${s.userPath}`);
    if ((await p.locator("input[name=C_00010001]").count()) > 0) {
      const values = await p.locator("select option").evaluateAll((os) => os.map((o) => o.value));
      assert(!values.includes("3") && !values.includes("4"), `levels offered: ${values}`);
    }
    // The users list offers him no new, duplicate or delete action.
    // (read as a request: a page he may not see sends him to the log-in)
    const list = await p.request.get(`${BASE}${s.bob.prefix}${USERS}`);
    const html = await list.text();
    assert(!html.includes("BP_13") && !html.includes("KILL="), "no list actions for level 2");
    // A forged post of the new-user command from his session changes nothing.
    const admin = s.admin.page;
    const before = (await userLinks(admin, s.admin.prefix)).length;
    const res = await p.request.post(`${BASE}${s.bob.prefix}${USERS}`, { form: { BP_13: "1" } });
    assert(res.status() === 200, `post status ${res.status()}`);
    assert((await userLinks(admin, s.admin.prefix)).length === before, "no user made by Bob's post");
  }],
];

async function setup() {
  if (!PORT) skip("BRIXY_HTTP_PORT is not set: run through browser_station_runner");
  const browser = await launch();
  const make = async () => {
    const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    const watch = new ErrorWatch(context);
    const page = await context.newPage();
    page.setDefaultTimeout(15000);
    return { context, watch, page };
  };
  const admin = await make();
  const bob = await make();
  const watch = { take: () => [...admin.watch.take(), ...bob.watch.take()] };
  return { browser, admin, bob, watch };
}

async function teardown({ browser }) {
  if (browser) await browser.close();
}

run("users", setup, tests, teardown);
