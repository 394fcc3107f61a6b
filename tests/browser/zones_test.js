// The zone list of the station in a real browser. The administrator adds
// zones with the list's new-zone command; the rows fill the window height
// the menu reports (SCD) and the pager pages through the rest; a zone's
// icon dragged onto another zone's icon moves it below that zone, and
// dragged onto the zone folder's row moves it back to the top level; a
// zone dropped onto itself stays where it is. Started by
// browser_station_runner (BRIXY_HTTP_PORT). Any console error fails the
// test.
"use strict";

const path = require("path");
const { assert, assertEqual, run, artifactsDir, logIn, stationPage, closeBrowser, submitWith } =
  require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;
const ZONES = "/System/Attribute/Zone";
const FOLDER = ":System.Attribute.Zone";
const ROW = "tr[height='21px']";

function listUrl(s, query) {
  return `${BASE}${s.prefix}${ZONES}${query ? `?${query}` : ""}`;
}

// The zones the list shows: full path (the drag icon's value) and the
// title cell's text, whose leading blanks tell the depth (three a level).
async function rows(p) {
  return p.locator(`${ROW} img.WDD`).evaluateAll((imgs) =>
    imgs.map((img) => {
      const tr = img.closest("tr");
      const title = tr.querySelector("td.nobr");
      return { path: img.getAttribute("value"), title: title ? title.textContent : null };
    }));
}

function depth(title) {
  return /^\u00a0*/.exec(title)[0].length / 3;
}

async function dragOnto(p, from, to) {
  const source = p.locator(`img.WDD[value='${from}']`).first();
  const target = p.locator(`img.WDD[value='${to}']`).first();
  await Promise.all([p.waitForNavigation(), source.dragTo(target)]);
}

const tests = [
  ["log in as Admin and add twelve zones from the list", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    await p.goto(listUrl(s, "SCD=800,1000"));
    const before = (await rows(p)).filter((r) => r.path !== FOLDER).length;
    for (let i = 0; i < 12; i++) await submitWith(p, "BP_13", "1");
    await p.goto(listUrl(s, "SCD=800,1000"));
    const zones = (await rows(p)).filter((r) => r.path !== FOLDER);
    assertEqual(zones.length, before + 12, "zones listed");
    s.zones = zones.map((r) => r.path);
    for (const r of zones) assertEqual(depth(r.title), 1, `${r.path} at the top level`);
  }],

  ["rows of 21 pixels fill the reported height, the folder's drop row first", async (s) => {
    const p = s.page;
    // (180 - 75) / 21 = 5 rows: the folder's row and four zones; the
    // window is as high as the menu says.
    await p.setViewportSize({ width: 800, height: 180 });
    await p.goto(listUrl(s, "SCD=800,180"));
    const first = await rows(p);
    assertEqual(first.length, 5, "rows on the first page");
    assertEqual(first[0].path, FOLDER, "the folder's row first");
    assert(await p.locator("select[name=BP_22]").count() === 1, "the pager offers pages");
    // The table shows once the page script has sized it to the window;
    // the pager row then ends at the window's bottom.
    await p.waitForFunction(() => {
      const t = document.querySelector("table.fsgrid");
      return t && getComputedStyle(t).opacity === "1";
    });
    const pager = await p.locator("select[name=BP_22]").boundingBox();
    assert(pager && pager.y + pager.height <= 180, `the pager within the window: ${JSON.stringify(pager)}`);
    const shot = path.join(artifactsDir(), "zones-list.png");
    await p.screenshot({ path: shot });
    console.log(`     screenshot: ${shot}`);
    // The next page goes on with the fifth zone.
    await Promise.all([p.waitForNavigation(), p.locator("input[name=BP_23]").click()]);
    const second = await rows(p);
    assertEqual(second.length, 5, "rows on the second page");
    assertEqual(second[0].path, s.zones[4], "the second page starts with the fifth zone");
    await p.setViewportSize({ width: 1280, height: 900 });
  }],

  ["a zone dragged onto another zone moves below it", async (s) => {
    const p = s.page;
    const [a, b] = s.zones;
    await p.goto(listUrl(s, "SCD=800,1000"));
    await dragOnto(p, b, a);
    await p.goto(listUrl(s, "SCD=800,1000"));
    const moved = (await rows(p)).find((r) => r.path.startsWith(`${a}.`));
    assert(moved, `a zone below ${a}: ${JSON.stringify(await rows(p))}`);
    assertEqual(depth(moved.title), 2, "the moved zone one level down");
    s.moved = moved.path;
  }],

  ["a zone dropped onto itself or into its own subtree stays", async (s) => {
    const p = s.page;
    const [a] = s.zones;
    await p.goto(listUrl(s, "SCD=800,1000"));
    await dragOnto(p, a, s.moved);
    await p.goto(listUrl(s, "SCD=800,1000"));
    const all = await rows(p);
    assert(all.some((r) => r.path === a && depth(r.title) === 1), `${a} still at the top`);
    assert(all.some((r) => r.path === s.moved), `${s.moved} still below ${a}`);
  }],

  ["dragged onto the folder's row, it goes back to the top level", async (s) => {
    const p = s.page;
    await p.goto(listUrl(s, "SCD=800,1000"));
    await dragOnto(p, s.moved, FOLDER);
    await p.goto(listUrl(s, "SCD=800,1000"));
    const back = (await rows(p)).filter((r) => r.path !== FOLDER && depth(r.title) === 1);
    assertEqual(back.length, s.zones.length, "every zone at the top level again");
  }],
];

const setup = () => stationPage(PORT);
const teardown = closeBrowser;

run("zones", setup, tests, teardown);
