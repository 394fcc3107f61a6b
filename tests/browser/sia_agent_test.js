// The SIA agent's pages in a real browser (station with two resources,
// Boiler and Chiller): the administrator adds an SIA agent, drops both
// resources on its "Resources list", opens the code editor from the title
// bar, picks a code in the code explorer and drops it on Boiler's alarm
// code, types a zone, saves, copies Boiler's codes onto Chiller, and removes
// Chiller. Any console error fails the test.
"use strict";

const { stationPage, assert, assertEqual, run, logIn, shotFull } = require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const FOLDER = "/brix/Telegestion";

const plain = (t) => t.replace(/\u00a0/g, " ");
const shownText = async (p) => plain(await p.innerText("body"));

// Drops a text on the element as a drag from another window would.
async function dropText(p, locator, text, navigates) {
  const data = await p.evaluateHandle((what) => {
    const t = new DataTransfer();
    t.setData("text", what);
    return t;
  }, text);
  const drop = locator.dispatchEvent("drop", { dataTransfer: data });
  if (navigates) await Promise.all([p.waitForNavigation(), drop]);
  else await drop;
}

// The rows of the resources list (sorted by caption): caption, alarm code,
// restore code, zone.
async function listRows(p) {
  return p.$$eval("td.SiaCaption", (cells) => cells.map((c) => {
    const tds = c.parentElement.querySelectorAll("td");
    return [c.innerText, tds[4].innerText, tds[5].innerText, tds[6].innerText].map((t) => t.replace(/\u00a0/g, " ").trim());
  }));
}
const rowOf = (rows, name) => (rows.find((r) => r[0] === name) || [name]).slice(1).join(" ");
// The editor's fields are keyed by the member's place in the set (Boiler 1,
// Chiller 2), whatever the grid's order.
const field = (place, column) => `C_${String(place).padStart(4, "0")}${String(column).padStart(4, "0")}`;

const tests = [
  ["log in as Admin", async (s) => {
    s.prefix = await logIn(s.page, BASE, "Admin", ".");
    s.agent = `${BASE}${s.prefix}${FOLDER}/T001`;
  }],

  ["an SIA agent is added and shows its resources list", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}${FOLDER}`);
    await p.selectOption("select[name=VODClass]", "136");
    await Promise.all([p.waitForNavigation(), p.click("button[name=BP_2]")]);
    await p.goto(s.agent);
    const body = await shownText(p);
    assert(body.includes("Liste des ressources"), "the Resources list tab");
    assert(body.includes("Intervalle entre transactions (s)"), "the link-test interval");
    await p.click("text=Liste des ressources");
    await p.waitForURL(/T001-5/);
    const list = await shownText(p);
    for (const caption of ["Code apparition", "Code disparition", "Référence", "Libellé"]) {
      assert(list.includes(caption), `${caption} heads the grid`);
    }
    // The resource explorer, whose nodes are dragged onto the list.
    const [explorer] = await Promise.all([p.waitForEvent("popup"), p.click('img[src$="-159650"]')]);
    await explorer.waitForLoadState();
    assert(explorer.url().includes("/brix/Explore"), `the explorer opens: ${explorer.url()}`);
    await shotFull(explorer, "sia_resource_explorer.png");
    await explorer.close();
  }],

  ["resources dropped on the list become members", async (s) => {
    const p = s.page;
    for (const name of ["Boiler", "Chiller"]) {
      await dropText(p, p.locator("div.WDDDropSubmit"), `:brix.RESS.${name}`, true);
      // The add answers by sending the page back to the list.
      await p.waitForURL(/T001-5/, { waitUntil: "load" });
      await p.waitForSelector("div.WDDDropSubmit");
    }
    const rows = await listRows(p);
    assertEqual(rows.length, 2, `two members: ${JSON.stringify(rows)}`);
    for (const row of rows) {
      assertEqual(row.slice(1).join(" "), "UA UR 1", `${row[0]} starts as an untyped zone`);
    }
    await shotFull(p, "sia_resources_list.png");
  }],

  ["a code picked in the explorer is dropped on the editor and saved", async (s) => {
    const p = s.page;
    const [editor] = await Promise.all([
      p.waitForEvent("popup"),
      p.click('img[src$="-15622"]'),
    ]);
    await editor.waitForLoadState();
    const body = await shownText(editor);
    assert(body.includes("Edition des codes alarmes"), "the editor's title");
    // The explorer, opened from the editor's title bar.
    const [explorer] = await Promise.all([
      editor.waitForEvent("popup"),
      editor.click('img[src$="-158810"]'),
    ]);
    await explorer.waitForLoadState();
    const frameOf = async (name) => {
      for (let i = 0; i < 100; ++i) {
        const f = explorer.frame({ name });
        if (f && f.url().match(/T001-(9|10)/)) {
          await f.waitForLoadState();
          return f;
        }
        await explorer.waitForTimeout(100);
      }
      throw new Error(`frame ${name}`);
    };
    const groups = await frameOf("FrSIASlide");
    let codes = await frameOf("FrSIAMain");
    assert(plain(await groups.innerText("body")).includes("Code Fire"), "the Fire group");
    await Promise.all([codes.waitForNavigation(), groups.click("text=Code Fire")]);
    codes = await frameOf("FrSIAMain");
    const shown = plain(await codes.innerText("body"));
    assert(shown.includes("FA: Fire Alarm"), "the Fire codes");
    assert(!shown.includes("BA: Burglary Alarm"), "only the Fire group");
    await shotFull(explorer, "sia_code_explorer.png");
    // The drag starts on the explorer's item: what it carries is dropped.
    const item = codes.locator('li.SiaCodeItem[value="FA"]');
    const carried = await item.evaluate((el) => {
      const t = new DataTransfer();
      el.dispatchEvent(new DragEvent("dragstart", { dataTransfer: t, bubbles: true }));
      return t.getData("text");
    });
    assertEqual(carried, "FA", "the dragged code");
    await dropText(editor, editor.locator("#VID_11"), carried, false);
    assertEqual(await editor.locator("#VID_11_").innerText(), "FA", "the code shown");
    assertEqual(await editor.locator("#VID_11__").inputValue(), "FA", "the code posted");
    await editor.locator(`input[name=${field(1, 3)}]`).fill("42");
    await shotFull(editor, "sia_code_editor.png");
    await Promise.all([editor.waitForNavigation(), editor.click("text=Sauvegarder")]);
    await explorer.close();
    s.editor = editor;
    await p.goto(`${s.agent}-5`);
    const rows = await listRows(p);
    assertEqual(rowOf(rows, "Boiler"), "FA UR 42", `Boiler's codes: ${JSON.stringify(rows)}`);
    assertEqual(rowOf(rows, "Chiller"), "UA UR 1", `Chiller's codes: ${JSON.stringify(rows)}`);
  }],

  ["the codes are copied onto the selected resources", async (s) => {
    const editor = s.editor;
    await editor.goto(`${s.agent}-7`);
    await editor.locator(`input[type=checkbox][name=${field(1, 4)}]`).first().check();
    await editor.locator(`input[type=checkbox][name=${field(2, 4)}]`).first().check();
    await Promise.all([editor.waitForNavigation(), editor.click("text=Sauvegarder")]);
    editor.once("dialog", (d) => d.accept());
    await Promise.all([
      editor.waitForNavigation(),
      editor.click('tr:has(td.SiaCaption:text-is("Boiler")) img[src$="-15827"]'),
    ]);
    await shotFull(editor, "sia_codes_copied.png");
    const p = s.page;
    await p.goto(`${s.agent}-5`);
    const rows = await listRows(p);
    assertEqual(rowOf(rows, "Chiller"), "FA UR 1", `Chiller took the codes, kept its zone: ${JSON.stringify(rows)}`);
    assertEqual(rowOf(rows, "Boiler"), "FA UR 42", `Boiler unchanged: ${JSON.stringify(rows)}`);
    await editor.close();
  }],

  ["a member is removed from the list", async (s) => {
    const p = s.page;
    await Promise.all([
      p.waitForNavigation(),
      p.click('tr:has(td.SiaCaption:text-is("Chiller")) img[src$="-13896"]'),
    ]);
    await p.goto(`${s.agent}-5`);
    const rows = await listRows(p);
    assertEqual(rows.map((r) => r[0]).join(), "Boiler", `Boiler left: ${JSON.stringify(rows)}`);
    await shotFull(p, "sia_resources_after_removal.png");
  }],
];

async function setup() {
  return stationPage(PORT);
}

async function teardown(s) {
  if (s && s.browser) await s.browser.close();
}

run("SIA agent pages", setup, tests, teardown);
