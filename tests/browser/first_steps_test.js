// The README's first steps, done as an installer does them: from the
// station's address only, by clicks in the menu, the side panel's trees,
// the tabs and the title-bar buttons (no other address typed, nothing
// posted by hand). An IEC 104 site is added from the resources' panel and
// opened by a double click on its block in its diagram, a range of inputs
// added with "Ajouter une plage"; a Modbus site the same way, whose range
// of one word lists its point; a point's diagram adds a trace of it with
// "Ajouter une Trace"; a user is made from the users' page, saved with
// "Valider", and logs in. Started by browser_station_runner with an analog
// point "Meter" (BRIXY_HTTP_PORT); the station speaks French, or with
// BRIXY_LANGUAGE=en the installer first chooses English on the System page
// and every caption clicked is the English one. BRIXY_VIEWPORT (default
// 1280x900) sets the window's size.
"use strict";

const { assert, assertEqual, run, logIn, stationPage, closeBrowser, shotFull, frameAt } =
  require("./lib/harness");
const { plain, exact, barWithMenu, menuEntry } = require("./lib/clicks");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const LANG = process.env.BRIXY_LANGUAGE === "en" ? "en" : "fr";
const [WIDTH, HEIGHT] = (process.env.BRIXY_VIEWPORT || "1280x900").split("x").map(Number);

// The captions clicked, in each language.
const CAPTIONS = {
  resources: ["Ressources", "Resources"],
  addResource: ["Ajouter une ressource", "Add A Resource"],
  iecSite: ["Site IEC 60870-5-104", "IEC 60870-5-104 Site"],
  modbusSite: ["Site Modbus", "Modbus Site"],
  parameters: ["Param\u00e8tres", "Parameters"],
  addRange: ["Ajouter une plage", "Add a range"],
  children: ["Enfants (1)", "Children (1)"],
  addTrace: ["Ajouter une Trace", "Add a Trace"],
  user: ["Utilisateur", "User"],
  validate: ["Valider", "Enable"],
};
const t = (key) => CAPTIONS[key][LANG === "en" ? 1 : 0];
const nbsp = (caption) => caption.replace(/ /g, "\u00a0");
// Screenshots of each language and size apart.
const shotName = (name) =>
  LANG === "fr" && WIDTH === 1280 ? name : name.replace(/\.png$/, `_${LANG}_${WIDTH}x${HEIGHT}.png`);

const shot = (p, name) => shotFull(p, shotName(name));
const text = async (f) => plain(await f.locator("body").innerText());

// The main frame once it shows a page whose address matches re.
const main = (p, re) => frameAt(p, "WMain", re);

// Follows a link of the frame (a tab, a child in a list) by its caption.
async function follow(frame, caption) {
  const link = frame.locator("a", { hasText: exact(caption) }).first();
  assert(await link.count(), `the link ${caption} in ${await text(frame)}`);
  await Promise.all([frame.waitForNavigation(), link.click()]);
}

// Posts the frame's form by Enter in the input.
async function enterIn(frame, input) {
  await Promise.all([frame.waitForNavigation(), input.press("Enter")]);
}

// The resource's page under its schematic, opened by a double click on its
// own block (the main frame shows the schematic once the tree's item is
// clicked).
async function openPage(p, name) {
  await frameAt(p, "WMain", new RegExp(`/${name}/View`));
  // The main frame may load the view twice (its size, then the view).
  for (let tries = 0; ; ++tries) {
    try {
      const view = await frameAt(p, "IFViewSchema", new RegExp(`/${name}/View-256$`));
      await view.locator("div.WSchObj[data-id='.']").dblclick();
      break;
    } catch (e) {
      // A reload of the view in between loses the frame's context too.
      if (tries > 3 || !/detached|Cannot find context|context was destroyed/.test(String(e))) throw e;
    }
  }
  return frameAt(p, "IFViewParam", new RegExp(`/${name}(-\\d+)?(\\?|$)`));
}

// The names of the resource tree's items (R + 5 digits).
async function resourceNames(choice) {
  return new Set((await choice.content()).match(/R\d{5}/g) || []);
}

// Adds a resource of the kind caption from the resources' panel; its name.
async function addResource(p, caption) {
  const choice = await menuEntry(p, 2, t("resources"));
  await choice.locator(`text=${t("addResource")}`).click();
  const before = await resourceNames(choice);
  const item = choice.locator("span:visible", { hasText: exact(caption) });
  // The category an earlier add opened may stand open still: a click on its
  // mark would close it. The panel may still be drawing on a loaded machine:
  // its entry is given a moment to show before the category is opened.
  await item.first().waitFor({ state: "visible", timeout: 5000 }).catch(() => {});
  if (!(await item.count())) {
    const category = choice.locator("td", { has: choice.locator("span", { hasText: exact(t("resources")) }) }).last();
    await category.locator("img.WTreeMark").click();
  }
  await item.first().click();
  await Promise.all([choice.waitForNavigation(), choice.locator("#RessAdd").click()]);
  const tree = await frameAt(p, "WChoice", /\/GUI\/Menu\//);
  const added = [...(await resourceNames(tree))].filter((n) => !before.has(n));
  assertEqual(added.length, 1, "one new resource");
  return added[0];
}

// Opens the site's page from the panel's tree and adds a range with
// the add-range button (shotName: the picture taken once it is added); the
// site's only child opens the range's page in the main frame, on its
// parameters tab. The range's page and name.
async function addRange(p, site, shotName) {
  const tree = await frameAt(p, "WChoice", /\/GUI\/Menu\//);
  await tree.locator("span", { hasText: exact(site) }).first().click();
  let page = await openPage(p, site);
  await follow(page, t("parameters"));
  const add = page.locator(`img[title="${nbsp(t("addRange"))}"]`);
  assertEqual(await add.count(), 1, "the add button");
  await Promise.all([page.waitForNavigation(), add.click()]);
  if (shotName) await shot(p, shotName);
  await follow(page, t("children"));
  const row = page.locator(`a[href*="/${site}/"][href*="ITEM=C_"]`).first();
  const range = /\/(R\d{5})\?/.exec(await row.getAttribute("href"))[1];
  await row.click();
  page = await main(p, new RegExp(`/${range}\\?`));
  await follow(page, t("parameters"));
  return { page, range };
}

const tests = [
  ["log in at the station's address", async (s) => {
    await s.page.setViewportSize({ width: WIDTH, height: HEIGHT });
    s.prefix = await logIn(s.page, BASE, "Admin", ".");
    if (LANG === "fr") return;
    // "Configuration" > "Syst\u00e8me": "Langue", then "Sauvegarder".
    const p = s.page;
    const bar = await barWithMenu(p, 3);
    await bar.locator("td[id] span", { hasText: exact("Syst\u00e8me") }).click();
    const system = await frameAt(p, "WMain", /\/System(\?|$)/);
    await system.locator('select[name$=".Language"]').selectOption({ label: "English" });
    const save = system.locator('table[wclass="WBP"] tr', { hasText: exact("Sauvegarder") });
    await Promise.all([system.waitForNavigation(), save.click()]);
    // The bar takes the new language without a reload.
    const end = Date.now() + 15000;
    while (!(await frameAt(p, "WTopMenu", /./).then((f) => f.locator("body").innerText()))
             .includes("Settings")) {
      assert(Date.now() < end, "the menu in English");
      await p.waitForTimeout(200);
    }
    await shot(p, "first_steps_language.png");
  }],

  ["an IEC 104 site is added from the resources' panel", async (s) => {
    s.site = await addResource(s.page, t("iecSite"));
    await shot(s.page, "first_steps_site_added.png");
  }],

  ["the IEC site's page adds a range of inputs", async (s) => {
    const p = s.page;
    const { page, range } = await addRange(p, s.site, "first_steps_range_added.png");
    s.range = range;
    // Inputs of floats from IOA 100: the range's values come from its pins.
    await page.locator('select[name$=".Type"]').selectOption("4");
    await page.locator('input[name$=".Address"]').fill("100");
    await enterIn(page, page.locator('input[name$=".Count"]'));
    assertEqual(await page.locator('select[name$=".Type"]').inputValue(), "4", "the kind kept");
    await shot(p, "first_steps_iec_range.png");
  }],

  ["a Modbus site's range makes a point", async (s) => {
    const p = s.page;
    s.mb = await addResource(p, t("modbusSite"));
    const { page, range } = await addRange(p, s.mb);
    s.mbRange = range;
    await page.locator('select[name$=".Kind"]').selectOption("8");  // words of 16 bits
    await enterIn(page, page.locator('input[name$=".Count"]'));
    await shot(p, "first_steps_modbus_range.png");
    await follow(page, t("children"));
    const row = page.locator(`a[href*="/${s.mbRange}/WORD000?"]`);
    assertEqual(await row.count(), 1, "the range's point in its children");
    await shot(p, "first_steps_modbus_point.png");
  }],
  ["a point's view adds a trace of it", async (s) => {
    const p = s.page;
    const tree = await menuEntry(p, 2, t("resources"));
    await tree.locator("span", { hasText: exact("Meter") }).first().click();
    await frameAt(p, "WMain", /\/Meter\/View/);
    const view = await frameAt(p, "IFViewSchema", /\/Meter\/View-256$/);
    const add = view.locator(`img[title="${nbsp(t("addTrace"))}"]`);
    assertEqual(await add.count(), 1, "the add-trace button");
    await add.click();
    const edit = await frameAt(p, "IFViewSchema", /\/Meter\/View-515/);
    await edit.waitForFunction(() => window.gCanEdit === true);
    // The trace block, recording the point's output.
    assert(/WAddNewObj\("\.FNCT\.F0001",[^\n]*\.In\|\d+\|136\|[^|]*\|\.Output\|/.test(await edit.content()),
           "a trace block of the point");
    await shot(p, "first_steps_trace.png");
  }],

  ["a user is made from the users' page", async (s) => {
    const p = s.page;
    await menuEntry(p, 3, t("user"));
    let page = await frameAt(p, "WMain", /\/System\/User(\?|$)/);
    await shot(p, "first_steps_users.png");
    // The title bar's first button (it has no hint) makes a user.
    const add = page.locator('img[onclick*="BP_13"]');
    assertEqual(await add.count(), 1, "the new-user button");
    await Promise.all([page.waitForNavigation(), add.click()]);
    page = await frameAt(p, "WMain", /\/System\/User\/U\d+/);
    await page.locator("input[name=C_00010001]").fill("Bob");
    await page.locator("input[type=password]").fill("bob-secret");
    const level = page.locator('select[name$=".Kind"]');
    await level.selectOption({ label: t("user") });
    await shot(p, "first_steps_user_form.png");
    const validate = page.locator(`img[title="${t("validate")}"], input[name="BP_12"]`).first();
    await Promise.all([page.waitForNavigation(), validate.click()]);
    assertEqual(await page.locator("input[name=C_00010001]").inputValue(), "Bob", "the identity kept");
    await shot(p, "first_steps_user.png");
    // Bob logs in from a browser of his own.
    const context = await s.browser.newContext();
    try {
      const bob = await context.newPage();
      await logIn(bob, BASE, "Bob", "bob-secret");
    } finally {
      await context.close();
    }
  }],
];

run("first steps", () => stationPage(PORT), tests, closeBrowser);
