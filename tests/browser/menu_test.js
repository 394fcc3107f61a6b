// The web menu of the frameset in Chromium: the bar holds the entries the
// station's nodes register (the journal's two in the first menu, the sets
// and the attributes in the second, the flash store's manager in the
// third), the first menu is drawn selected when the bar first loads, its
// captions lie inside the bar, and every entry opens its page in the main
// frame. A delete icon (the recordings of the session page) opens the
// deletion question: No keeps the row, Yes deletes it. Started by
// browser_station_runner (BRIXY_HTTP_PORT). Any console error on any page
// or frame fails the test.
"use strict";

const path = require("path");
const {
  assert, assertEqual, run, artifactsDir, logIn, stationPage, closeBrowser, frameAt, frameMatching,
} = require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;

// Every entry of the bar (menu id, caption in the station's language,
// French) with the page its entry opens in WMain: the target's web path and
// argument.
const ENTRIES = [
  // The agenda application: its files come from the application host, which
  // the test machine does not reach, so its page is not opened here.
  [256, "Agenda", /\/brix\/RIA\/Agenda(\?|$)/, "outside host"],
  [256, "Journal", /\/brix\/JRNL\?/],
  [256, "En cours", /\/brix\/JRNL-1\?/],
  // The graph folder: its traces, its preparations, and the graph
  // generator, whose frame loads the application from the outside host.
  [256, "Traces", /\/brix\/GRAPH\?/],
  [256, "Graphique", /\/brix\/GRAPH-2\?/],
  [256, "G\u00e9n\u00e9rateur de graphes", /\/brix\/GRAPH-1(\?|$)/, "outside host"],
  [256, "Status", /\/brix\/RESS-65\?/],
  // The first synoptic page; this station has none, so the page is empty.
  [256, "Synoptique", /\/brix\/SYN-4\?/, "may be empty"],
  // No dashboard resource in this station: the page says so.
  [256, "Tableaux de bord", /\/brix\/Dashboard(\?|$)/, "may be empty"],
  [256, "Zones", /\/System\/Attribute\/Zone-4\?/],
  [512, "Graphique", /\/brix\/GRAPH-3\?/],
  [512, "Ressources", /\/brix\/RESS\?/],
  [512, "Ensembles", /\/brix\/Set\?/],
  [512, "Synoptique", /\/brix\/SYN\?/],
  [512, "Attributs", /\/System\/Attribute\?/],
  // The subscriptions of the stations that publish to this one.
  [512, "Abonnement", /\/brix\/VOPImport(\?|$)/],
  // The telegestion folder's agents list.
  [512, "T\u00e9l\u00e9gestion", /\/brix\/Telegestion\?/],
  [768, "Syst\u00e8me", /\/System\?/],
  [768, "Pr\u00e9f\u00e9rences", /\/System\/Pref\?/],
  [768, "Utilisateur", /\/System\/User\?/],
  [768, "R\u00e9seau", /\/Net\?/],
  [768, "Maintenance", /\/System-4\?/],
  [768, "Options", /\/System-5\?/],
  [768, "Explorateur", /\/\?Explore&/],
  [768, "FlashDisk", /\/Net\/FlashDisk-2(\?|$)/],
  // The VDC server's switch and the units callers made.
  [768, "Serveur VDC", /\/brix\/VDCServer(\?|$)/],
  // The electronic keys' folder: its lists and trees in two frames (no
  // body of its own).
  [768, "Boite \u00e0 cl\u00e9s", /\/brix\/EKey(-0)?(\?|$)/, "may be empty"],
];

// The bar with top menu m selected (reloaded through its cell when needed).
async function barWithMenu(p, m) {
  let bar = await frameAt(p, "WTopMenu", /./);
  const cell = bar.locator(`td[onclick*='Menu-${m << 8}']`);
  if (await cell.count()) {
    await Promise.all([bar.waitForNavigation(), cell.first().click()]);
    bar = await frameAt(p, "WTopMenu", new RegExp(`Menu-${m << 8}`));
  }
  return bar;
}

// The session's form token, from a page that writes a form.
async function sessionToken(s) {
  const html = await (await s.page.request.get(`${BASE}${s.prefix}/System/User/Admin`)).text();
  const m = /name="VTOK" value="([0-9A-Fa-f]+)"/.exec(html);
  assert(m, `the user page carries the session's token: ${html.slice(0, 300)}`);
  return m[1];
}

// Sets properties of the user Admin with a posted request.
async function setAdmin(s, values) {
  const token = await sessionToken(s);
  const query = Object.entries(values).map(([k, v]) => `:System.User.Admin.${k}=${v}&`).join("");
  const res = await s.page.request.post(`${BASE}${s.prefix}/System/User/Admin?${query}`,
                                        { form: { VTOK: token } });
  assertEqual(res.status(), 200, "the user page answers the post");
}

const tests = [
  ["the bar first loads with the first menu selected, its captions inside the bar", async (s) => {
    const p = s.page;
    s.prefix = await logIn(p, BASE, "Admin", ".");
    const bar = await frameAt(p, "WTopMenu", /\/GUI-768(\?|$)/);
    const cells = await bar.evaluate(() =>
      [...document.querySelectorAll("table:first-of-type b")].map((b) => {
        const text = b.textContent.replace(/\u00a0/g, " ");
        const td = b.parentElement;
        const r = b.getBoundingClientRect();
        return {
          caption: text, selected: !td.hasAttribute("onclick"), bottom: r.bottom,
          colour: getComputedStyle(b).color,
        };
      }));
    assertEqual(cells.map((c) => c.caption), ["Contr\u00f4le & Visu", "Param\u00e9trage", "Configuration"],
                "top menus");
    assertEqual(cells.map((c) => c.selected), [true, false, false], "selected top menu");
    const { height, scroll, entriesBottom } = await bar.evaluate(() => {
      const spans = [...document.querySelectorAll("td[id] span")];
      return {
        height: window.innerHeight,
        scroll: document.documentElement.scrollHeight,
        entriesBottom: Math.max(...spans.map((e) => e.getBoundingClientRect().bottom)),
      };
    });
    assert(scroll <= height, `the bar's content (${scroll} px) fits its frame (${height} px)`);
    for (const c of cells) assert(c.bottom <= height, `caption ${c.caption} ends inside the bar`);
    assert(entriesBottom <= height, `the entries end inside the bar (${entriesBottom} / ${height})`);
    const shot = path.join(artifactsDir(), "menu-bar-chromium.png");
    await (await p.$("frame[name=WTopMenu]")).screenshot({ path: shot });
    console.log(`     screenshot: ${shot}`);
    // Under the pointer an unselected caption turns the skin's hover colour
    // (white) on the selected tab's dark ground, and comes back when the
    // pointer leaves. Either way the caption stands out from its ground: the
    // contrast of its colour with the mean colour of the cell's picture is
    // measured in the page (WCAG ratio, 3 for large bold text).
    const other = bar.locator("table:first-of-type td[onclick] b").first();
    const contrast = () => other.evaluate(async (b) => {
      const td = b.parentNode;
      const url = getComputedStyle(td).backgroundImage.replace(/^url\("?|"?\)$/g, "");
      const img = new Image();
      img.src = url;
      await img.decode();
      const c = document.createElement("canvas");
      c.width = img.width;
      c.height = img.height;
      const g = c.getContext("2d");
      g.drawImage(img, 0, 0);
      const d = g.getImageData(0, 0, c.width, c.height).data;
      const mean = [0, 0, 0];
      for (let i = 0; i < d.length; i += 4) for (let k = 0; k < 3; ++k) mean[k] += d[i + k];
      const n = d.length / 4;
      const lum = (rgb) => {
        const f = rgb.map((v) => v / 255).map((v) => (v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4));
        return 0.2126 * f[0] + 0.7152 * f[1] + 0.0722 * f[2];
      };
      const text = getComputedStyle(b).color.match(/\d+/g).slice(0, 3).map(Number);
      const a = lum(text), z = lum(mean.map((v) => v / n));
      return { colour: getComputedStyle(b).color, url, ratio: (Math.max(a, z) + 0.05) / (Math.min(a, z) + 0.05) };
    });
    const before = await contrast();
    assert(before.ratio >= 3, `a caption reads on the bar (${before.colour} on ${before.url}: ${before.ratio.toFixed(2)})`);
    await other.hover();
    const over = await contrast();
    assertEqual(over.colour, "rgb(255, 255, 255)", "caption colour under the pointer");
    assert(/MenuSM/.test(over.url), `the selected tab's ground under the pointer (${over.url})`);
    assert(over.ratio >= 3, `the caption under the pointer reads (${over.ratio.toFixed(2)})`);
    console.log(`     contrast: ${before.ratio.toFixed(2)} on the bar, ${over.ratio.toFixed(2)} under the pointer`);
    const hoverShot = path.join(artifactsDir(), "menu-bar-hover-chromium.png");
    await (await p.$("frame[name=WTopMenu]")).screenshot({ path: hoverShot });
    console.log(`     screenshot: ${hoverShot}`);
    await bar.locator("td[id]").first().hover();
    const out = await contrast();
    assertEqual(out.colour, before.colour, "the caption's colour once the pointer has left");
    assertEqual(out.url, before.url, "the bar's ground once the pointer has left");
  }],

  ["every menu entry opens its page in the main frame", async (s) => {
    const p = s.page;
    for (const m of [1, 2, 3]) {
      let bar = await barWithMenu(p, m);
      const want = ENTRIES.filter((e) => e[0] === m << 8);
      const have = await bar.evaluate(() =>
        [...document.querySelectorAll("td[id] span")].map((e) => [e.parentElement.id,
                                                                 e.textContent.replace(/\u00a0/g, " ")]));
      assertEqual(have.map((h) => h[1]).sort(), want.map((e) => e[1]).sort(), `entries of menu ${m}`);
      for (const [, caption, re, note] of want) {
        if (note === "outside host") continue;
        bar = await frameAt(p, "WTopMenu", /./);
        const id = have.find((h) => h[1] === caption)[0];
        await bar.locator(`td[id='${id}'] span`).click();
        await frameAt(p, "WChoice", new RegExp(`/GUI/Menu/MM${m}/MS${Number(id) & 255}(\\?|$)`));
        const main = await frameAt(p, "WMain", re);
        const text = await main.evaluate(() => document.body ? document.body.innerText : "");
        assert(!/(?:Not\sFound|Introuvable)\s\(404\)/.test(text), `${caption}: WMain shows Not Found`);
        assertEqual(await main.locator("input[name=C_00010001]").count(), 0,
                    `${caption}: WMain shows the log-in form`);
        const entry = want.find((e) => e[1] === caption);
        if (!entry || entry[3] !== "may be empty")
          assert(text.trim().length > 0, `${caption}: WMain is empty (${main.url()})`);
      }
    }
  }],

  ["the bar's entries stay where they are when the side panel opens and closes", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}/`);
    const bar = await barWithMenu(p, 3);
    // Where each entry lies on the page (the bar's frame offset added).
    const places = async () => {
      const frame = await (await bar.frameElement()).boundingBox();
      const boxes = await bar.evaluate(() =>
        [...document.querySelectorAll("td[id] span")].map((e) => {
          const r = e.getBoundingClientRect();
          return [e.textContent, Math.round(r.left), Math.round(r.width)];
        }));
      return { width: Math.round(frame.width), boxes: boxes.map(([t, l, w]) => [t, l + Math.round(frame.x), w]) };
    };
    const closed = await places();
    assert(closed.boxes.length >= 5, `the entries of the third menu: ${JSON.stringify(closed)}`);
    await bar.locator("td[id] span", { hasText: /^R\u00e9seau$/ }).click();
    await frameAt(p, "WChoice", /\/GUI\/Menu\/MM3\//);
    await p.waitForFunction(() => document.getElementById("FrSWC").cols !== "*,0");
    const open = await places();
    const shot = path.join(artifactsDir(), "menu-side-panel-open.png");
    await p.screenshot({ path: shot });
    console.log(`     screenshot: ${shot}`);
    assertEqual(open, closed, "the bar and its entries with the panel open");
    // Closed again from the bar's own arrow.
    await bar.locator("td[onclick*='WChoiceShowHide']").click();
    await p.waitForFunction(() => document.getElementById("FrSWC").cols === "*,1");
    assertEqual(await places(), closed, "the bar and its entries with the panel closed");
  }],

  ["the Agenda entry says so when its application's host cannot be reached", async (s) => {
    const p = s.page;
    // The application's files come from the host named in the settings:
    // here every request outside the station fails, as with a host down.
    const outside = (url) => !url.href.startsWith(BASE);
    await s.context.route(outside, (route) => route.abort("connectionrefused"));
    s.watch.ignored.push(/request failed: GET (?!http:\/\/127\.0\.0\.1)/,
                         /console error: Failed to load resource/);
    try {
      const bar = await barWithMenu(p, 1);
      await bar.locator("td[id] span", { hasText: /^Agenda$/ }).click();
      await frameAt(p, "WMain", /\/brix\/RIA\/Agenda(\?|$)/);
      const app = await frameMatching(p, /\/web\/ria\/agenda\/Latest\/indext?\.html/i);
      const said = app.locator("#ria-unreachable");
      await said.waitFor();
      const text = (await said.innerText()).replace(/\u00a0/g, " ");
      assert(text.startsWith("L'application ne peut pas \u00eatre charg\u00e9e : son serveur ne r\u00e9pond pas"),
             `the agenda's message: ${text}`);
      const shot = path.join(artifactsDir(), "menu-agenda-unreachable.png");
      await p.screenshot({ path: shot });
      console.log(`     screenshot: ${shot}`);
    } finally {
      await s.context.unroute(outside);
      s.watch.ignored.length = 0;
    }
  }],

  ["the journal is reached from the menu", async (s) => {
    const p = s.page;
    const bar = await barWithMenu(p, 1);
    await bar.locator("td[id] span", { hasText: /^Journal$/ }).click();
    const main = await frameAt(p, "WMain", /\/JRNL\?/);
    const title = await main.evaluate(() => document.title.replace(/\u00a0/g, " "));
    assert(/^Journal des \u00e9v\u00e8nements/.test(title), `the journal's page title: ${title}`);
    const shot = path.join(artifactsDir(), "menu-journal-chromium.png");
    await p.screenshot({ path: shot });
    console.log(`     screenshot: ${shot}`);
  }],

  ["the Options entry shows the station's options with their boxes", async (s) => {
    const p = s.page;
    const bar = await barWithMenu(p, 3);
    await bar.locator("td[id] span", { hasText: /^Options$/ }).click();
    const main = await frameAt(p, "WMain", /\/System-5\?/);
    const rows = await main.locator("fieldset table tr:has(input[type=checkbox])").count();
    assertEqual(rows, 6, "a row per option");
    const text = await main.evaluate(() => document.body.innerText.replace(/\u00a0/g, " "));
    assert(/VidUZ avec CR\+LF/.test(text), "the preferences' caption of an option");
    const shot = path.join(artifactsDir(), "system-options-chromium.png");
    await p.screenshot({ path: shot });
    console.log(`     screenshot: ${shot}`);
  }],

  ["a delete icon asks first: No keeps the row, Yes deletes it", async (s) => {
    const p = s.page;
    // A recording: Admin's sessions are recorded; one opened and closed in
    // another browser context leaves its record in the session folder.
    await setAdmin(s, { LogRecord: "True" });
    const other = await s.browser.newContext();
    const q = await other.newPage();
    const prefix = await logIn(q, BASE, "Admin", ".");
    await q.goto(`${BASE}${prefix}/System?DoLogOff`);
    await other.close();
    await setAdmin(s, { LogRecord: "False" });

    const recordings = `${BASE}${s.prefix}/System/Session-3`;
    let main = await frameAt(p, "WMain", /./);
    try {
      await main.goto(recordings);
    } catch (e) {
      // The page may reload the frame to the same list meanwhile: the wait
      // below takes whichever load ends there.
      if (!/interrupted by another navigation/.test(String(e))) throw e;
    }
    main = await frameAt(p, "WMain", /\/Session-3(\?|$)/);
    const rows = () => main.locator("img[onclick*='KillConf']");
    assertEqual(await rows().count(), 1, "recording rows with a delete icon");
    const askAndAnswer = async (answer) => {
      await rows().first().click();
      const ask = await (async () => {
        const end = Date.now() + 10000;
        for (;;) {
          const f = p.frames().find((fr) => /[?&]KillConf/.test(fr.url()));
          if (f) { await f.waitForLoadState("load"); return f; }
          if (Date.now() > end) throw new Error("no deletion question opened");
          await p.waitForTimeout(100);
        }
      })();
      // The question's form posts the deletion argument; its buttons are
      // Yes ("Oui") and No ("Non"), in that order.
      const action = await ask.evaluate(() => document.forms[0] && document.forms[0].action);
      assert(/-32767(\?|$)/.test(action || ""), `the question posts the deletion: ${action}`);
      const shot = path.join(artifactsDir(), `menu-delete-question-${answer}.png`);
      await p.screenshot({ path: shot });
      const caption = answer === "Yes" ? "Oui" : "Non";
      const button = ask.locator("table[WClass='WBP']", { hasText: new RegExp(`^\\s*${caption}\\s*$`) });
      assertEqual(await button.count(), 1, `the ${answer} button`);
      await button.click();
    };
    await askAndAnswer("No");
    await main.waitForFunction(() => !document.querySelector(".WSubVeil"));
    await main.goto(recordings);
    main = await frameAt(p, "WMain", /\/Session-3(\?|$)/);
    assertEqual(await rows().count(), 1, "rows after No");
    await askAndAnswer("Yes");
    // The page reloads without the row once the deletion is done.
    const end = Date.now() + 10000;
    for (;;) {
      main = await frameAt(p, "WMain", /\/Session-3(\?|$)/);
      if ((await rows().count()) === 0) break;
      if (Date.now() > end) throw new Error("the recording is still listed after Yes");
      await p.waitForTimeout(200);
      await main.goto(recordings);
    }
  }],
];

const setup = () => stationPage(PORT);
const teardown = closeBrowser;

run("Web menu", setup, tests, teardown);
