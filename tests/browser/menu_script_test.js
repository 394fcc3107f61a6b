// The drop-down menu script in a real browser, on a fixture page holding a
// menu actor written the way the actor writes its settings, its entry list
// and its call of apy_init (no station needed): the top entries in a row,
// submenus on hover, links and variable entries that post the page, the
// dominant-mode style driven by the VarDyn input, and the calls that the
// view script makes on a popup menu.
"use strict";

const { assert, assertEqual, run, fixturePage, closeFixture } = require("./lib/harness");
const { FixtureServer, page } = require("./lib/fixture_server");

const GIF = (id) => `/WEB/LIB.gif-${id}`;

// The settings lines of a menu actor (index 1), horizontal or not, popup or not.
function settings({ horizontal = 1, popup = 0, back = "#E0E0F0" } = {}) {
  return [
    `var isHorizontal=${horizontal};`, "var pressedItem=-2;", `var blankImage="${GIF(5844)}";`,
    `var fontStyle='{"font": "normal","fontSize": " 13px","fontFamily": " Arial"}';`,
    'var fontColor=["#000080","#FFFF7F"];', 'var fontDecoration=["none","none"];',
    `var itemBackColor=["${back}","#303060"];`, "var itemBorderWidth=0;", 'var itemAlign="left";',
    'var itemBorderColor=["#000000","#000000"];', 'var itemBorderStyle=["solid","solid"];',
    'var itemBackImage=["",""];', 'var menuBackImage="";', `var menuBackColor="${back}";`,
    'var menuBorderColor="#000000";', 'var menuBorderStyle="solid";', "var menuBorderWidth=0;",
    "var transparency=100;", "var transition=24;var transDuration=200;var shadowColor=\"#808080\";",
    "var shadowLen=4;", 'var menuWidth="100";', 'var itemCursor="pointer";', 'var itemTarget="";',
    'var statusString="text";', 'var subMenuAlign = "left";', "var iconTopWidth  = 16;",
    "var iconTopHeight = 16;", "var iconWidth=16;", "var iconHeight=16;",
    `var arrowImageMain=["${GIF(165282)}","${GIF(165282)}"];`, `var arrowImageSub=["${GIF(165282)}","${GIF(165282)}"];`,
    "var arrowWidth=7;", "var arrowHeight=7;", "var itemSpacing=1;", "var itemPadding=3;",
    `var separatorImage="${GIF(horizontal ? 166115 : 166160)}";`, 'var separatorWidth="100%";',
    'var separatorHeight="5";', 'var separatorAlignment="center";', `var separatorVImage="${GIF(166160)}";`,
    'var separatorVWidth="5";', 'var separatorVHeight="16";', 'var moveCursor = "move";', "var movable = 0;",
    "var absolutePos = 0;", "var posX = 20;", "var posY = 100;", "var floatable=0;", "var floatIterations=5;",
    'var pathPrefix="";', `var popupMode=${popup};`, 'var VarDynRef="VarDynC_00020001";',
    "var itemStyles = [",
    `['fontStyle={"font": "normal", "fontWeight": "bold","fontSize": " 13px","fontFamily": " Arial"}',"fontColor=#FF0000,#00FFFF","itemBackColor=#FFFFC0,#404000"]`,
    "];",
  ].join("\r");
}

const ITEMS = [
  '["|File","/fixture/landing?file","","","","_self"],',
  '["||Open","/fixture/landing?open","","","","_self"],',
  '["||-"],',
  '["||Save","/fixture/landing?save","","","","_self","0"],',
  `["|Pump","javascript:WChangeVar0001(':A.Pump','True')","${GIF(157411)}","${GIF(157411)}","","_self"],`,
  '["|Text only"],',
].join("\r");

const ACTOR = [
  '<FORM METHOD="post" id="WFORM" name="WFORM" action="/post/view">',
  '<div id="C_00020001" name="C_00020001" style="position:absolute;z-index:1;top:40px;left:30px;">',
  '<input type="hidden" name="VarDynC_00020001" value="">',
  '<script type="text/javascript" >\r' + settings() + "\rvar menuItems=[" + ITEMS + "\r];\rapy_init();\r</script>\r",
  "<input type=\"hidden\" id=CTMN0001>",
  "</div></FORM>",
].join("\r\n");

const CHANGE_VAR = "\rfunction WChangeVar0001(ThePath,TheVal){\rdocument.getElementById('CTMN0001').value=TheVal;" +
  "\rdocument.getElementById('CTMN0001').name=ThePath;\rdocument.WFORM.submit();}";

// The help menu of the view script: a popup menu of one entry, made in the head.
const HELP = settings({ horizontal: 0, popup: 1, back: "#dd80dd" }) +
  '\rvar menuItems=[["|A Propos...","",""]];\rapy_init();';

function topItems(p) {
  return p.locator(".apyMenu1 > a.apyItem");
}

const tests = [
  ["the top entries stand in a row; a submenu opens on hover", async ({ page: p, base }) => {
    await p.goto(`${base}/fixture/menu`);
    assertEqual(await p.evaluate(() => iMenu), 2, "two menus made (help menu and actor menu)");
    const tops = topItems(p);
    assertEqual(await tops.allTextContents(), ["File", "Pump", "Text only"], "top entries");
    const boxes = await Promise.all([0, 1, 2].map((i) => tops.nth(i).boundingBox()));
    assert(boxes[0].y === boxes[1].y && boxes[1].x > boxes[0].x, "horizontal row");
    const sub = p.locator(".apyMenu1 .apySub").first();
    assert(!(await sub.isVisible()), "submenu hidden at first");
    await tops.nth(0).hover();
    await sub.waitFor({ state: "visible" });
    assertEqual(await sub.locator("a.apyItem").allTextContents(), ["Open", "Save"], "submenu entries");
    assert(await sub.locator("img").count() === 1, "separator picture between them");
    const s = await sub.boundingBox();
    assert(s.y >= boxes[0].y + boxes[0].height - 1, "submenu below its entry");
    // The dominant entry wears style 0 of itemStyles.
    assertEqual(await sub.locator("a.apyItem", { hasText: "Save" }).evaluate((a) => [a.style.color, a.style.fontWeight]),
      ["rgb(255, 0, 0)", "bold"], "dominant style");
    // Hover colours of the menu.
    await sub.locator("a.apyItem", { hasText: "Open" }).hover();
    assertEqual(await sub.locator("a.apyItem", { hasText: "Open" }).evaluate((a) => a.style.color), "rgb(255, 255, 127)", "hover colour");
  }],

  ["a link entry loads its page; a variable entry posts the page with the node's new value", async ({ page: p, base, server }) => {
    await p.goto(`${base}/fixture/menu`);
    await topItems(p).nth(0).hover();
    await Promise.all([p.waitForURL("**/fixture/landing?open"), p.locator(".apyMenu1 a.apyItem", { hasText: "Open" }).click()]);
    await p.goto(`${base}/fixture/menu`);
    await Promise.all([p.waitForURL("**/post/view"), topItems(p).nth(1).click()]);
    const post = await server.nextPost();
    assert(post.body.includes("%3AA.Pump=True"), `posted: ${post.body}`);
  }],

  ["the VarDyn digits switch the dominant style of the entries", async ({ page: p, base }) => {
    await p.goto(`${base}/fixture/menu`);
    const color = (t) => p.locator(".apyMenu1 a.apyItem", { hasText: t }).evaluate((a) => a.style.color);
    // As the refresh page writes it: one digit per entry, in order.
    await p.evaluate(() => { document.getElementsByName("VarDynC_00020001")[0].value = "100000"; });
    await p.waitForFunction(() => document.querySelector(".apyMenu1 a.apyItem").style.color === "rgb(255, 0, 0)");
    assertEqual(await color("Save"), "rgb(0, 0, 128)", "Save no longer dominant");
    await p.evaluate(() => { document.getElementsByName("VarDynC_00020001")[0].value = "000100"; });
    await p.waitForFunction(() => document.querySelector(".apyMenu1 a.apyItem").style.color === "rgb(0, 0, 128)");
    assertEqual(await color("Save"), "rgb(255, 0, 0)", "Save dominant again");
  }],

  ["the view script's calls change an entry and pop the help menu up for a while", async ({ page: p, base }) => {
    await p.goto(`${base}/fixture/menu`);
    const help = p.locator(".apyMenu0");
    assert(!(await help.isVisible()), "popup menu hidden");
    // The help menu is the first one made: the view script keeps iMenu - 1 of then.
    assert(await p.evaluate(() => apy_changeItemText(0, 0, "Pump 3 running") &&
      apy_changeItemLink(0, 0, "/fixture/landing?help")), "calls accepted");
    assert(!(await p.evaluate(() => apy_changeItemText(5, 0, "x"))), "no menu 5");
    // Long enough to be read on a loaded machine before it hides again.
    await p.evaluate(() => apy_popup(0, 300, 200, 3000));
    await help.waitFor({ state: "visible" });
    const b = await help.boundingBox();
    assert(Math.abs(b.x - 300) <= 1 && Math.abs(b.y - 200) <= 1, `popup at ${b.x},${b.y}`);
    assertEqual(await help.locator("a.apyItem").textContent(), "Pump 3 running", "changed text");
    assertEqual(await help.locator("a.apyItem").getAttribute("href"), "/fixture/landing?help", "changed link");
    await help.waitFor({ state: "hidden" });
  }],
];

async function setup() {
  const server = new FixtureServer();
  const base = await server.start();
  server.add("landing", page({ body: "<p id=landed>landed</p>" }));
  const html = page({ features: 1 | 32, slots: { 0: CHANGE_VAR }, body: ACTOR })
    // The synoptic view loads the menu script in its head and declares the help menu there.
    .replace("</head>", `<script type="text/javascript" src="/WEB/LIB.js-439473"></script>\r\n` +
      `<script type="text/javascript">${HELP}</script>\r\n</head>`);
  server.add("menu", html);
  return fixturePage(server, base, 1000, 700);
}

const teardown = closeFixture;

run("drop-down menu script", setup, tests, teardown);
