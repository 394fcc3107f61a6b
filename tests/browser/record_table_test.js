// A resource's record table in a real browser: an installer imports a
// structure through the frame of the structure section, opens the
// structure editor, renames a field's caption, duplicates the field and
// saves; the structure download then holds the changes. Started by
// browser_station_runner with a flow resource "Flow" (class 686).
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const { assert, run, logIn, stationPage, closeBrowser, artifactsDir } =
  require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const CAPTION = 'input[name="C_00000005"]';

async function structure(s) {
  const res = await s.page.request.get(`${BASE}${s.prefix}/brix/RESS/Flow-28`);
  assert(res.status() === 200, `structure download: ${res.status()}`);
  return (await res.body()).toString("latin1");
}

const tests = [
  ["a structure imported through the frame", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    await p.goto(`${BASE}${s.prefix}/brix/RESS/Flow-14`);
    const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "vca-")), "structure.txt");
    fs.writeFileSync(file, "#Flow\tDouble\tWater flow\t0\t0\t0\t\t\t\t\r" +
                           "#Temp\tDouble\tWater temperature\t0\t0\t0\t\t\t\t\r", "latin1");
    const frame = p.frameLocator("iframe");
    await frame.locator("input[name=UpLoad]").setInputFiles(file);
    // The frame's post answers the window, which then goes to the structure.
    await frame.getByText("Importer").click();
    await p.waitForURL(/\/brix\/RESS\/Flow-14$/);
    await p.waitForLoadState("load");
    assert((await structure(s)).includes("#Temp\tDouble\tWater temperature"), "imported");
    // The title bar leads to the editor.
    await p.screenshot({ path: path.join(artifactsDir(), "record_table_structure.png") });
    // The title bar's pencil opens the editor in a window of its own.
    const pencil = p.locator('img[title="Editer\u00a0la\u00a0structure\u00a0du\u00a0flux"]');
    assert(await pencil.count() === 1, "the editor's button");
    const [editor] = await Promise.all([p.waitForEvent("popup"), pencil.click()]);
    await editor.waitForLoadState("load");
    assert(editor.url().endsWith("/brix/RESS/Flow-16"), `the editor: ${editor.url()}`);
    s.editor = editor;
  }],

  ["the editor changes a caption and duplicates a field, then saves", async (s) => {
    const p = s.editor;
    assert(await p.locator(CAPTION).inputValue() === "Water flow", "first field selected");
    // A changed caption posts the form; the grid shows it.
    await p.fill(CAPTION, "Flow in");
    await Promise.all([p.waitForNavigation(), p.locator(CAPTION).press("Tab")]);
    assert((await p.content()).includes("Flow&nbsp;in") ||
           (await p.content()).includes("Flow in"), "the caption in the grid");
    // Duplicated after the question.
    p.once("dialog", (d) => d.accept());
    await Promise.all([p.waitForNavigation(), p.locator('img[title="Dupliquer"]').first().click()]);
    assert(await p.locator('tr[style*="background-color:#C4D6F1"]').count() === 1,
           "one row selected");
    assert(!(await structure(s)).includes("Flow in"), "nothing saved yet");
    await p.screenshot({ path: path.join(artifactsDir(), "record_table_editor.png") });
    // Saved after the question.
    p.once("dialog", (d) => d.accept());
    await Promise.all([p.waitForNavigation(), p.getByText("Enregistrer les changements").click()]);
    const saved = await structure(s);
    assert(saved.includes("#Flow\tDouble\tFlow in"), `saved caption: ${saved}`);
    assert(saved.includes("#F001\tDouble\tFlow in"), `saved copy: ${saved}`);
  }],
];

run("record table", () => stationPage(PORT), tests, closeBrowser);
