// Resource models in a real browser: the models folder's form makes a model
// of the analog point "Boiler", the model's download is a container named
// after the station and the model's path, the folder's upload form takes it
// back as a second model, whose own form renames it; a file that is no
// container is refused with the error shown. Started by
// browser_station_runner with the point in the resource folder
// (BRIXY_HTTP_PORT). Any console error fails the test.
"use strict";

const fs = require("fs");
const path = require("path");
const { assert, assertEqual, run, logIn, stationPage, closeBrowser, artifactsDir, shot } =
  require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;

// The label a model's form shows (its blanks are written as no-break
// spaces, which a post brings back as blanks); null when the model is
// missing.
async function modelLabel(s, name) {
  await s.page.goto(`${BASE}${s.prefix}/System/RModel/${name}`);
  const input = s.page.locator("input[name=C_00000000]");
  if ((await input.count()) !== 1) return null;
  return (await input.inputValue()).replace(/\u00a0/g, " ");
}

// Chooses the file in the folder's upload form and sends it.
async function upload(s, file) {
  const p = s.page;
  await p.goto(`${BASE}${s.prefix}/System/RModel-3`);
  const form = p.locator("form[name=upform]");
  await form.locator("input[type=file][name=UpLoad]").setInputFiles(file);
  await Promise.all([p.waitForNavigation(), form.locator("tr[onclick*='BP_']").first().click()]);
}

const tests = [
  ["the form makes a model of the point", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    await p.goto(`${BASE}${s.prefix}/System/RModel-1?NOD=Boiler`);
    const label = p.locator("input[name=C_00000000]");
    assertEqual(await label.inputValue(), "Boiler", "prefilled with the point's caption");
    assert(await p.locator("input[type=checkbox][name=C_00000001]").first().isChecked(), "descent ticked");
    assert(!(await p.locator("input[type=checkbox][name=C_00000002]").first().isChecked()), "all links");
    await label.fill("Boiler set");
    await shot(p, "models_create_form.png");
    await Promise.all([p.waitForNavigation(), p.locator("input[name=BP_12]").click()]);
    assertEqual(await modelLabel(s, "RM1"), "Boiler set", "the model's label");
    await shot(p, "models_model_form.png");
  }],

  ["the model downloads as a container named after the station", async (s) => {
    const p = s.page;
    const [download] = await Promise.all([
      p.waitForEvent("download"),
      p.evaluate((url) => { window.location.href = url; }, `${BASE}${s.prefix}/System/RModel/RM1-2`),
    ]);
    const name = download.suggestedFilename();
    assert(/^.+-System\.RModel\.RM1\.VZ4$/.test(name), `download name: ${name}`);
    s.file = path.join(artifactsDir(), "model-export.VZ4");
    await download.saveAs(s.file);
    assert(fs.statSync(s.file).size > 36, "container bytes");
  }],

  ["the upload comes back as a second model, renamed on its form", async (s) => {
    const p = s.page;
    await upload(s, s.file);
    assertEqual(await modelLabel(s, "RM2"), "Boiler set", "imported with its label");
    await p.locator("input[name=C_00000000]").fill("Imported boiler");
    await Promise.all([p.waitForNavigation(), p.locator("input[name=BP_12]").click()]);
    assertEqual(await modelLabel(s, "RM2"), "Imported boiler", "renamed");
    assertEqual(await modelLabel(s, "RM1"), "Boiler set", "the first one unchanged");
  }],

  ["a file that is no container is refused", async (s) => {
    const p = s.page;
    const bad = path.join(artifactsDir(), "model-bad.VZ4");
    fs.writeFileSync(bad, "not a container at all");
    await upload(s, bad);
    assert(await p.locator("#ModelImportError").isVisible(), "the error is shown");
    assert(await p.locator("form[name=upform]").isVisible(), "the form is offered again");
    await shot(p, "models_import_refused.png");
    // Asked beside the page, so that the expected 404 is no console error.
    const missing = await p.request.get(`${BASE}${s.prefix}/System/RModel/RM3`);
    assertEqual(missing.status(), 404, "nothing added");
  }],
];

run("resource models", () => stationPage(PORT), tests, closeBrowser);
