// The key folder ":brix.EKey" in a real browser at 1366x768: a key manager
// imports a csv list of keys on the management page, finds them in the
// list, edits one on its key page (its PIN typed in the write-only field),
// exports the list as csv and finds the same keys with the edit, and no PIN.
// Started by browser_station_runner (BRIXY_HTTP_PORT).
"use strict";

const fs = require("fs");
const path = require("path");
const { launch, ErrorWatch, assert, assertEqual, run, skip, artifactsDir, logIn, shotFull, frameAt } =
  require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const FOLDER = "/brix/EKey";

const HEADER = "Code;Libellé;Groupe;GMTBirthTime;GMTDeadTime;KeyUseCount;KeyUseLimit;" +
  "KeyStatus;KeyKind;KeyApplic;KeyPIN;KeyOwner";
const KEYS = [
  "[0A1B2C3D];Alice;1-3|7|;20000101000000;20000101000000;0;0;Enabled;Wiegand;dkcAz;;",
  "[0A1B2C3E];Bob;1|;20000101000000;20000101000000;0;5;Enabled;Wiegand;dkCAz;;",
  "[D00001];Night guard;2|;20000101000000;20000101000000;0;0;Disabled;Dallas;dkcAZ;;",
];

// The posted form's answer, after clicking the submit input of that value.
async function submit(p, form, value) {
  await Promise.all([p.waitForNavigation(), p.locator(`${form} input[type=submit][value="${value}"]`).click()]);
}

async function tab(p, pattern) {
  await Promise.all([p.waitForNavigation(), p.locator(".ekey-tabs a", { hasText: pattern }).first().click()]);
}

// The csv lines of a list, CR LF ended, read as the station writes them.
function lines(buffer) {
  return buffer.toString("latin1").split("\r\n").filter((l) => l !== "");
}

const tests = [
  ["log in as Admin", async (s) => {
    s.prefix = await logIn(s.page, BASE, "Admin", ".");
  }],

  ["a csv list of keys is imported on the management page", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}${FOLDER}-1`);
    await tab(p, /Gestion|Management/);
    const file = path.join(artifactsDir(), "keys-import.csv");
    fs.writeFileSync(file, Buffer.from([HEADER, ...KEYS].join("\r\n") + "\r\n", "latin1"));
    await p.locator("form.ekey-import input[type=file]").setInputFiles(file);
    await Promise.all([p.waitForNavigation(), p.locator("form.ekey-import input[type=submit]").click()]);
    await shotFull(p, "keys-after-import.png");
    await tab(p, /Cl.s.activ.es|Keys.activated/);
    const list = await p.locator("table.ekey-list").innerText();
    assert(list.includes("[0A1B2C3D]") && list.includes("[0A1B2C3E]"), `enabled keys listed: ${list}`);
    assert(!list.includes("[D00001]"), "the disabled key is not among the enabled ones");
    await shotFull(p, "keys-list.png");
  }],

  ["the list is searched and sorted by its columns", async (s) => {
    const p = s.page;
    await p.fill("#EKeyFind", "alice");
    await Promise.all([p.waitForNavigation(), p.press("#EKeyFind", "Enter")]);
    let list = await p.locator("table.ekey-list").innerText();
    assert(list.includes("Alice") && !list.includes("[0A1B2C3E]"), `searched: ${list}`);
    await Promise.all([p.waitForNavigation(), p.click("input[type=button]")]);
    await p.fill("#EKeyFind", "");
    await Promise.all([p.waitForNavigation(), p.click("input[type=button]")]);
    // The legend's header twice: Bob before Alice.
    for (let i = 0; i < 2; ++i) {
      await Promise.all([p.waitForNavigation(), p.locator("table.ekey-list th a", { hasText: /Libell.|Legend/ }).click()]);
    }
    list = await p.locator("table.ekey-list").innerText();
    assert(list.indexOf("Bob") >= 0 && list.indexOf("Bob") < list.indexOf("Alice"), `sorted down: ${list}`);
    await shotFull(p, "keys-list-sorted.png");
  }],

  ["a key is edited on its key page; its PIN is never shown", async (s) => {
    const p = s.page;
    const row = p.locator("table.ekey-list tr", { hasText: "[0A1B2C3E]" });
    await Promise.all([p.waitForNavigation(), row.locator("a").first().click()]);
    const form = "form.ekey-key";
    assertEqual(await p.locator(`${form} input[name=KL]`).inputValue(), "Bob", "label");
    await p.fill(`${form} input[name=KL]`, "Robert");
    await p.fill(`${form} input[name=KP]`, "2468");
    await p.fill(`${form} input[name=KU]`, "9");
    await submit(p, form, await p.locator(`${form} input[type=submit]`).last().inputValue());
    assertEqual(await p.locator(`${form} input[name=KL]`).inputValue(), "Robert", "label recorded");
    assertEqual(await p.locator(`${form} input[name=KP]`).inputValue(), "", "the PIN field stays empty");
    assert(!(await p.content()).includes("2468"), "the PIN is not in the page");
    await shotFull(p, "keys-key-page.png");
  }],

  ["a group is added to a key and removed again; Enter records the key", async (s) => {
    const p = s.page;
    const form = "form.ekey-key";
    const removals = () => p.locator(`${form} table.ekey-groups input[type=submit][name=Go]`);
    const before = await removals().count();
    await p.selectOption(`${form} select[name=GROUPID]`, "3");
    await Promise.all([p.waitForNavigation(), p.locator(`${form} table.ekey-groups input[type=submit][name=Go]`).last().click()]);
    await p.waitForSelector(`${form} input[name=KL]`);
    // One more group, with its removal (the add button stays the last).
    assertEqual(await removals().count(), before + 1, "the group added");
    // Enter in a field records the key; it removes no group.
    await p.fill(`${form} input[name=KL]`, "Robert");
    await Promise.all([p.waitForNavigation(), p.press(`${form} input[name=KL]`, "Enter")]);
    await p.waitForSelector(`${form} input[name=KL]`);
    assertEqual(await removals().count(), before + 1, "the groups kept");
    await shotFull(p, "keys-key-groups.png");
    // The added group's removal (groups in number order: 3 after 1).
    await Promise.all([p.waitForNavigation(), removals().nth(1).click()]);
    await p.waitForSelector(`${form} input[name=KL]`);
    assertEqual(await removals().count(), before, "the group removed");
  }],

  ["the folder's page is the lists beside the trees of keys and groups", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}${FOLDER}`);
    const slide = await frameAt(p, "FrEKeySlide", /EKey-10/);
    await slide.locator("text=Robert").first().waitFor();
    const text = (await slide.locator("body").innerText()).replace(/\u00a0/g, " ");
    assert(/Liste des cl.s|List of the Keys/.test(text) && /Groupes|Groups/.test(text), `the slides: ${text}`);
    assert(!text.includes("Night guard") || /d.sactiv|disactivated/i.test(text), "keys by status");
    await shotFull(p, "keys-frames.png");
    // A key of the tree opens in the lists' frame.
    await slide.locator("text=Robert").first().click();
    const main = await frameAt(p, "FrEKeyMain", /EKey-9\?ID=/);
    assertEqual(await main.locator("form.ekey-key input[name=KL]").inputValue(), "Robert", "the key's page");
    await shotFull(p, "keys-frames-key.png");
    await p.goto(`${BASE}${s.prefix}${FOLDER}-1`);
  }],

  ["the csv export gives the same keys back with the edit and no PIN", async (s) => {
    const p = s.page;
    await tab(p, /Gestion|Management/);
    const button = p.locator("form.ekey-manage input[name=BP_26]");
    const [download] = await Promise.all([p.waitForEvent("download"), button.click()]);
    assert(/\.csv$/.test(download.suggestedFilename()), `download name ${download.suggestedFilename()}`);
    const file = path.join(artifactsDir(), "keys-export.csv");
    await download.saveAs(file);
    const got = lines(fs.readFileSync(file));
    const expected = [HEADER, KEYS[0], KEYS[1].replace("Bob", "Robert").replace(";0;5;", ";0;9;"), KEYS[2]];
    assertEqual(got.join("\n"), expected.join("\n"), "exported list");
    // With the PIN box ticked, the key manager's export carries the PIN.
    await p.locator("form.ekey-manage input[name=WithPins]").check();
    const [second] = await Promise.all([p.waitForEvent("download"), button.click()]);
    const withPins = path.join(artifactsDir(), "keys-export-pins.csv");
    await second.saveAs(withPins);
    assert(lines(fs.readFileSync(withPins))[2].endsWith(";2468;"), "the PIN on request");
    await shotFull(p, "keys-management.png");
  }],
];

async function setup() {
  if (!PORT) skip("BRIXY_HTTP_PORT is not set: run through browser_station_runner");
  const browser = await launch();
  const context = await browser.newContext({ viewport: { width: 1366, height: 768 }, acceptDownloads: true });
  const watch = new ErrorWatch(context);
  const page = await context.newPage();
  page.setDefaultTimeout(15000);
  return { browser, context, watch, page };
}

async function teardown({ browser }) {
  if (browser) await browser.close();
}

run("keys", setup, tests, teardown);
