// The formula editor in a real browser: the administrator imports a folder
// of formulas through the explorer (the container browser_formula_fixture
// writes: variables A = 20 and Flag, formula F = "..A * 2 + 1"), opens the
// formula's frameset, reads the live result, writes a formula and sees the
// new result, then picks a function and a variable from the side panel's
// trees into the editor and sees that result too. Started by
// browser_station_runner (BRIXY_HTTP_PORT); the fixture program is
// BRIXY_FORMULA_FIXTURE. Any console error fails the test.
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFileSync } = require("child_process");
const { assert, assertEqual, run, logIn, stationPage, closeBrowser, frameAt, artifactsDir, skip } =
  require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const CALC = "/brix/Calc";

async function shot(p, name) {
  const file = path.join(artifactsDir(), `formula_${name}.png`);
  await p.screenshot({ path: file });
  console.log(`     screenshot: ${file}`);
}

// A frame's text, non-breaking blanks as blanks.
async function bodyText(f) {
  return (await f.innerText("body")).replace(/\u00a0/g, " ");
}

// The three frames of the formula page.
async function frames(p) {
  return {
    edit: await frameAt(p, "FrFormulaEdit", /\/Calc\/F-1/),
    result: await frameAt(p, "FrFormulaResult", /\/Calc\/F-2/),
    slide: await frameAt(p, "FrFormulaSlide", /\/Calc\/F-3/),
  };
}

// The result frame's text once it shows want (it reloads after a post).
async function resultShows(p, want) {
  let seen = "";
  for (let i = 0; i < 100; i++) {
    const f = p.frame({ name: "FrFormulaResult" });
    if (f) {
      try {
        seen = await f.locator("#FormulaResult").innerText({ timeout: 1000 });
        const area = f.locator("#FormulaResult textarea");
        if (await area.count()) seen = await area.inputValue();
      } catch (e) {
        seen = "";
      }
      if (seen.trim() === want) return;
    }
    await p.waitForTimeout(100);
  }
  throw new Error(`the result shows ${JSON.stringify(seen)}, want ${JSON.stringify(want)}`);
}

// Posts the editor with its title bar's "Enable" button.
async function enable(p, edit) {
  await Promise.all([
    edit.waitForNavigation(),
    edit.locator('input[type=image][name="BP_12"]').click(),
  ]);
}

// Clicks the tree item captioned text in the side panel (opening its folder
// first when given).
async function pick(slide, folder, caption) {
  if (folder) {
    const row = slide.locator("td", { hasText: folder }).last();
    await row.locator("img.WTreeMark").click();
  }
  await slide.locator("td", { hasText: caption }).last().click();
}

const tests = [
  ["log in as Admin", async (s) => {
    s.prefix = await logIn(s.page, BASE, "Admin", ".");
  }],

  ["the explorer imports the folder of formulas", async (s) => {
    const fixture = process.env.BRIXY_FORMULA_FIXTURE;
    if (!fixture) skip("BRIXY_FORMULA_FIXTURE is not set");
    const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "formula-")), "Calc.VZ4");
    execFileSync(fixture, [file]);
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}/brix?Explore`);
    await p.setInputFiles("input[name=Import]", file);
    await Promise.all([
      p.waitForNavigation(),
      p.locator('form[name=upform] tr[onclick*="BP_1"]').click(),
    ]);
    const answer = await p.request.get(`${BASE}${s.prefix}${CALC}/F-2`);
    assert(answer.status() === 200, `result frame status ${answer.status()}`);
  }],

  ["the frameset shows the formula and its live result", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}${CALC}/F`);
    assertEqual(await p.title(), 'Formula ":brix.Calc.F"', "title");
    const f = await frames(p);
    assertEqual(await f.edit.locator("#FormulaText").inputValue(), "..A * 2 + 1", "editor");
    assert((await bodyText(f.edit)).includes("Formula"), "editor header");
    await resultShows(p, "41");
    await shot(p, "frameset");
  }],

  ["a written formula is compiled and its result shown", async (s) => {
    const p = s.page;
    const { edit } = await frames(p);
    await edit.locator("#FormulaText").fill("..A / 8 && ' kW'");
    await enable(p, edit);
    await resultShows(p, "2,5 kW");
    assertEqual(await edit.locator("#FormulaText").inputValue(), "..A / 8 && ' kW'", "kept text");
    // A formula that cannot be evaluated says so.
    await edit.locator("#FormulaText").fill("..Missing + 1");
    await enable(p, edit);
    assert((await bodyText(edit)).includes("Error in formula !"), "error header");
    await resultShows(p, "");
    await shot(p, "error");
  }],

  ["functions and variables are picked from the side panel", async (s) => {
    const p = s.page;
    const { edit, slide } = await frames(p);
    const text = edit.locator("#FormulaText");
    await text.fill("");
    // Only computing functions are offered.
    const panel = await bodyText(slide);
    assert(panel.includes("Function") && panel.includes("Variable"), "panel headers");
    const functions = await slide.locator("#MenuFormulaFunctions").innerText();
    assert(!functions.includes("Blob") && !functions.includes("Session"), "no acting family");
    // The station speaks French: the "Analogic" family is "Analogique".
    await pick(slide, /^\s*Analog/, "Max(Value1;Value2~~ValueX)");
    assertEqual(await text.inputValue(), "Max(Value1;Value2~~ValueX)", "function inserted");
    // The caret stands after the insertion: the variable replaces the
    // selected arguments.
    await text.fill("Max(10;)");
    await text.evaluate((a) => { a.selectionStart = a.selectionEnd = 7; });
    await pick(slide, null, ":brix.Calc.A");
    assertEqual(await text.inputValue(), "Max(10;:brix.Calc.A)", "variable inserted");
    await shot(p, "picked");
    await enable(p, edit);
    await resultShows(p, "20");
    assert(!(await bodyText(edit)).includes("Error"), "no error once written");
    await shot(p, "written");
  }],
];

run("formula editor", () => stationPage(PORT), tests, closeBrowser);
