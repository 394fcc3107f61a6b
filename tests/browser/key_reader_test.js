// A key reader module on the field bus, in a real browser: its reader's
// tabs reached by clicks from its page, an installer setting it up on the
// parameters tab (the passing groups in the set editor's window, the
// passing mode that redraws the tab, the passage confirmation), the witness
// mode in the words of a confirming reader, the auto-learning of new keys
// started from the new keys' tab with a card presented at the simulated
// module becoming a new key, the status format and fallback keys' tabs; then
// the share domain's definitions (groups, classes, equipment and zones) set
// to be broadcast by a reference station.
// The module is the key reader of the simulator (tests/peers/kelbus_reader.py,
// VID 7) at the far end of a socat pty pair.
// Started by browser_station_runner with --serial=COM1:ttyStation.
"use strict";

const fs = require("fs");
const path = require("path");
const { assert, assertEqual, run, logIn, stationPage, closeBrowser, shotFull, createResource } =
  require("./lib/harness");
const { until, KelBusSimulator } = require("./lib/kelbus_sim");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const DIR = process.env.BRIXY_STATION_DIR || "";
const sim = new KelBusSimulator(DIR);
const CONTROL = path.join(DIR, "modules.control");

const plain = (t) => t.replace(/\u00a0/g, " ");

async function content(p) {
  return plain(await p.evaluate(() => document.body.textContent));
}

// A line for the simulator's control file, written whole.
async function tell(p, line) {
  fs.writeFileSync(`${CONTROL}.tmp`, `${line}\n`);
  fs.renameSync(`${CONTROL}.tmp`, CONTROL);
  await until(p, () => sim.output().includes(`CONTROL ${line}`), line);
}

async function follow(p, link) {
  await Promise.all([p.waitForNavigation(), link.click()]);
}

// A tab of the resource page, by its caption.
async function openTab(p, caption) {
  const text = new RegExp(`^${caption.replace(/ /g, "[\\s\u00a0]")}`);
  await follow(p, p.locator("a", { hasText: text }).first());
}

// The page's validation (its token travels with the form).
async function validate(p) {
  await Promise.all([p.waitForNavigation(), p.click('input[name="BP_12"]')]);
}

// The drawn button of that caption (its row posts the form with its key).
async function press(p, caption) {
  const buttons = p.locator('table[wclass="WBP"] th');
  const captions = (await buttons.allInnerTexts()).map((t) => plain(t).trim());
  const at = captions.indexOf(caption);
  assert(at >= 0, `the button ${caption} among ${captions}`);
  await Promise.all([p.waitForNavigation(), buttons.nth(at).click()]);
}

// Waits until the page, once its answer has sent the browser on to the tab
// it came from, shows the text.
async function shows(p, text) {
  await until(p, async () => {
    try {
      await p.waitForLoadState("load");
      return (await content(p)).includes(text);
    } catch (e) {
      return false;  // still on its way
    }
  }, text);
}

const field = (s, name) => `[name="${s.at}.${name}"]`;

// Sets a Boolean property's editor, a check box or a select.
async function setBool(p, name, on) {
  const select = p.locator(`select[name="${name}"]`);
  if (await select.count() > 0) {
    await select.selectOption(on ? "1" : "0");
  } else {
    await p.locator(`input[name="${name}"][value="1"]`).setChecked(on);
  }
}
const setTrue = (p, name) => setBool(p, name, true);
async function isTrue(p, name) {
  const select = p.locator(`select[name="${name}"]`);
  if (await select.count() > 0) return (await select.inputValue()) === "1";
  return p.locator(`input[name="${name}"][value="1"]`).isChecked();
}

const tests = [
  ["the reader's module is found and its reader's page opens", async (s) => {
    const p = s.page;
    await sim.start(p, ["--reader", "7", "--control", CONTROL]);
    s.prefix = await logIn(p, BASE, "Admin", ".");
    const grid = `${BASE}${s.prefix}/Net/KelBUS-1`;
    await until(p, async () => {
      await p.goto(grid);
      return /Connect\u00e9/.test(await content(p));
    }, "the module connected", 90000);
    // The module's page from its row, then its reader among its children.
    const site = await p.locator("tr", { hasText: "00007-00000" }).last()
      .locator('a[href*="/KelBUS/EXT"]').first().getAttribute("href");
    s.site = new URL(site, BASE).pathname.replace(/-\d+$/, "");
    s.reader = `${BASE}${s.site}/Reader`;
    s.at = s.site.replace(/^\/VSID\d{10}/, "").replace(/\//g, ".").replace(/^\./, ":") + ".Reader";
    // The reader's format comes with the module's first answers.
    await until(p, async () => {
      await p.goto(`${s.reader}-13`);
      return /Lecteur Wiegand 26\/30\/37 bits/.test(await content(p));
    }, "the reader's format", 30000);
    await shotFull(p, "key_reader_parameters.png");
  }],

  ["the parameters tab sets the passing groups in the set editor's window", async (s) => {
    const p = s.page;
    const text = await content(p);
    for (const caption of ["Code PIN demand\u00e9", "Gestion de la sortie", "Groupes de gestion de la sortie",
                           "Gestion du passage", "Groupes de gestion du passage", "Gestion de zone",
                           "Groupes de gestion de zone"]) {
      assert(text.includes(caption), `${caption} in ${text}`);
    }
    const row = p.locator("tr", { hasText: "Groupes de gestion du passage" }).last();
    const [editor] = await Promise.all([s.context.waitForEvent("page"), row.locator("a").first().click()]);
    await editor.waitForLoadState();
    const boxes = editor.locator('input[type=checkbox][name^="C_"][value="1"]');
    assert(await boxes.count() > 1, `the groups to choose: ${await content(editor)}`);
    // The first group (0) stays as it is; the second is added.
    await boxes.nth(1).check();
    await shotFull(editor, "key_reader_group_editor.png");
    await Promise.all([editor.waitForNavigation(), editor.evaluate(() => {
      const f = document.forms[0];
      const i = document.createElement("input");
      i.type = "hidden";
      i.name = "BP_12";
      i.value = "1";
      f.appendChild(i);
      f.submit();
    })]);
    await editor.close();
    await p.goto(`${s.reader}-13`);
    const shown = await p.locator("tr", { hasText: "Groupes de gestion du passage" }).last().innerText();
    assert(/1/.test(plain(shown)), `the second group in the set: ${shown}`);
    assert((await content(p)).includes("Mode de passage"), "the passing mode once the set has groups");
  }],

  ["the passing mode redraws the tab; the confirmation replaces the door output", async (s) => {
    const p = s.page;
    assert((await content(p)).includes("Commande de la DO"), "the door output in standard mode");
    await Promise.all([p.waitForNavigation(), p.selectOption(field(s, "DoorKind"), "1")]);
    let text = await content(p);
    assert(text.includes("Tempo Anti-PassBack (s)") && text.includes("Avec confirmation de passage"),
           `the entry mode's rows: ${text}`);
    await p.fill(`input${field(s, "DoorTL")}`, "600");
    await p.locator(`input${field(s, "DoorConf")}[value="1"]`).check();
    await validate(p);
    await p.goto(`${s.reader}-13`);
    text = await content(p);
    assert(text.includes("D\u00e9lai pour confirmer le passage (s)"), `the confirmation's rows: ${text}`);
    assert(!text.includes("Commande de la DO"), "no door output with the confirmation");
    assertEqual(await p.locator(`input${field(s, "DoorTL")}`).inputValue(), "600", "the anti-passback time");
    await shotFull(p, "key_reader_parameters_entry.png");
  }],

  ["the witness tab speaks of the passage confirmation", async (s) => {
    const p = s.page;
    await openTab(p, "T\u00e9moin");
    const text = await content(p);
    assert(text.includes("\u00e0 la lecture d'une cl\u00e9"), `the activation: ${text}`);
    assert(text.includes("Sur confirmation de passage ou refus d'une cl\u00e9"), `the witness modes: ${text}`);
    await p.selectOption(field(s, "KeyWMode"), "1");
    await validate(p);
    await p.goto(`${s.reader}-5`);
    assertEqual(await p.locator(`select${field(s, "KeyWMode")}`).inputValue(), "1", "the witness mode kept");
    await shotFull(p, "key_reader_witness.png");
  }],

  ["auto-learning from the new keys' tab makes a presented card a new key", async (s) => {
    const p = s.page;
    await openTab(p, "Nouvelles cl\u00e9s");
    await press(p, "Lancer le mode auto-apprentissage");
    await shows(p, "Arr\u00eater le mode auto-apprentissage");
    // The module is told: bit 3 of the flags byte.
    await until(p, () => /READER vid=7 flags=[0-9a-f]*[89a-f]\b/.test(sim.output()), "the learning flag");
    await tell(p, "KEY 7 0A1B2C3D4E");
    await until(p, async () => {
      try {
        await p.goto(`${s.reader}-41`);
        return (await content(p)).includes("[0A1B2C3D4E]");
      } catch (e) {
        return false;  // a navigation still on its way took over
      }
    }, "the learnt card in the new keys");
    assert((await content(p)).includes("Cl\u00e9 auto-apprentie"), "labelled as learnt");
    await shotFull(p, "key_reader_new_keys.png");
    // Enabled from the reader's list: back on the reader's tab, the key
    // among the enabled ones.
    const row = p.locator("tr", { hasText: "[0A1B2C3D4E]" }).last();
    await Promise.all([p.waitForNavigation(), row.locator('input[type=submit][name="Go"]').first().click()]);
    // The folder's answer sends the browser back to the reader's tab.
    await p.waitForURL(/\/Reader-41(\?|$)/);
    await until(p, async () => {
      try {
        await p.waitForLoadState("load");
        const text = await content(p);
        return text.includes("Arr\u00eater le mode auto-apprentissage") && !text.includes("[0A1B2C3D4E]");
      } catch (e) {
        return false;  // still on its way
      }
    }, "the reader's tab without the key among the new ones");
    const enabled = await (await p.request.get(`${s.reader}-39`)).text();
    assert(enabled.includes("[0A1B2C3D4E]"), "an enabled key");
    await press(p, "Arr\u00eater le mode auto-apprentissage");
    await shows(p, "Lancer le mode auto-apprentissage");
  }],

  ["the status format and fallback keys' tabs open", async (s) => {
    const p = s.page;
    await openTab(p, "Format de l'\u00e9tat");
    await shotFull(p, "key_reader_status_format.png");
    await openTab(p, "Cl\u00e9s de repli");
    assert((await content(p)).includes("Lancer le mode auto-apprentissage des cl\u00e9s de repli"),
           "the fallback learning toggle");
    await shotFull(p, "key_reader_fallback.png");
  }],

  ["a reference share domain broadcasts its groups, classes, equipment and zones", async (s) => {
    const p = s.page;
    const domain = await createResource(s, BASE, 79);
    const at = `:brix.RESS.${domain}`;
    await p.goto(`${BASE}${s.prefix}/brix/RESS/${domain}-13`);
    let text = await content(p);
    assert(/Groupes,classes,\u00e9quipements et zones \(Accepte les structures\)/.test(text), text);
    // Off first, then on again: both kept.
    await setTrue(p, `${at}.RefUTL`);
    await setBool(p, `${at}.BSGCEZ`, false);
    await validate(p);
    await p.goto(`${BASE}${s.prefix}/brix/RESS/${domain}-13`);
    assert(!(await isTrue(p, `${at}.BSGCEZ`)), "the definitions kept to the station");
    await setBool(p, `${at}.BSGCEZ`, true);
    await validate(p);
    await p.goto(`${BASE}${s.prefix}/brix/RESS/${domain}-13`);
    text = await content(p);
    assert(/Groupes,classes,\u00e9quipements et zones \(Accepte et diffuse les structures\)/.test(text), text);
    assert(await isTrue(p, `${at}.BSGCEZ`), "the definitions shared");
    assert(await isTrue(p, `${at}.RefUTL`), "the reference");
    await shotFull(p, "key_reader_share_definitions.png");
  }],
];

async function teardown(s) {
  sim.stop();
  await closeBrowser(s);
}

run("key reader", () => stationPage(PORT), tests, teardown);
