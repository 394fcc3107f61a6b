// The flash store's file manager in a real browser: after the log-in a file
// chosen in the upload form is stored (under a name made safe for the
// store) and listed, its export link answers its bytes, and its delete
// button removes it once the confirmation is accepted. Started by
// browser_station_runner (BRIXY_HTTP_PORT). Any console error fails the test.
"use strict";

const path = require("path");
const { assert, run, artifactsDir, logIn, stationPage, closeBrowser } = require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const NAME = "my config:1.BIN";
const STORED = "my_config_1.BIN";
const BYTES = "flash file bytes\r\n\x01\x02";

// The file manager page of the session, files face.
function filesUrl(s) {
  return `${BASE}${s.prefix}/Net/FlashDisk-1`;
}

async function rowOf(p) {
  return p.locator("div.FDFiles tr", { has: p.locator(`td.FDName:text-is("${STORED}")`) });
}

const tests = [
  ["log in as Admin", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
  }],

  ["a file uploaded in the form is stored under a safe name and listed", async (s) => {
    const p = s.page;
    await p.goto(filesUrl(s));
    await p.locator("input[name=UpLoad]").setInputFiles({
      name: NAME, mimeType: "application/octet-stream", buffer: Buffer.from(BYTES, "binary"),
    });
    const submit = p.locator('form[name=upform] table[WClass="WBP"] tr, form[name=upform] input[type=submit]').first();
    await Promise.all([p.waitForLoadState("load"), p.waitForNavigation(), submit.click()]);
    await p.goto(filesUrl(s));
    assert(await (await rowOf(p)).count() === 1, `${STORED} is listed`);
    const shot = path.join(artifactsDir(), "flash-files.png");
    await p.screenshot({ path: shot });
    console.log(`     screenshot: ${shot}`);
  }],

  ["the export link answers the file's bytes", async (s) => {
    const p = s.page;
    const row = await rowOf(p);
    const href = await row.locator("a").first().getAttribute("href");
    assert(href && href.includes("EXP="), `export link: ${href}`);
    const res = await p.request.get(new URL(href.replace(/&amp;/g, "&"), BASE).toString());
    assert(res.status() === 200, `export status ${res.status()}`);
    const body = (await res.body()).toString("binary");
    assert(body === BYTES, `exported bytes: ${JSON.stringify(body)}`);
  }],

  ["the delete button asks first, then removes the file", async (s) => {
    const p = s.page;
    // Dismissed: the form is not sent, the file stays.
    p.once("dialog", (d) => d.dismiss());
    await (await rowOf(p)).locator("input[type=submit]").click();
    await p.goto(filesUrl(s));
    assert(await (await rowOf(p)).count() === 1, "kept after the question was dismissed");
    // Accepted: gone.
    p.once("dialog", (d) => d.accept());
    await Promise.all([p.waitForNavigation(), (await rowOf(p)).locator("input[type=submit]").click()]);
    await p.goto(filesUrl(s));
    assert(await (await rowOf(p)).count() === 0, "deleted after the question was accepted");
  }],
];

const setup = () => stationPage(PORT);
const teardown = closeBrowser;

run("flash store files", setup, tests, teardown);
