// The trend graphs in a real browser: a graph preparation drawn from the
// samples of two real traces (two curves, the threshold line and the grid on
// the canvas of DrawGraph.js), its legend feeding the value tip, a move one
// window back and a zoom by double click, and the graph of one trace from
// the graph folder's list. Started by browser_station_runner --graphs
// (BRIXY_HTTP_PORT). Any console error fails the test.
"use strict";

const { stationPage, closeBrowser, assert, assertEqual, run, shot, logIn, frameAt } =
  require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;

// Pixels of the canvas (in CSS pixels of the drawing) whose colour is near
// [r, g, b].
async function countColour(p, rgb) {
  return p.evaluate((want) => {
    const c = document.querySelector("canvas.jgCanvas");
    if (!c) return -1;
    const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    let n = 0;
    for (let i = 0; i < d.length; i += 4) {
      if (d[i + 3] > 200 && Math.abs(d[i] - want[0]) < 40 && Math.abs(d[i + 1] - want[1]) < 40 &&
          Math.abs(d[i + 2] - want[2]) < 40) n++;
    }
    return n;
  }, rgb);
}

async function windowText(p) {
  return p.evaluate(() => {
    const cells = [...document.querySelectorAll("td")].map((td) => td.textContent);
    return cells.filter((t) => /^\d\d\/\d\d\/\d\d \d\d:\d\d - $/.test(t.replace(/\u00a0/g, " ")))[0] || "";
  });
}

const tests = [
  ["log in as Admin", async (s) => {
    s.prefix = await logIn(s.page, BASE, "Admin", ".");
  }],

  ["the preparation draws its curve, threshold and grid", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}/brix/GRAPH/PREP1-7`);
    await p.locator("canvas.jgCanvas").waitFor();
    const blue = await countColour(p, [0, 0, 255]);
    const green = await countColour(p, [0, 160, 0]);
    const red = await countColour(p, [255, 0, 0]);
    assert(blue > 400, `curve pixels: ${blue}`);
    assert(green > 400, `second curve pixels: ${green}`);
    assert(red > 500, `threshold pixels: ${red}`);
    assertEqual(await p.locator("#MyTimeScale").getAttribute("value"), "43200", "half a day");
    await shot(p, "graphs-preparation.png");
  }],

  ["a legend cell sets the tip's label and scale", async (s) => {
    const p = s.page;
    await p.locator("td[onclick*='MyText_0']").first().click();
    assertEqual(await p.locator("#MyText_0").inputValue(), "Supply <water>", "label");
    assertEqual(await p.locator("#MyValMinMax_0").inputValue(), "0|100", "scale");
    const box = await p.locator("canvas.jgCanvas >> xpath=..").boundingBox();
    await p.mouse.move(box.x + 300, box.y + 325);
    const tip = await p.evaluate(() => {
      const d = [...document.querySelectorAll("div")].find((e) => e.style.pointerEvents === "none");
      return d ? d.textContent : "";
    });
    assert(/^Supply <water> : (4[5-9]|5[0-5])(\.\d+)?$/.test(tip), `tip: ${tip}`);
  }],

  ["one window back, then a zoom by double click", async (s) => {
    const p = s.page;
    const before = await windowText(p);
    await Promise.all([p.waitForNavigation(), p.locator("img[src$='-12371']").click()]);
    await p.locator("canvas.jgCanvas").waitFor();
    const after = await windowText(p);
    assert(before && after && before !== after, `window ${before} -> ${after}`);
    const box = await p.locator("canvas.jgCanvas >> xpath=..").boundingBox();
    await Promise.all([p.waitForNavigation(), p.mouse.dblclick(box.x + 500, box.y + 300)]);
    await p.locator("canvas.jgCanvas").waitFor();
    assertEqual(await p.locator("#MyTimeScale").getAttribute("value"), "3600", "one hour");
  }],

  ["at 1366 x 768 the legend names its curves and the graph fits above the fold", async (s) => {
    const p = s.page;
    await p.setViewportSize({ width: 1366, height: 768 });
    try {
      // In the frameset, as a user opens it: the graph below the menu bar.
      await p.goto(`${BASE}${s.prefix}/`);
      const main = await frameAt(p, "WMain", /./);
      await main.goto(`${BASE}${s.prefix}/brix/GRAPH/PREP1-7`);
      // A window smaller than the graph asks once for a drawing of its size.
      const graph = await frameAt(p, "WMain", /PREP1-7\?.*GrHeight=/);
      await graph.locator("canvas.jgCanvas").waitFor();
      const names = (await graph.locator("td.WGrLegend").allInnerTexts()).map((t) => t.replace(/\u00a0/g, " "));
      assertEqual(names.slice(0, 2), ["Supply <water> (\u00b0C)", "Return water (\u00b0C)"], "the legend");
      // The navigation (its newest-data button the last) within the window
      // (boxes are the page's).
      const box = await graph.locator("img[src$='-12371']").boundingBox();
      assert(box && box.y + box.height <= 768, `the navigation within the window: ${JSON.stringify(box)}`);
      // The time axis's last label says its unit.
      // (the window is the hour the zoom above chose: minutes)
      assert(/jg\.dS\("\d+ min",/.test(await graph.content()), "the axis's unit on its last label");
      await shot(p, "graphs-preparation-1366x768.png");
    } finally {
      await p.setViewportSize({ width: 1280, height: 900 });
    }
  }],

  ["the graph folder shows one trace's graph", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}/brix/GRAPH-0`);
    const link = await p.locator("[onclick*='MoTRA=']").first().getAttribute("onclick");
    const id = /MoTRA=(\d+)/.exec(link)[1];
    await p.goto(`${BASE}${s.prefix}/brix/GRAPH-1?MoTRA=${id}`);
    await p.locator("canvas.jgCanvas").waitFor();
    const black = await countColour(p, [0, 0, 0]);
    assert(black > 300, `curve and axis pixels: ${black}`);
    await shot(p, "graphs-trace.png");
    // A zoom keeps the trace shown.
    const box = await p.locator("canvas.jgCanvas >> xpath=..").boundingBox();
    await Promise.all([p.waitForNavigation(), p.mouse.dblclick(box.x + 300, box.y + 200)]);
    await p.locator("canvas.jgCanvas").waitFor();
    assert(p.url().includes(`MoTRA=${id}`), `url ${p.url()}`);
  }],
];

run("graphs", () => stationPage(PORT), tests, closeBrowser);
