// The script editor in a real browser. The administrator brings a routine
// SR1 into "LIB" (the explorer's import of the container that
// browser_script_fixture writes), opens its page: the frameset shows the
// listing, the side panel's trees the language's structures, functions and
// routines (a structure, routine, public variable or synoptic property
// picked goes into the editing area at the caret), the monitor its
// variables; the editing area takes a source that does not
// compile (it turns red and the old script keeps answering) and then one
// that does; the information page counts the runs; the routine list adds
// SR2. Started by browser_station_runner (BRIXY_HTTP_PORT); BRIXY_SCRIPT_FIXTURE names
// the fixture program. Any console error fails the test.
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFileSync } = require("child_process");
const { assert, assertEqual, run, artifactsDir, logIn, stationPage, closeBrowser, frameAt } =
  require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const LIB = "/brix/LIB";
const FIXTURE_MAKER = process.env.BRIXY_SCRIPT_FIXTURE;

const titleButton = (frame, picture) => frame.locator(`img[src*="${picture}"][onclick]`).first();

async function mainFrame(p, s, arg, name = "SR1") {
  return frameAt(p, "FrScriptMain", new RegExp(`/brix/LIB/${name}-${arg}(\\?|$)`));
}

// Imports a container file below the folder through the explorer.
async function importInto(p, s, folder, file) {
  await p.goto(`${BASE}${s.prefix}${folder}?Explore`);
  await p.setInputFiles("input[name=Import]", file);
  await Promise.all([
    p.waitForNavigation(),
    p.locator('form[name=upform] tr[onclick*="BP_1"]').click(),
  ]);
}

// Opens the script's editing area with text and the caret at its end; gives
// the area and the side panel.
async function editAtEnd(p, s, name, text) {
  await p.goto(`${BASE}${s.prefix}${LIB}/${name}`);
  const menu = await frameAt(p, "FrScriptMenu", new RegExp(`${name}-1(\\?|$)`));
  await titleButton(menu, "2206359").click();
  const main = await mainFrame(p, s, 6, name);
  const area = main.locator("textarea#ScriptSource");
  await area.fill(text);
  await area.evaluate((a) => { a.selectionStart = a.selectionEnd = a.value.length; });
  const side = await frameAt(p, "FrScriptSlide", new RegExp(`${name}-9(\\?|$)`));
  return { area, side };
}

// Opens the side panel's slide number n (0 = structures).
async function openSlide(side, n) {
  await side.locator('tr[onclick*="WMSlideOnClickHandler"]').nth(n).click();
}

const treeItem = (side, tree, text) =>
  side.locator(`#Menu${tree} td`, { hasText: text }).last();

const tests = [
  ["log in as Admin and import the routine SR1 into LIB", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "script-")), "SR1.VZ4");
    execFileSync(FIXTURE_MAKER, [file]);
    await p.goto(`${BASE}${s.prefix}${LIB}?Explore`);
    await p.setInputFiles("input[name=Import]", file);
    await Promise.all([
      p.waitForNavigation(),
      p.locator('form[name=upform] tr[onclick*="BP_1"]').click(),
    ]);
    const page = await p.request.get(`${BASE}${s.prefix}${LIB}/SR1-5`);
    assert(page.status() === 200, `SR1 page status ${page.status()}`);
    // A folder with a public variable, and a synoptic script.
    const dir = path.dirname(file);
    const pub = path.join(dir, "PUB.VZ4"), syn = path.join(dir, "SS1.VZ4");
    execFileSync(FIXTURE_MAKER, [path.join(dir, "again.VZ4"), pub, syn]);
    await importInto(p, s, "/brix", pub);
    await importInto(p, s, LIB, syn);
    const ss1 = await p.request.get(`${BASE}${s.prefix}${LIB}/SS1-5`);
    assert(ss1.status() === 200, `SS1 page status ${ss1.status()}`);
  }],

  ["the frameset shows the listing and the side panel", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}${LIB}/SR1`);
    const main = await mainFrame(p, s, 5);
    const listing = await main.locator("body").innerText();
    assert(/arg Analog TheA/.test(listing), `listing: ${listing}`);
    assert(/if TheA>TheB then/.test(listing), `listing: ${listing}`);
    assert(/result = TheA/.test(listing), `listing: ${listing}`);
    await frameAt(p, "FrScriptMenu", /SR1-1(\?|$)/);
    const side = await frameAt(p, "FrScriptSlide", /SR1-9(\?|$)/);
    // A routine's slides: structures, functions, routines, variables and the
    // monitor (no properties).
    const slides = await side.locator('tr[onclick*="WMSlideOnClickHandler"]').count();
    assertEqual(slides, 5, "the slides of a routine");
    // The items of closed slides and folders are drawn when opened: the
    // page's trees hold them all.
    const source = await (await p.request.get(`${BASE}${s.prefix}${LIB}/SR1-9`)).text();
    assert(/result = x/.test(source), "the structures of a routine");
    assert(!/wait = x/.test(source), "no task structure in a routine");
    assert(/StrCopy\(/.test(source), "the functions");
    assert(/SR1\(TheA;TheB\)/.test(source), "the routines");
  }],

  ["a structure picked from the side panel goes in at the editor's caret", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}${LIB}/SR1`);
    const menu = await frameAt(p, "FrScriptMenu", /SR1-1(\?|$)/);
    await titleButton(menu, "2206359").click();
    const main = await mainFrame(p, s, 6);
    const area = main.locator("textarea#ScriptSource");
    await area.fill("MyN = 1");
    await area.evaluate((a) => { a.selectionStart = a.selectionEnd = a.value.length; });
    const side = await frameAt(p, "FrScriptSlide", /SR1-9(\?|$)/);
    await side.locator("td", { hasText: "result = x" }).last().click();
    assert(/^MyN = 1\r?\nresult = x$/.test(await area.inputValue()),
           `structure inserted: ${JSON.stringify(await area.inputValue())}`);
    const shot = path.join(artifactsDir(), "script-editor-picked.png");
    await p.screenshot({ path: shot });
    console.log(`     screenshot: ${shot}`);
  }],

  ["a routine and a public variable picked go in at the caret", async (s) => {
    const p = s.page;
    let { area, side } = await editAtEnd(p, s, "SR1", "MyN = ");
    // The routines slide: SR1 has no library, so it sits in the folder "-".
    await openSlide(side, 2);
    await side.locator("#MenuScriptRoutines td img.WTreeMark").first().click();
    await treeItem(side, "ScriptRoutines", "SR1(TheA;TheB)").click();
    assertEqual(await area.inputValue(), "MyN = SR1(TheA;TheB)", "routine inserted");
    ({ area, side } = await editAtEnd(p, s, "SR1", "MyN = "));
    await openSlide(side, 3);
    await treeItem(side, "ScriptVariables", "Level").click();
    assertEqual(await area.inputValue(), "MyN = :brix.PUB.Level", "variable inserted");
    const shot = path.join(artifactsDir(), "script-editor-variable.png");
    await p.screenshot({ path: shot });
    console.log(`     screenshot: ${shot}`);
  }],

  ["a synoptic script's property picked goes in at the caret", async (s) => {
    const p = s.page;
    const { area, side } = await editAtEnd(p, s, "SS1", "MyN = ");
    // A synoptic script's slides: structures, functions, routines,
    // variables, its properties and the monitor.
    assertEqual(await side.locator('tr[onclick*="WMSlideOnClickHandler"]').count(), 6,
                "the slides of a synoptic script");
    await openSlide(side, 4);
    await treeItem(side, "ScriptProperties", ".ActorLabel").click();
    assertEqual(await area.inputValue(), "MyN = .ActorLabel", "property inserted");
  }],

  ["the values monitor lists the routine's variables", async (s) => {
    const p = s.page;
    const info = await p.request.get(`${BASE}${s.prefix}${LIB}/SR1-10`);
    assert((await info.text()).includes("MyN"), "the monitor lists the variables");
  }],

  ["a source that does not compile turns the editor red; a good one replaces it", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}${LIB}/SR1`);
    let menu = await frameAt(p, "FrScriptMenu", /SR1-1(\?|$)/);
    await titleButton(menu, "2206359").click();
    let main = await mainFrame(p, s, 6);
    const area = main.locator("textarea#ScriptSource");
    assert(/RESULT = TheA|result = TheA/i.test(await area.inputValue()), "the editor holds the source");
    await area.fill("ARG Analog A\nIF TheA\nRESULT = 1\n");
    menu = await frameAt(p, "FrScriptMenu", /SR1-2(\?|$)/);
    await Promise.all([main.waitForNavigation(), menu.locator('img[name="BP_12"]').click()]);
    main = await mainFrame(p, s, 6);
    assertEqual(await main.locator("textarea#ScriptSource").inputValue(),
                "ARG Analog A\nIF TheA\nRESULT = 1\n", "the pending source");
    const bg = await main.locator("textarea#ScriptSource").evaluate((e) => getComputedStyle(e).backgroundColor);
    assert(bg === "rgb(255, 128, 128)", `a pending source is red: ${bg}`);
    const shot = path.join(artifactsDir(), "script-editor-pending.png");
    await p.screenshot({ path: shot });
    console.log(`     screenshot: ${shot}`);
    await main.locator("textarea#ScriptSource").fill(
      "ARG Analog A\nARG Analog B\nVAR Analog N\nMyN = MyN + 1\nRESULT = TheA * TheB\n");
    menu = await frameAt(p, "FrScriptMenu", /SR1-2(\?|$)/);
    await Promise.all([main.waitForNavigation(), menu.locator('img[name="BP_12"]').click()]);
    // The post answers with the listing, and the menu goes back to its
    // first form.
    main = await mainFrame(p, s, 6);
    await frameAt(p, "FrScriptMenu", /SR1-1(\?|$)/);
    assert(await main.locator("textarea").count() === 0, "the editing area is closed");
    const listing = await main.locator("body").innerText();
    assert(/result = TheA \* TheB/.test(listing), `new listing: ${listing}`);
    const shot2 = path.join(artifactsDir(), "script-editor.png");
    await p.screenshot({ path: shot2 });
    console.log(`     screenshot: ${shot2}`);
  }],

  ["the information page shows the statistics", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}${LIB}/SR1`);
    const menu = await frameAt(p, "FrScriptMenu", /SR1-1(\?|$)/);
    await titleButton(menu, "2206666").click();
    const main = await mainFrame(p, s, 7);
    const text = await main.locator("body").innerText();
    assert(/\(ms\)/.test(text), `statistics: ${text}`);
    await frameAt(p, "FrScriptMenu", /SR1-3(\?|$)/);
  }],

  ["the routine list adds SR2", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}${LIB}/SR1`);
    let menu = await frameAt(p, "FrScriptMenu", /SR1-1(\?|$)/);
    await titleButton(menu, "2206910").click();
    let main = await mainFrame(p, s, 8);
    const before = await main.locator("#Routines tr").count();
    menu = await frameAt(p, "FrScriptMenu", /SR1-4(\?|$)/);
    await Promise.all([menu.waitForNavigation(), menu.locator('input[name="BP_13"]').click()]);
    main = await mainFrame(p, s, 8);
    await p.waitForTimeout(500);
    main = await mainFrame(p, s, 8);
    const rows = await main.locator("#Routines tr").allInnerTexts();
    assert(rows.length === before + 1, `rows: ${JSON.stringify(rows)}`);
    assert(rows.some((r) => /SR2\(\)/.test(r)), `SR2 listed: ${JSON.stringify(rows)}`);
    const shot = path.join(artifactsDir(), "script-routines.png");
    await p.screenshot({ path: shot });
    console.log(`     screenshot: ${shot}`);
  }],
];

run("script editor", () => stationPage(PORT), tests, closeBrowser);
