// The tree script and the pop-up field editors in a real browser, on
// fixture pages holding exactly what the page toolkit writes for them (the
// item text and script call below are the ones its unit tests pin).
"use strict";

const { assert, assertEqual, run, fixturePage, closeFixture } = require("./lib/harness");
const { FixtureServer, page } = require("./lib/fixture_server");

const T = "\t";
// Three levels with the deepest item selected (records at 0, 26, 53, 81),
// as the tree control writes it (web/toolkit/html_tree_test.cpp).
const NESTED =
  "000051001A11000000001" + "0" + T + "A" + T + T +
  "000000001B01000000001" + "0" + T + "A1" + T + T +
  "000000001C00100000001" + "0" + T + "A11" + T + T +
  "000000001A00000000001" + "0" + T + "B" + T + T;
// One root with a key and no link: a click posts the key.
const SINGLE = "00000000210000000001" + "0" + "0" + T + "R" + T + T + ":brix.P";

function treeCall(items, depth, name, target, autoSend, dragDrop, chain) {
  return `WTreeExecute("${items}",${depth},"${name}",1855493,1855573,1855650,"${name}","${target}",16,` +
    `${autoSend},${dragDrop},5844,"",null,false,null,"${chain}","#E1E1E1");`;
}

// Scripts the page end links for the tree (tools, tree, drag) and the editors.
const SCRIPTS = [523826, 515191, 504850, 526577, 542780]
  .map((id) => `<script type="text/javascript" src="/WEB/LIB.js-${id}"></script>`).join("\r\n");

function treePage() {
  return page({
    title: "Tree",
    slots: { 0: 'var gWMonth="Janvier,Fevrier,Mars,Avril,Mai,Juin,Juillet,Aout,Septembre,Octobre,Novembre,Decembre,Aujourd\'hui,";var gWDay="Lundi,Mardi,Mercredi,Jeudi,Vendredi,Samedi,Dimanche,";' },
    onLoad: treeCall(NESTED, 3, "C_00010001", "", false, false, "53|26|0") + "\r" +
      treeCall(SINGLE, 1, "C_00010002", "", true, true, ""),
    body: [
      SCRIPTS,
      '<FORM METHOD="post" id="WFORM" name="WFORM" action="/post/tree">',
      '<input type="hidden" name="C_00010001" value=""><Table id="MenuC_00010001" cellSpacing="0" cellPadding="0" border="0"></Table>',
      '<input type="hidden" name="C_00010002" value=""><Table id="MenuC_00010002" cellSpacing="0" cellPadding="0" border="0"></Table>',
      '<Div><input type="text" size="17" name="D" value="05/03/2024 10:20:30" onfocus="WCalendar(this,13444);" onchange="WCalendarDoClose();"></Div>',
      '<table cellspacing="0" cellpadding="0"><tr><td><input type="text" id="vID900_" name=":a.Delay" value="0" size="8"></td><td>&nbsp;' +
        '<img id="secs" align="middle" src="/WEB/LIB.gif-17599" Border="0"  title="Aide" style="cursor:pointer;position:relative;" ' +
        "onclick=\"WFctTimeToSec(event, this,vID900_,'/WEB/LIB.gif-13444','Conversion en secondes','j','h','min','s');\"></td></tr></table>",
      '<input type="text" id="VID_1_" name=":a.Colour" size="7" value="---"><img id="pick" align="middle" src="/WEB/LIB.gif-17599" Border="0"  ' +
        "onclick=\"WColorPicker(this,VID_1_,'Choose your color','/WEB/LIB.gif-43532','middle');\">",
      // A date actor's calendar, as the actor control writes it (day first).
      '<INPUT TYPE="text" id="ACT" VALUE="05/03/2024" SIZE="25"><A HREF="#" id="ACTL" onClick="var POP_1 = new CalendarPopup(\'DIV_1\');' +
        "POP_1.showNavigationDropdowns();POP_1.select(document.getElementById('ACT'),'ACTL','dd/MM/yyyy'); return false;\">Calendrier</A>" +
        '<DIV ID="DIV_1" STYLE="position:absolute;top:10px;left:10px;visibility:hidden;"></DIV>',
      "</FORM>",
    ].join("\r\n"),
  });
}

const rowsOf = (p, name) => p.evaluate((n) => Array.from(document.querySelectorAll(`#Menu${n} tr`))
  .map((tr) => [tr.textContent.replace(/\u00a0/g, " ").trim(), tr.style.display !== "none",
    tr.firstChild.style.backgroundColor]), name);

const tests = [
  ["tree draws its rows with the selected chain open", async ({ page: p, base }) => {
    await p.goto(`${base}/fixture/tree`);
    const rows = await rowsOf(p, "C_00010001");
    assertEqual(rows.map((r) => [r[0], r[1]]), [["A", true], ["A1", true], ["A11", true], ["B", true]],
      "rows and visibility");
    assertEqual(rows[2][2], "rgb(225, 225, 225)", "selected item highlighted");
  }],
  ["expand mark closes and opens a branch", async ({ page: p }) => {
    const mark = p.locator("#MenuC_00010001 tr").first().locator("img.WTreeMark");
    await mark.click();
    let rows = await rowsOf(p, "C_00010001");
    assertEqual(rows.map((r) => r[1]), [true, false, false, true], "A closed");
    assert((await mark.getAttribute("src")).endsWith("-1855493"), "closed branch shows the expand mark");
    await mark.click();
    rows = await rowsOf(p, "C_00010001");
    assertEqual(rows.map((r) => r[1]), [true, true, true, true], "A open again");
    // A shift-click closes the whole branch, A1 included.
    await mark.click({ modifiers: ["Shift"] });
    await mark.click();
    rows = await rowsOf(p, "C_00010001");
    assertEqual(rows.map((r) => r[1]), [true, true, false, true], "A1 stayed closed");
  }],
  ["a click on an item posts its key through the hidden input", async ({ page: p, server }) => {
    await p.locator("#MenuC_00010002 td").first().click();
    const post = await server.nextPost();
    assert(post.body.includes("C_00010002=%3Abrix.P"), `posted ${post.body}`);
  }],
  ["calendar writes the chosen day and keeps the time", async ({ page: p, base }) => {
    // The fixture page again, by its address: going back raced the post's
    // navigation and could land on the blank start page.
    await p.goto(`${base}/fixture/tree`);
    await p.locator('input[name="D"]').focus();
    await p.locator("td", { hasText: /^17$/ }).first().click();
    assertEqual(await p.locator('input[name="D"]').inputValue(), "17/03/2024 10:20:30", "date");
  }],
  ["a date actor's calendar opens on its day-first date and writes day first", async ({ page: p }) => {
    await p.click("#ACTL");
    await p.locator("#DIV_1 td", { hasText: /^17$/ }).first().click();
    assertEqual(await p.locator("#ACT").inputValue(), "17/03/2024", "date");
  }],
  ["seconds converter writes the total", async ({ page: p }) => {
    await p.click("#secs");
    const fields = p.locator(".WTimeToSec input[type=text]");
    const values = ["1", "1", "1", "1"];
    for (let i = 0; i < 4; i++) await fields.nth(i).fill(values[i]);
    await p.click(".WTimeToSecOk");
    assertEqual(await p.locator("#vID900_").inputValue(), "90061", "seconds");
  }],
  ["colour picker writes the chosen colour", async ({ page: p }) => {
    await p.click("#pick");
    await p.click('.WColorPicker td[data-color="#336699"]');
    assertEqual(await p.locator("#VID_1_").inputValue(), "#336699", "colour");
    assertEqual(await p.evaluate(() => document.getElementById("VID_1_").style.color), "rgb(255, 255, 255)",
      "white text on a dark colour");
  }],
];

async function setup() {
  const server = new FixtureServer();
  const base = await server.start();
  server.add("tree", treePage());
  return fixturePage(server, base, 1024, 700);
}

const teardown = closeFixture;

run("tree and field editors", setup, tests, teardown);
