// The GUI script's slide panels, context menu and Enter key in a real
// browser, on fixture pages written the way the station writes them (no
// station needed): slide headers open one slide at a time, sized to the
// frame; slides added from another frame by the call text the frameset
// builders write; the context menu of actors and trees opens a page or
// deletes a node by a tokened POST; Enter posts a property page.
"use strict";

const { assert, assertEqual, run, fixturePage, closeFixture } = require("./lib/harness");
const { FixtureServer, page } = require("./lib/fixture_server");

const GUI = 1 | 32;  // wjslib + gui.js (tools.js comes with it)
const SKIN = "/WEB/LIB.gif-2057251";
const PIC = (id) => `/WEB/LIB.gif-${id}`;

// A slide panel as the page toolkit writes it: the panel, its slides
// (title, open, content id) and its end row.
function slidePanel(slides) {
  const out = [
    `<DIV width="100%" height="100%"border="0" WClass="WSlide">`,
    `<TABLE width="100%" cellSpacing="0" cellPadding="0" border="0" iOp="${PIC(12520)}" iCl="${PIC(12700)}" iRm="${PIC(16962)}" iDe="${PIC(20752)}">`,
  ];
  for (const [title, open, id] of slides) {
    out.push(
      `<TR onclick="WMSlideOnClickHandler(event);" WOpened=${open ? 1 : 0} WPersist=1 style="cursor:pointer;">` +
      `<TD height="27" style="font-size:11px;font-weight:bold;color:#FFFFFF;white-space:nowrap;text-overflow:ellipsis;line-height:27px;background-image:url(${SKIN});">` +
      `<img align="middle" src="${PIC(17599)}" Border="0"  style="vertical-align: middle;">&nbsp;${title}</td>` +
      `<TD style="background-image:url(${SKIN});text-align:right;"><img align="middle" src="${PIC(open ? 12520 : 12700)}" Border="0" ></td>` +
      `</tr><tr><TD colspan="2"><DIV style="overflow:hidden; overflow-y:auto;${open ? "" : "display:none;"}background-color:#FFFFFF;">` +
      `<div id="${id}" style="height:600px">${title} content</div></DIV></td></tr>`);
  }
  out.push(`<TR><TD id="SlideEnd" colspan="2" style="border-width:1px;border-color:#7477bb;border-style:solid;height:24px;background-image:url(${SKIN});">&nbsp</TD></TR></TABLE></DIV>`);
  return out.join("\r\n");
}

// What the page shows of each slide: [title, WOpened, arrow picture id, content shown].
function slideState(p) {
  return p.evaluate(() => [...document.querySelectorAll("tr[WOpened]")].map((tr) => {
    const imgs = tr.cells[tr.cells.length - 1].querySelectorAll("img");
    const arrow = imgs[imgs.length - 1].getAttribute("src").replace(/.*-/, "");
    const body = tr.nextElementSibling.cells[0].firstElementChild;
    return [tr.getAttribute("WTitle") || tr.cells[0].textContent.trim(), tr.getAttribute("WOpened"), arrow,
      getComputedStyle(body).display !== "none"];
  }));
}

const tests = [
  ["a header click opens its slide, closes the open one, and fits it to the frame", async ({ page: p, base }) => {
    await p.goto(`${base}/fixture/slides`);
    assertEqual(await slideState(p), [["Alpha", "1", "12520", true], ["Beta", "0", "12700", false],
      ["Gamma", "0", "12700", false]], "as written");
    await p.click("tr[WOpened]:has-text('Beta')");
    assertEqual(await slideState(p), [["Alpha", "0", "12700", false], ["Beta", "1", "12520", true],
      ["Gamma", "0", "12700", false]], "Beta opened, Alpha closed");
    // The open slide takes what the frame leaves: the end row ends at the
    // bottom of the window, nothing scrolls.
    const fit = await p.evaluate(() => ({
      end: Math.round(document.getElementById("SlideEnd").getBoundingClientRect().bottom),
      win: window.innerHeight,
      body: document.getElementById("beta").parentNode.clientHeight,
    }));
    assert(Math.abs(fit.end - fit.win) <= 2, `end row bottom ${fit.end}, window ${fit.win}`);
    assert(fit.body > 40 && fit.body < 600, `content height ${fit.body}`);
    await p.click("tr[WOpened]:has-text('Beta') img[src$='12520']");
    assertEqual((await slideState(p)).map((s) => s[1]), ["0", "0", "0"], "the open slide closes on its header");
  }],

  ["slides added by the frameset's call text show a page, open by title and can be removed", async ({ page: p, base }) => {
    await p.goto(`${base}/fixture/frameset`);
    const choice = p.frame({ name: "WChoice" });
    await choice.waitForSelector("tr[WOpened]");
    // SlideAddGroupScript("WChoice", ...) and SlideOpenScript("WChoice", ...)
    await p.evaluate(() => WAbsMainFrame().WChoice.WMSlideAddGroup('Functions', 'Function tree', '/fixture/landing?1', true));
    let state = await slideState(choice);
    assertEqual(state.map((s) => s.slice(0, 2)), [["Alpha", "0"], ["Beta", "0"], ["Gamma", "0"], ["Functions", "1"]],
      "added before the end row, open, the others closed");
    const added = choice.locator("tr[WTitle=Functions]");
    assert(await added.locator(`img[src="${PIC(16962)}"]`).count() === 1, "an added slide is removable");
    await choice.frameLocator("tr[WTitle=Functions] + tr iframe").locator("#landed").waitFor();
    // Adding the same title again reloads that slide instead of adding one.
    await p.evaluate(() => WAbsMainFrame().WChoice.WMSlideAddGroup('Functions', '', '/fixture/landing?2', false));
    assert(await choice.locator("tr[WOpened]").count() === 4, "no second slide of that title");
    assertEqual(await choice.locator("tr[WTitle=Functions] + tr iframe").getAttribute("src"), "/fixture/landing?2", "reloaded");
    // WGUISlideOpen finds a slide by its caption or by its text.
    assert(await p.evaluate(() => WAbsMainFrame().WChoice.WGUISlideOpen('', 'Gamma')), "Gamma found by text");
    state = await slideState(choice);
    assertEqual(state.map((s) => s[1]), ["0", "0", "1", "0"], "Gamma open, Functions closed");
    assert(!(await p.evaluate(() => WAbsMainFrame().WChoice.WGUISlideOpen('Nothing', 'Neither'))), "unknown title");
    // The remove picture drops the slide without toggling it first.
    await added.locator(`img[src="${PIC(16962)}"]`).click();
    assertEqual((await slideState(choice)).map((s) => s[0]), ["Alpha", "Beta", "Gamma"], "removed");
    // A page without a panel gets one.
    await p.goto(`${base}/fixture/plain`);
    await p.evaluate(() => WMSlideAddGroup('Resources', '', '/fixture/landing?3', 1));
    assertEqual((await slideState(p)).map((s) => s.slice(0, 2)), [["Resources", "1"]], "panel made");
  }],

  ["the context menu opens the node's page or deletes it by a tokened POST", async ({ page: p, base, server, context }) => {
    await p.goto(`${base}/fixture/actor`);
    const actor = p.locator("#C_00020001");
    const box = await actor.boundingBox();
    await actor.click({ button: "right" });
    const menu = p.locator(".WDivInfo");
    assertEqual(await menu.locator("a").allTextContents(), ["Edit", "Delete"], "entries");
    const at = await menu.boundingBox();
    assert(Math.abs(at.x - (box.x + 32)) <= 1 && Math.abs(at.y - (box.y + 16)) <= 1, `menu at ${at.x},${at.y}`);
    await p.keyboard.press("Escape");
    assert(await menu.count() === 0, "Escape closes the menu");
    await actor.click({ button: "right" });
    await p.mouse.click(5, 5);
    assert(await menu.count() === 0, "a click elsewhere closes the menu");
    // Action 0: the page in a window of its own.
    await actor.click({ button: "right" });
    const [popup] = await Promise.all([context.waitForEvent("page"), menu.locator("a", { hasText: "Edit" }).click()]);
    await popup.waitForLoadState();
    assertEqual(new URL(popup.url()).pathname + new URL(popup.url()).search, "/fixture/landing?actor", "opened page");
    await popup.close();
    // Action 1: asked first; refused sends nothing, accepted posts the token.
    await actor.click({ button: "right" });
    p.once("dialog", (d) => d.dismiss());
    await menu.locator("a", { hasText: "Delete" }).click();
    assert(await menu.count() === 0 && server.posts.length === 0, "refused: nothing posted");
    await actor.click({ button: "right" });
    p.once("dialog", (d) => d.accept());
    await Promise.all([p.waitForEvent("load"), menu.locator("a", { hasText: "Delete" }).click()]);
    const post = await server.nextPost();
    assertEqual([post.path, post.body], ["/post/actor-32767", "VTOK=T0K3N"], "delete post");
  }],

  ["a tree's context menu script shows its entries beside the item", async ({ page: p, base }) => {
    await p.goto(`${base}/fixture/tree-menu`);
    await p.evaluate(() => WContextMenuT1("", false, document.getElementById("item")));
    assertEqual(await p.locator(".WDivInfo a").allTextContents(), ["Open"], "item menu");
    await p.evaluate(() => WDivInfoClose());
    await p.evaluate(() => WContextMenuT1("", true, document.getElementById("item")));
    assertEqual(await p.locator(".WDivInfo a").allTextContents(), ["Root"], "root menu");
  }],

  ["Enter posts a property page: its own handler and the script's default", async ({ page: p, base, server }) => {
    for (const name of ["prop-own", "prop-default"]) {
      await p.goto(`${base}/fixture/${name}`);
      await p.fill("input[name=':A.Legend']", "Pump 1");
      await Promise.all([p.waitForURL("**/post/prop"), p.press("input[name=':A.Legend']", "Enter")]);
      const post = await server.nextPost();
      assertEqual(post.body, "%3AA.Legend=Pump+1", `${name} post`);
    }
  }],
];

const PROP_FORM = '<FORM METHOD="post" id="WFORM" name="WFORM" action="/post/prop">' +
  '<input type="text" name=":A.Legend" value=""></FORM>';

async function setup() {
  const server = new FixtureServer();
  const base = await server.start();
  server.add("landing", page({ body: "<p id=landed>landed</p>" }));
  const slides = slidePanel([["Alpha", true, "alpha"], ["Beta", false, "beta"], ["Gamma", false, "gamma"]]);
  server.add("slides", page({ features: GUI, body: `<div style="height:30px">title</div>${slides}` }));
  server.add("choice", page({ features: GUI, body: slidePanel([["Alpha", false, "alpha"], ["Beta", false, "beta"], ["Gamma", false, "gamma"]]) }));
  server.add("plain", page({ features: GUI, body: "<p>no panel</p>" }));
  server.add("frameset", [
    '<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Frameset//EN">', "<html><head>",
    '<script type="text/javascript">name="WAName";function WAbsMainFrame(){return top;}</script></head>',
    '<frameset id=FrSWC cols="*,300" frameborder="0"><frame name="WMain" src="/fixture/landing">',
    '<frame name="WChoice" src="/fixture/choice"></frameset></html>',
  ].join("\r\n"));
  // An actor in layout mode as the actor base writes it, with the page's token.
  server.add("actor", page({
    features: GUI,
    body: '<FORM METHOD="post" id="WFORM" name="WFORM" action="/post/page"><input type="hidden" name="VTOK" value="T0K3N"></FORM>' +
      '<div id="C_00020001" name="C_00020001" oncontextmenu="WDivInfo(_GetPosRef(this),_GetPosX(this)+32,_GetPosY(this)+16,' +
      "'|a>/fixture/landing?actor>Edit>0|a>/post/actor>Delete>1');return false;\" " +
      'style="position:absolute;z-index:1;top:120px;left:200px;width:80px;height:40px;background:#8080C0;">Pump</div>',
  }));
  // The context-menu function a tree writes (item and root scripts).
  server.add("tree-menu", page({
    features: GUI,
    slots: {
      0: ["function WContextMenuT1(url, someBool, target){", "var args=WContextMenuT1.arguments;",
        'var MyO=target; while(MyO.tagName!="TD") MyO=MyO.parentNode;',
        "if(!someBool){WDivInfo(_GetPosRef(MyO),_GetPosX(MyO)+32,_GetPosY(MyO)+16,'|a>/fixture/landing>Open>0');return false;}",
        "if(someBool){WDivInfo(_GetPosRef(MyO),_GetPosX(MyO)+32,_GetPosY(MyO)+16,'|a>/fixture/landing>Root>0');return false;}",
        "}"].join("\r"),
    },
    body: '<table><tr><td><span id="item">Item</span></td></tr></table>',
  }));
  // The property page's own script block, and a page relying on the default.
  server.add("prop-own", page({
    features: GUI,
    slots: {
      0: ["window.focus();\rwindow.onkeydown=checkKeycode;", "function checkKeycode(e) { ", "var event = window.getEvent(e);",
        'if((event.key != null && event.key === "Enter") || (e.keyCode != null && event.keyCode === 13)) {',
        "ValidPage();  event.preventDefault(); return false;", "} }", "function ValidPage(){", "document.WFORM.submit();",
        "try {window.opener.location.href=window.opener.location.href;}catch(e){}}"].join("\r"),
    },
    body: PROP_FORM,
  }));
  server.add("prop-default", page({ features: GUI, slots: { 0: "window.onkeydown=checkKeycode;" }, body: PROP_FORM }));
  return fixturePage(server, base, 1000, 700);
}

const teardown = closeFixture;

run("GUI script", setup, tests, teardown);
