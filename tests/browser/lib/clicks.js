// What an installer does with the mouse in the frameset, for the tests
// that set the station up from the pages alone: open a top menu and one of
// its entries, click an item of the side panel, follow a tab or a row, open
// a resource's page from its diagram, post a form by Enter. No address is
// typed: every page is reached from the one before.
"use strict";

const { assert, assertEqual, frameAt } = require("./harness");

const plain = (t) => t.replace(/\u00a0/g, " ");
// A caption matched whole, its spaces as the pages write them (plain or
// non-breaking).
const exact = (caption) => new RegExp(
  `^\\s*${caption.replace(/[.*+?^${}()|[\]\\]/g, "\\$&").replace(/ /g, "[ \u00a0]")}\\s*$`);

// The bar with top menu m open (its cell clicked when it is not).
async function barWithMenu(p, m) {
  let bar = await frameAt(p, "WTopMenu", /./);
  const cell = bar.locator(`td[onclick*='Menu-${m << 8}']`);
  if (await cell.count()) {
    await Promise.all([bar.waitForNavigation(), cell.first().click()]);
    bar = await frameAt(p, "WTopMenu", new RegExp(`Menu-${m << 8}`));
  }
  return bar;
}

// Clicks the entry of top menu m; gives the side panel once it shows the
// entry's tree.
async function menuEntry(p, m, caption) {
  const bar = await barWithMenu(p, m);
  const entry = bar.locator("td[id] span", { hasText: exact(caption) });
  assertEqual(await entry.count(), 1, `the menu entry ${caption}`);
  await entry.click();
  return frameAt(p, "WChoice", /\/GUI\/Menu\//);
}

// Follows a link of the frame (a tab, a child in a list) by its caption. A
// page that refreshes itself (a learning or waiting section) has no links
// for a moment while it loads again: the link is waited for.
async function follow(frame, caption) {
  const link = frame.locator("a", { hasText: exact(caption) }).first();
  await link.waitFor({ state: "attached", timeout: 10000 }).catch(() => {});
  assert(await link.count(), `the link ${caption} in ${plain(await frame.locator("body").innerText())}`);
  await Promise.all([frame.waitForNavigation(), link.click()]);
}

// Follows the tab of the frame's page that shows argument arg (a tab whose
// caption the test does not need).
async function followTab(frame, arg) {
  const link = frame.locator(`a[href*="-${arg}?"], a[href$="-${arg}"]`).first();
  assert(await link.count(), `a tab of argument ${arg} on ${frame.url()}`);
  await Promise.all([frame.waitForNavigation(), link.click()]);
}

// Posts the frame's form by Enter in the input.
async function enterIn(frame, input) {
  await Promise.all([frame.waitForNavigation(), input.press("Enter")]);
}

// The resource's page under its diagram, opened by a double click on its
// own block (the main frame shows the diagram once the tree's item is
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
      if (tries > 3 || !/detached/.test(String(e))) throw e;
    }
  }
  return frameAt(p, "IFViewParam", new RegExp(`/${name}(-\\d+)?(\\?|$)`));
}

// Adds a resource of the kind captioned kind (in the category captioned
// category, by default the menu entry's own caption) from the resources'
// side panel; gives the new resource's name.
async function addResource(p, resources, addCaption, kind, category = resources) {
  const choice = await menuEntry(p, 2, resources);
  await choice.locator(`text=${addCaption}`).click();
  const before = new Set((await choice.content()).match(/R\d{5}/g) || []);
  const item = choice.locator("span:visible", { hasText: exact(kind) });
  // A category opened by an earlier add may stand open still.
  if (!(await item.count())) {
    const cat = choice.locator("td", { has: choice.locator("span", { hasText: exact(category) }) }).last();
    await cat.locator("img.WTreeMark").click();
  }
  await item.first().click();
  await Promise.all([choice.waitForNavigation(), choice.locator("#RessAdd").click()]);
  const tree = await frameAt(p, "WChoice", /\/GUI\/Menu\//);
  const added = ((await tree.content()).match(/R\d{5}/g) || []).filter((n) => !before.has(n));
  assertEqual([...new Set(added)].length, 1, "one new resource");
  return added[0];
}

// Clicks the resource in the resources' side panel and opens its page.
async function openResource(p, resources, name) {
  const tree = await menuEntry(p, 2, resources);
  await tree.locator("span", { hasText: exact(name) }).first().click();
  return openPage(p, name);
}

module.exports = {
  plain, exact, barWithMenu, menuEntry, follow, followTab, enterIn, openPage, addResource,
  openResource,
};
