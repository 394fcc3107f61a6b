// The node explorer in a real browser: the structure export of a node
// (the title-bar button) downloads a container named after the station and
// the node; uploaded with "Add" on its parent's explorer it comes back as a
// copy "Nod_1" with the same children, while "Replace" rebuilds the node in
// place and a file that is no container is refused with the error mark.
// Started by browser_station_runner (BRIXY_HTTP_PORT). Any console error
// fails the test.
"use strict";

const fs = require("fs");
const path = require("path");
const { launch, ErrorWatch, assert, assertEqual, run, skip, artifactsDir, logIn } = require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const PARENT = "/brix/GUI/Skins";
const NODE = `${PARENT}/Default`;

// The explorer grid's rows: [row number, name, children count].
async function gridRows(p) {
  return p.locator("tr[border='1']").evaluateAll((rows) => rows
    .filter((r) => r.cells.length === 16)
    .map((r) => [r.cells[0].textContent, r.cells[3].textContent, r.cells[15].textContent]));
}

// Chooses the file in the upload form and presses its button n (1 Add,
// 2 Replace); the answer is the explorer page again.
async function upload(p, file, n) {
  const form = p.locator("form[name=upform]");
  await form.locator("input[type=file][name=Import]").setInputFiles(file);
  await Promise.all([p.waitForNavigation(), form.locator(`tr[onclick*="'BP_${n}'"]`).click()]);
}

function uploadError(p) {
  return p.locator("form[name=upform]").evaluate((f) => /Erreur|Error/.test(f.textContent));
}

const tests = [
  ["log in as Admin", async (s) => {
    s.prefix = await logIn(s.page, BASE, "Admin", ".");
  }],

  ["the structure export of a node downloads its container", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}${NODE}?Explore`);
    // "Children (n)" above the grid; row numbers padded to n's digits.
    const heading = await p.locator("font[style*='font-size:20px']").textContent();
    const n = Number(/\((\d+)\)/.exec(heading)[1]);
    assert(n > 9, `the node has ${n} children`);
    assertEqual((await gridRows(p))[0][0], "01", "first row number");
    s.childCount = String(n);
    const [download] = await Promise.all([
      p.waitForEvent("download"),
      p.locator("#VUMOFormBegin img[src$='-279904']").click(),
    ]);
    const name = download.suggestedFilename();
    assert(/^\d{4}_\d{2}_\d{2} .*-brix\.GUI\.Skins\.Default\.VZ4$/.test(name), `download name: ${name}`);
    s.file = path.join(artifactsDir(), "explorer-export.VZ4");
    await download.saveAs(s.file);
    assert(fs.statSync(s.file).size > 0, "container bytes");
  }],

  ["uploaded with Add on the parent's explorer it comes back as a copy", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}${PARENT}?Explore`);
    assertEqual((await gridRows(p)).map((r) => r[1]), ["Default"], "before");
    await upload(p, s.file, 1);
    await p.goto(`${BASE}${s.prefix}${PARENT}?Explore`);
    const rows = await gridRows(p);
    assertEqual(rows.map((r) => r.slice(0, 2)), [["1", "Default"], ["2", "Nod_1"]], "the copy is listed");
    assertEqual(rows[1][2], s.childCount, "the copy has the node's children");
    const shot = path.join(artifactsDir(), "explorer-import.png");
    await p.screenshot({ path: shot });
    console.log(`     screenshot: ${shot}`);
    // Its own explorer page lists the same children, in the same order.
    await p.goto(`${BASE}${s.prefix}${PARENT}/Nod_1?Explore`);
    const copy = (await gridRows(p)).map((r) => r[1]);
    await p.goto(`${BASE}${s.prefix}${NODE}?Explore`);
    assertEqual(copy, (await gridRows(p)).map((r) => r[1]), "children of the copy");
  }],

  ["Replace rebuilds the node in place; a file that is no container is refused", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}${PARENT}?Explore`);
    await upload(p, s.file, 2);
    assert(!(await uploadError(p)), "no error mark after Replace");
    await p.goto(`${BASE}${s.prefix}${PARENT}?Explore`);
    assertEqual((await gridRows(p)).map((r) => r[1]), ["Default", "Nod_1"], "no further copy");
    await upload(p, { name: "junk.VZ4", mimeType: "application/octet-stream", buffer: Buffer.from("not a container") }, 1);
    assert(await uploadError(p), "the upload form shows the error mark");
    await p.goto(`${BASE}${s.prefix}${PARENT}?Explore`);
    assertEqual((await gridRows(p)).map((r) => r[1]), ["Default", "Nod_1"], "nothing added");
  }],
];

async function setup() {
  if (!PORT) skip("BRIXY_HTTP_PORT is not set: run through browser_station_runner");
  const browser = await launch();
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, acceptDownloads: true });
  const watch = new ErrorWatch(context);
  const page = await context.newPage();
  page.setDefaultTimeout(15000);
  return { browser, context, watch, page };
}

async function teardown({ browser }) {
  if (browser) await browser.close();
}

run("explorer", setup, tests, teardown);
