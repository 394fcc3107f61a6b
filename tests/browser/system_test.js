// The System node's pages in a real browser: the maintenance tab's upload
// frame shows its whole form and its button asks before it sends, emptying
// the journal asks first, the clock tab takes the browser's clock and opens
// from the System page beside the clock, and the preferences page keeps a
// changed work area. Started by browser_station_runner (BRIXY_HTTP_PORT).
// Any console error fails the test.
"use strict";

const path = require("path");
const { assert, assertEqual, run, artifactsDir, logIn, stationPage, closeBrowser } = require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;

// Clicks a page button (a scripted button table) of that key.
function buttonOf(frame, key) {
  return frame.locator(`table[WClass="WBP"] tr[onclick*="'${key}'"]`).first();
}

const tests = [
  ["log in as Admin", async (s) => {
    s.prefix = await logIn(s.page, BASE, "Admin", ".");
  }],

  ["the maintenance tab's upload frame shows the whole form", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}/System-4`);
    await p.waitForLoadState("load");
    const frameEl = p.locator("iframe").first();
    await frameEl.waitFor();
    const frame = await (await frameEl.elementHandle()).contentFrame();
    await frame.waitForLoadState("load");
    const file = frame.locator('input[type=file][name="UpLoad"]');
    await file.waitFor();
    const box = await frameEl.boundingBox();
    const button = buttonOf(frame, "BP_33");
    const inner = await button.boundingBox();
    assert(inner && box, "frame and button have boxes");
    assert(inner.x + inner.width <= box.x + box.width + 1 && inner.y + inner.height <= box.y + box.height + 1,
           `the Import button lies inside its frame: ${JSON.stringify(inner)} in ${JSON.stringify(box)}`);
    await p.screenshot({ path: path.join(artifactsDir(), "system-maintenance.png"), fullPage: true });
  }],

  ["the Import button asks before it sends", async (s) => {
    const p = s.page;
    const frame = await (await p.locator("iframe").first().elementHandle()).contentFrame();
    let asked = "";
    let posted = false;
    p.on("request", (r) => { if (r.method() === "POST") posted = true; });
    p.once("dialog", (d) => { asked = d.message(); d.dismiss(); });
    await buttonOf(frame, "BP_33").click();
    await p.waitForTimeout(300);
    assert(asked.length > 0, "a confirmation was asked");
    assertEqual(posted, false, "nothing posted after the refusal");
  }],

  ["emptying the journal asks first", async (s) => {
    const p = s.page;
    let asked = "";
    p.once("dialog", (d) => { asked = d.message(); d.dismiss(); });
    await buttonOf(p, "BP_15").click();
    await p.waitForTimeout(300);
    assert(asked.length > 0, "a confirmation was asked");
  }],

  ["the clock tab takes the browser's clock", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}/System-1`);
    await p.waitForLoadState("load");
    const hidden = p.locator("#SysClockSet");
    assertEqual(await hidden.inputValue(), "", "untouched form sets nothing");
    await p.locator("table[WClass=\"WBP\"] tr[onclick*=\"SysClockFill(true)\"]").first().click();
    const value = await hidden.inputValue();
    assert(/^\d\d\/\d\d\/\d{4} \d\d:\d\d:\d\d$/.test(value), `date and time filled: "${value}"`);
  }],

  ["the System page opens the clock setting beside the clock", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}/System`);
    await p.waitForLoadState("load");
    const button = p.locator("table[WClass=\"WBP\"] tr[onclick*=\"System-1\"]").first();
    await button.waitFor();
    const caption = (await button.innerText()).replace(/\u00a0/g, " ").trim();
    assert(["Réglage de l'horloge", "Clock setting"].includes(caption), `caption: "${caption}"`);
    await button.click();
    const frameEl = p.locator("iframe[name^=WSubWindow]").first();
    await frameEl.waitFor();
    const frame = await (await frameEl.elementHandle()).contentFrame();
    // The sub-window is made blank, then sent to its page.
    await frame.waitForURL(/\/System-1$/).catch(() => {});
    await frame.waitForLoadState("load");
    assert(/\/System-1$/.test(frame.url()), `the clock tab opened: ${frame.url()}`);
    await frame.locator("#SysClockSet").waitFor({ state: "attached" });
    await p.screenshot({ path: path.join(artifactsDir(), "system-clock-link.png"), fullPage: true });
    await p.keyboard.press("Escape");
  }],

  ["the preferences page keeps a changed work area", async (s) => {
    const p = s.page;
    const url = `${BASE}${s.prefix}/System/Pref`;
    const res = await p.goto(url);
    assertEqual(res && res.status(), 200, `status of ${url}`);
    const select = p.locator('select[name$=".ScSize"]');
    await select.waitFor();
    await select.selectOption("2");
    await Promise.all([
      p.waitForResponse((r) => r.request().method() === "POST"),
      buttonOf(p, "BP_1").click(),
    ]);
    await p.waitForLoadState("load");
    await p.goto(url);
    assertEqual(await p.locator('select[name$=".ScSize"]').inputValue(), "2", "work area after a reload");
    await select.selectOption("0");
    await Promise.all([
      p.waitForResponse((r) => r.request().method() === "POST"),
      buttonOf(p, "BP_1").click(),
    ]);
  }],
];

const setup = () => stationPage(PORT);
const teardown = closeBrowser;

run("System pages", setup, tests, teardown);
