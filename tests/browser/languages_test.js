// Every page of a filled station in one language at a time. The station
// holds one resource of each kind the add panel offers, a Modbus site and
// an IEC 104 site with their ranges and points, a GSM network, a trace and
// a graph preparation, a synoptic page and a second user (runner options
// in CMakeLists.txt). The walk starts at the menu entries and follows every
// link, frame and tab a user can reach, once with the station in French and
// once in English, and fails on
//  - a word of the other language in the visible text of a page,
//  - a raw text id or an internal name (a node path, a class name, a
//    property name, "Id #####", the "Rxxx" placeholder),
//  - a picture with an empty source.
// A few texts the pages show on purpose are listed in ALLOWED below, each
// with why. Key pages are also shot at 1366 x 768 and 1920 x 1080.
"use strict";

const { assert, run, logIn, stationPage, closeBrowser, shot, frameAt } =
  require("./lib/harness");

const PORT = Number(process.env.BRIXY_HTTP_PORT || 0);
const BASE = `http://127.0.0.1:${PORT}`;

// A word is a run of letters; boundaries are any non-letter (accents are
// letters here, unlike \b).
const word = (list) => new RegExp(`(?<![\\p{L}\\p{N}_])(?:${list.join("|")})(?![\\p{L}\\p{N}_])`, "gu");

// Short words only one of the two languages uses.
const ENGLISH = word([
  "the", "The", "and", "of", "list", "List", "Resource", "Resources", "Add", "Parameters",
  "Management", "Request", "processing", "Processing", "rights", "Acquired", "Parametering",
  "Threshold", "Manual", "All", "Input", "Event", "Events", "Access", "server", "Search",
  "search", "with", "Name", "Value", "Delete", "Enabled", "Disabled", "Configuration of",
  // Class labels, sprite styles and states, the output points' rows.
  "Folder", "Network", "Explorer", "Legend", "Setpoint", "Startup", "delay", "Thermometer",
  "Gauge", "Pointer", "Checkbox", "Switch", "Pump", "Engine", "Valve", "Blower", "Burner",
  "Shutter", "Fan", "Work", "Flashes", "Lit",
  // The connection modes, a job's status and the page of a path that
  // names nothing. ("Label" is text 15623, French "Label" by its own
  // entry; "Kind" still heads the points' kind list, text 44090.)
  "Customer", "Transfer", "failure", "Found",
]);
const FRENCH = word([
  "la", "les", "des", "du", "une", "est", "sur", "avec", "pour", "Ajouter", "Paramètres",
  "recherche", "colonnes", "Ressource", "Ressources", "Matière", "Divers", "Etat", "État",
  "Réseaux", "Liste", "Valeur", "Aucun", "Aucune", "Témoin", "Supprimer", "Paramétrage",
  "Gérer", "Oui", "Non",
  "Entrée", "Sortie", "Numéro", "Périodique", "Réseau", "Fonctionnement", "Consigne",
  "Vitesse", "Parité", "Données",
  "Erreur", "Echec", "Échec", "Transfert", "Désactivé", "Attente", "réponse", "Dossier",
  "Fichier", "fichiers", "Envoyer", "Recevoir", "Introuvable", "Libellé", "Utilisateur",
]);

// Internal names: node paths, class names, raw property names and placeholders.
const INTERNAL = [
  /:brix\.[A-Za-z]/g,
  /(?<![\p{L}\p{N}_])TNod[A-Za-z]+/gu,
  /(?<![\p{L}\p{N}_.])P\d+\.[A-Za-z]/gu,
  /Id\s*#+/g,
  /(?<![\p{L}\p{N}_])Rxxx(?![\p{L}\p{N}_])/gu,
  // CamelCase words of two lower-case runs or more (OnPremisesEnabled,
  // SIATransInUser): property names, not captions.
  /(?<![\p{L}\p{N}_])[A-Z]*[a-z]+[A-Z]+[a-z]+[A-Z][A-Za-z]*(?![\p{L}\p{N}_])/gu,
  /(?<![\p{L}\p{N}_])(?:[A-Z]{2,}[a-z]+){2,}[A-Za-z]*(?![\p{L}\p{N}_])/gu,
];

// Texts the pages show on purpose, by language ("*" both) with why. A hit
// is forgiven when the text around it (the line) matches the pattern.
const ALLOWED = [
  // An Euridis meter's variables are known by the names of its registers
  // ("Mot Etat 1", "Etat Sortie tele."), the same for every user: the first
  // row of a blue electronic meter's variable list.
  ["en", /^Mot Etat 1\t\s*Mot Etat 2\t/],
  // The names a user gave: resource, site, trace and user names of this
  // station, and the automatic names of new nodes (R00001, WORD000).
  ["*", /^(?:MB|IEC|R1|GSM|Oper|Admin|R\d{5}|[A-Z]+\d{3})$/],
  // Protocol and product words that read the same in both languages.
  ["*", /Modbus|IEC|SNMP|TCP\/IP|FTP|HTTP|GSM|GPRS|PPP|SMS|TELNET|ModBus|LonWorks|FlashDisk/],
  // The graph viewers offered by name ("ActiveX", "BrixGraphX", "HTML 5"):
  // product names, the same in every language.
  ["*", /^(?:ActiveX|BrixGraphX|HTML 5)$/],
  // The protocol choice of a connection names the protocols as the
  // station knows them ("CnxToCnx": one connection bridged to another).
  ["*", /^CnxToCnx$/],
  // The synoptic folder's page for designers lists each page's node path
  // and web path: a designer types them into links.
  ["*", /^\S+\t:brix\.SYN\.\S+/],
  // A witness condition names the pin it watches by its name, in quotes
  // (Quand "Value" sort des limites).
  ["*", /(?:Quand|When) "\w+"/],
  // A point's status tags name the variable they show by its pin name
  // (^8: "Valeur de la variable Input"), as the template's user writes it.
  ["*", /^\^\d\t(?:Valeur de la variable|Value of the variable) \w+$/],
  // A journal printer's format is the user's own text, written in the
  // language current when the printer was made; its example shows it as is.
  ["en", /^Ress: "[^"]*" Etat: /],
  // Likewise a planned-setpoint list's status text and its setpoints' names
  // ("Consigne 1"): stored when the list was made, then the user's to change.
  ["en", /Consigne courante : |^Consigne \d+ = /],
  // The inputs and outputs tabs of a resource name each pin by its path
  // (resource.pin), as links and formulas write it.
  ["*", /^[A-Za-z][A-Za-z0-9_]*\.[A-Za-z]\w*(?:\t|$)/],
  // The transfer law's class label as the system names it.
  ["en", /(?:^|\t)Transfert law(?:\t|$)/],
  // The language list names each language in its own words.
  ["*", /Fran[cç]ais|English|Deutsch|Italiano|Espa[nñ]ol|Catal[aà]/],
];

// Pages whose text is not the station's words: a script's listing is code.
const TEXT_NOT_CHECKED = [
  /\/Script-\d+(?:\?|$)/,
];

// Pages not followed: they change the station, end the session, or load
// applications from the outside host the test machine does not reach.
const SKIP_URL = [
  /-(?:7|3[2-6])(?:\?|$)/,      // command done, move, copy, free, create
  /Logout|LogOut|LogOff|Exit|Quit/i,
  /\/RIA\//, /GRAPH-1(?:\?|$)/,
  /\/LIB\.|\.js|\.css|\.gif|\.png|\.jpg|\.ico/i,
  /[?&](?:BP_|C_|VTOK|Del|Delete|Reset|Restart|Stop|Start|Ack|Cmd|KILL|Ev[A-Za-z]*All)/i,
  /Export|Download|\.csv|\.txt|\.xml|[?&]EXP=/i,
];

const LIMIT = 1200;

// The visible text of a frame (and the title), its link targets, its
// frames' sources and its pictures without a source.
async function readFrame(f) {
  return f.evaluate(() => {
    const out = { text: "", links: [], blank: [] };
    if (!document.body) return out;
    out.text = `${document.title}\n${document.body.innerText}`;
    for (const a of document.querySelectorAll("a[href]")) out.links.push(a.href);
    for (const e of document.querySelectorAll("frame[src], iframe[src]")) out.links.push(e.src);
    for (const e of document.querySelectorAll("[onclick]")) {
      const m = /['"]((?:https?:\/\/[^'"]+)?\/VSID\d{10}\/[^'"\s]+)['"]/.exec(e.getAttribute("onclick"));
      if (m) {
        const url = m[1].replace(/\\x([0-9a-fA-F]{2})/g, (x, h) => String.fromCharCode(parseInt(h, 16)));
        out.links.push(new URL(url, location.href).href);
      }
    }
    // The menu entries name the side panel's page in their "url" attribute.
    for (const e of document.querySelectorAll("[url]")) {
      try {
        out.links.push(new URL(e.getAttribute("url"), location.href).href);
      } catch (err) {
        // not an address
      }
    }
    for (const img of document.querySelectorAll("img")) {
      const src = img.getAttribute("src");
      if (src === null || src.trim() === "") {
        out.blank.push(img.outerHTML.slice(0, 120));
      }
    }
    return out;
  });
}

function allowed(lang, line) {
  return ALLOWED.some(([l, re]) => (l === "*" || l === lang) && re.test(line));
}

// The faults of one page's text in language lang ("fr" or "en").
function faultsOf(lang, text) {
  const faults = [];
  const foreign = lang === "fr" ? ENGLISH : FRENCH;
  for (const raw of text.split("\n")) {
    const line = raw.replace(/\u00a0/g, " ").trim();
    if (!line) continue;
    const hits = [...line.matchAll(foreign)].map((m) => m[0]);
    for (const re of INTERNAL) hits.push(...[...line.matchAll(re)].map((m) => m[0]));
    for (const h of hits) {
      if (allowed(lang, h) || allowed(lang, line)) continue;
      faults.push(`"${h}" in "${line.slice(0, 100)}"`);
    }
  }
  return faults;
}

// One visit per page and set of query keys: sorting a grid by another
// column shows the same words.
function normal(url) {
  const u = new URL(url);
  u.hash = "";
  const keys = [...u.searchParams.keys()].sort();
  if (keys.length) u.search = `?${keys.map((k) => `${k}=${u.searchParams.get(k)}`).join("&")}`;
  return u.href;
}
function pageKey(url) {
  const u = new URL(url);
  return `${u.pathname.replace(/^\/VSID\d{10}/, "")}?${[...u.searchParams.keys()].sort().join("&")}`;
}

// Walks every page reachable from the starting URLs; gives the faults by page.
async function walk(s, lang, starts) {
  const p = s.page;
  const seen = new Set();
  const queue = starts.map(normal);
  const report = new Map();
  const ended = [];
  let pages = 0;
  while (queue.length && pages < LIMIT) {
    const url = queue.shift();
    if (seen.has(pageKey(url))) continue;
    seen.add(pageKey(url));
    if (!url.startsWith(`${BASE}${s.prefix}`) || SKIP_URL.some((re) => re.test(url))) continue;
    let res = null;
    for (let tries = 0; tries < 3 && !res; ++tries) {
      try {
        res = await p.goto(url, { waitUntil: "load" });
      } catch (e) {
        // A page script that navigates at once (a refresh) interrupts it.
        await p.waitForLoadState("load").catch(() => {});
      }
    }
    if (!res || !/html/.test(res.headers()["content-type"] || "")) continue;
    if (!p.url().includes(s.prefix)) {
      throw new Error(`the session ended at ${url}`);
    }
    pages++;
    for (const f of p.frames()) {
      let r;
      try {
        r = await readFrame(f);
      } catch (e) {
        continue;
      }
      const where = f.url().replace(/\?.*$/, "");
      if (/\/System\/Session/.test(where)) {
        // The session ended under the walk: say where, and log in again.
        console.log(`     the log-in page came after ${url} (frame ${f.url()}, from ${f.parentFrame() ? f.parentFrame().url() : "-"})`);
        ended.push(url);
        const old = s.prefix;
        s.prefix = await logIn(p, BASE, "Admin", ".");
        for (let i = 0; i < queue.length; ++i) queue[i] = queue[i].replace(old, s.prefix);
        break;
      }
      const faults = TEXT_NOT_CHECKED.some((re) => re.test(where)) ? [] : faultsOf(lang, r.text);
      for (const b of r.blank) faults.push(`a picture without a source: ${b}`);
      if (faults.length) report.set(where, [...new Set([...(report.get(where) || []), ...faults])]);
      for (const l of r.links) {
        const n = normal(l);
        if (!seen.has(pageKey(n))) queue.push(n);
      }
    }
  }
  console.log(`     ${lang}: ${pages} pages walked`);
  // A frame's page opened on its own misses its frameset's scripts (parent
  // frames): those script errors are the walk's, not the station's; the
  // menu and page suites watch the errors of real navigation.
  s.watch.take();
  return report;
}

// The station's language, set on the system node with a posted request.
async function setLanguage(s, lang) {
  const p = s.page;
  const html = await (await p.request.get(`${BASE}${s.prefix}/System`)).text();
  const token = /name="VTOK" value="([0-9A-Fa-f]+)"/.exec(html)[1];
  const res = await p.request.post(`${BASE}${s.prefix}/System?:System.Language=${lang}&`,
                                   { form: { VTOK: token } });
  assert(res.status() === 200, "the system page takes the language");
}

const START = [
  "/GUI", "/brix/JRNL", "/brix/JRNL-1", "/brix/GRAPH", "/brix/GRAPH-2", "/brix/GRAPH-3",
  "/brix/RESS-65", "/brix/SYN-4", "/brix/Dashboard", "/System/Attribute/Zone-4", "/brix/RESS",
  "/brix/Set", "/brix/SYN", "/System/Attribute", "/System", "/System/Pref", "/System/User",
  "/Net", "/System-4", "/Net/FlashDisk-2",
  // The side panels of the menus' entries (the networks' add form, the
  // resources' add panel...), which the bar opens by script.
  ...[1, 2, 3, 4].flatMap((m) => [...Array(12).keys()].map((n) => `/brix/GUI/Menu/MM${m}/MS${n + 1}`)),
];

// The add panel's class ids offered in the resource folder.
// (the kind tree's items: a record head of 22 hex digits, then caption,
// link and key, the key being the class id).
async function offeredClasses(s) {
  const html = await (await s.page.request.get(`${BASE}${s.prefix}/brix/GUI/Menu/MM2/MS3`)).text();
  const ids = [...html.matchAll(/\t\t(\d+?)(?=[0-9A-F]{22}\t|")/g)].map((m) => Number(m[1]));
  return [...new Set(ids)].filter((id) => id !== 651);
}

function printReport(lang, report) {
  let n = 0;
  for (const [url, faults] of report) {
    console.log(`     [${lang}] ${url.replace(BASE, "")}`);
    for (const f of faults) console.log(`        ${f}`);
    n += faults.length;
  }
  return n;
}

const tests = [
  ["the station is filled with one resource of each kind", async (s) => {
    s.prefix = await logIn(s.page, BASE, "Admin", ".");
    const classes = await offeredClasses(s);
    console.log(`     ${classes.length} classes offered: ${classes.join(" ")}`);
    assert(!classes.includes(617) && !classes.includes(396),
           "Modbus and IEC ranges are added under their sites, not at the top");
    const html = await (await s.page.request.get(`${BASE}${s.prefix}/brix/RESS`)).text();
    const token = /name="VTOK" value="([0-9A-Fa-f]+)"/.exec(html)[1];
    for (const c of classes) {
      const res = await s.page.request.post(`${BASE}${s.prefix}/brix/RESS-36?VODClass=${c}`,
                                            { form: { VTOK: token } });
      assert(res.status() === 200, `the folder takes a resource of class ${c}`);
    }
  }],

  ["in French, every page speaks French and shows no internal name", async (s) => {
    await setLanguage(s, 0);
    const report = await walk(s, "fr", START.map((u) => `${BASE}${s.prefix}${u}`));
    const n = printReport("fr", report);
    assert(n === 0, `${n} faults on ${report.size} French pages`);
  }],

  ["in English, every page speaks English and shows no internal name", async (s) => {
    await setLanguage(s, 1);
    const report = await walk(s, "en", START.map((u) => `${BASE}${s.prefix}${u}`));
    const n = printReport("en", report);
    await setLanguage(s, 0);
    assert(n === 0, `${n} faults on ${report.size} English pages`);
  }],

  ["the language list names each language in its own words", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}/System`, { waitUntil: "load" });
    const options = (await p.locator("select option").allInnerTexts()).map((t) => t.trim());
    for (const name of ["Fran\u00e7ais", "English", "Deutsch", "Italiano", "Espa\u00f1ol"]) {
      assert(options.includes(name), `the language ${name} among ${options.join(", ")}`);
    }
  }],

  ["a language chosen on the system page reaches the menu at once", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}/`, { waitUntil: "load" });
    let bar = await frameAt(p, "WTopMenu", /./);
    assert((await bar.locator("body").innerText()).includes("Param\u00e9trage"), "the menu in French");
    const main = await frameAt(p, "WMain", /./);
    await main.goto(`${BASE}${s.prefix}/System`);
    await main.locator('select[name$=".Language"]').selectOption("1");
    await Promise.all([main.waitForNavigation(), main.evaluate(() => document.forms[0].submit())]);
    // No reload by the user: the bar is drawn again by the system page.
    const end = Date.now() + 15000;
    let text = "";
    while (Date.now() < end) {
      bar = p.frame({ name: "WTopMenu" });
      text = bar ? await bar.locator("body").innerText().catch(() => "") : "";
      if (text.includes("Settings")) break;
      await p.waitForTimeout(200);
    }
    await shot(p, "languages-menu-english.png");
    await setLanguage(s, 0);
    assert(text.includes("Settings"), `the menu in English: ${text}`);
  }],

  ["the top menu's captions and entries read at 4.5:1 at least on the default skin's bar", async (s) => {
    const p = s.page;
    await p.goto(`${BASE}${s.prefix}/`, { waitUntil: "load" });
    const bar = p.frame({ name: "WTopMenu" });
    assert(bar, "the menu bar's frame");
    await bar.waitForLoadState("load");
    const ratios = await bar.evaluate(async () => {
      const lum = ([r, g, b]) => {
        const c = [r, g, b].map((v) => {
          const x = v / 255;
          return x <= 0.03928 ? x / 12.92 : ((x + 0.055) / 1.055) ** 2.4;
        });
        return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
      };
      const out = [];
      for (const b of document.querySelectorAll("table:first-of-type td[onclick] b")) {
        let host = b;
        while (host && getComputedStyle(host).backgroundImage === "none") host = host.parentElement;
        if (!host) continue;
        const url = /url\("?([^")]+)"?\)/.exec(getComputedStyle(host).backgroundImage)[1];
        const img = new Image();
        img.src = url;
        await img.decode();
        const canvas = document.createElement("canvas");
        canvas.width = img.naturalWidth;
        canvas.height = img.naturalHeight;
        const ctx = canvas.getContext("2d");
        ctx.drawImage(img, 0, 0);
        // The background under the caption's rows (the bar's picture repeats across).
        const hr = host.getBoundingClientRect();
        const br = b.getBoundingClientRect();
        let sum = 0;
        let n = 0;
        for (let y = Math.max(0, Math.floor(br.top - hr.top)); y < Math.min(img.naturalHeight, br.bottom - hr.top); ++y) {
          const px = ctx.getImageData(0, y, 1, 1).data;
          sum += lum([px[0], px[1], px[2]]);
          ++n;
        }
        const bg = n ? sum / n : 1;
        const fg = lum(getComputedStyle(b).color.match(/\d+/g).map(Number));
        out.push([b.textContent, (Math.max(bg, fg) + 0.05) / (Math.min(bg, fg) + 0.05)]);
      }
      // The entries' row (12 px on a plain colour).
      for (const span of document.querySelectorAll("td[id] span")) {
        const rgb = (el, prop) => getComputedStyle(el)[prop].match(/\d+/g).map(Number);
        const fg = lum(rgb(span, "color"));
        const bg = lum(rgb(span.parentElement, "backgroundColor"));
        out.push([span.textContent, (Math.max(bg, fg) + 0.05) / (Math.min(bg, fg) + 0.05)]);
      }
      return out;
    });
    assert(ratios.length >= 2, `the unselected captions: ${JSON.stringify(ratios)}`);
    for (const [caption, ratio] of ratios) {
      console.log(`     ${caption}: ${ratio.toFixed(2)}:1`);
      assert(ratio >= 4.5, `${caption} reads at ${ratio.toFixed(2)}:1`);
    }
  }],

  ["key pages at 1366 x 768 and 1920 x 1080", async (s) => {
    const p = s.page;
    for (const [w, h] of [[1366, 768], [1920, 1080]]) {
      await p.setViewportSize({ width: w, height: h });
      for (const [name, url] of [["frames", "/"], ["resources", "/brix/RESS"],
                                 ["status", "/brix/RESS-65"], ["trend", "/brix/GRAPH-3"]]) {
        await p.goto(`${BASE}${s.prefix}${url}`, { waitUntil: "load" });
        await p.waitForTimeout(300);
        await shot(p, `languages-${name}-${w}x${h}.png`);
      }
    }
  }],
];

run("every page in one language", () => stationPage(PORT), tests, closeBrowser);
