// The built-in page scripts and style sheet in a real browser, on fixture
// pages written the way the station writes its pages (no station needed).
"use strict";

const fs = require("fs");
const path = require("path");
const { assert, assertEqual, run, fixturePage, closeFixture } = require("./lib/harness");
const { FixtureServer, page, FILES } = require("./lib/fixture_server");

// The files of this suite and the ids the pages link: a file must end
// before the next id used by the file block (its length word included).
const OWN = {
  30249: "commontools.js", 40698: "common.css", 435733: "wjslib.js", 492168: "gui.js",
  509455: "fnctaff.js", 523826: "tools.js", 547318: "vkboard.js",
};
const LINKED_IDS = [
  30249, 40698, 148735, 152896, 360327, 364928, 435733, 439473, 468814, 488076, 492168,
  504850, 509455, 515191, 523826, 526577, 532272, 541639, 542780, 547318, 588943, 604807,
  606518, 1217228, 3530794, 3638286, 3639949,
];

// The page-script function that every submit button adds (page toolkit).
const HIDE_ALL_BP = [
  "", "function HideAllBp()", "{",
  "var x = document.getElementsByTagName('table');var y=document.getElementsByTagName('input')",
  "for (var i=0;i<x.length;i++)", "{", "if (x[i].WClass == 'WBP')", "x[i].style.display = 'none';", "}",
  "for (var i=0;i<y.length;i++)", "{", "if (y[i].type == 'file'){",
  'MyImg=document.createElement("img");MyImg.src="/WEB/LIB.gif-24126";MyCell=document.createElement("TD");MyCell.appendChild(MyImg);y[i].parentNode.parentNode.appendChild(MyCell);',
  "}}", "return true;}",
].join("\r");

function scriptButton(script, caption, id = "") {
  return `<TABLE${id ? ` id="${id}"` : ""} WClass="WBP" cellSpacing="0" cellPadding="0" border="0" width="110"><TR OnClick="${script}" style="font-size:10px;cursor:pointer;"><TD width="4"><img src="/WEB/LIB.gif-42704"></td><TH style="white-space:nowrap;">${caption}</TH><TD width="4"><img src="/WEB/LIB.gif-43021"></TD></TR></TABLE>`;
}

function submitButton(n, caption, id) {
  return scriptButton(
    `var Ip=document.createElement('input');Ip.type='hidden';Ip.name='BP_${n}';var Fm=this.parentNode;while(Fm.tagName!='FORM')Fm=Fm.parentNode;Fm.appendChild(Ip);HideAllBp();Fm.submit();Ip.remove();`,
    caption, id);
}

function checkBox(name, id, ticked) {
  return `<input type="checkbox"${ticked ? " checked" : ""} id="${id}" name="${name}" value="1" onclick="var el=document.getElementById('${id}_'); if(el){el.checked=!el.checked;}">` +
    `<input type="checkbox" id="${id}_" name="${name}"${ticked ? "" : " checked"} value="0" style="display:none;">`;
}

const ON_SUBMIT = [
  'if(window.name=="WMain"){', "var MyFrCh=WAbsMainFrame().WChoice;",
  ' var MyElem0=document.createElement("input");', ' MyElem0.name="Form";',
  ' MyElem0.value="WAbsMainFrame().gWMainData.Form";', ' MyElem0.type="hidden";',
  " window.getEvent(event).getTarget().appendChild(MyElem0);", "}",
].join("\r");

function formPage(extraBody = "", features = 1 | 32) {
  return page({
    title: "Form",
    features,
    slots: { 0: HIDE_ALL_BP, 7: ON_SUBMIT },
    onLoad: "WAutoHideForm();",
    body: [
      '<FORM style="" METHOD="post" id="WFORM" name="WFORM" action="/post/form?A=1" OnSubmit="WFnctScript7(event);">',
      '<input id="WLVID" name="WLVID" type="hidden" value="|CTX=1">',
      '<TABLE id="VUMOFormBegin" cellSpacing="0" cellPadding="0" style="width:100%;border:none;"><TR height=25 WPrint="H"><TD>Title</TD></TR></TABLE>',
      '<input type="text" name=":System.Identity" value="">',
      '<textarea name="C_00020001" cols="20" rows="3"></textarea>',
      '<select name="C_00030001"><option value="1">One</option><option value="2" selected>Two</option></select>',
      checkBox(":System.WinSum", "vID10", false),
      checkBox(":System.Ping", "vID20", true),
      submitButton(12, "Enable", "bp12"),
      extraBody,
      '<Input type="hidden" name="WSCD" value="800,600"></form>',
    ].join("\r\n"),
  });
}

function confirmPage(refr) {
  const after = refr
    ? "while((MP)&&(MP!=top)&&(!MP.Opener))MP=MP.parent;VUMO.H.setUrl(MP.document,_RemoveItemFromURL(MP.document.URL,'ITEM'));MP.Opener=null; });"
    : "WAbsMainFrame().WOnStructureChange(); });";
  return page({
    title: "Delete",
    features: 1 | 32,
    body: [
      '<FORM METHOD="post" id="WFORM" name="WFORM" action="/post/delete-32767">',
      '<input id="WLVID" name="WLVID" type="hidden" value="">',
      scriptButton(`var MP=parent; event.getTarget().getForm().submitAjax(function(){${after}`, "Yes", "yes"),
      scriptButton("var MP=parent;while((MP)&&(MP!=top)&&(!MP.Opener))MP=MP.parent;if(MP.Opener&&typeof MP.Opener.WGUICloseSubWindow==='function'){MP.Opener.WGUICloseSubWindow();MP.Opener=null;}else{MP.WGUICloseSubWindow();}", "No", "no"),
      "</form>",
    ].join("\r\n"),
  });
}

const DRAG = ' class="WDD" ondragover="return WDD2(event);" ondrop="return WDD3(event);"';

const tests = [
  ["built-in files are ASCII and end before the next linked file", async () => {
    const ids = new Set(LINKED_IDS);
    for (const n of fs.readdirSync(FILES)) {
      const m = /^(\d+)-/.exec(n);
      if (m) ids.add(Number(m[1]));
    }
    const sorted = [...ids].sort((a, b) => a - b);
    for (const [id, name] of Object.entries(OWN)) {
      const file = path.join(FILES, `${id}-${name}`);
      assert(fs.existsSync(file), `missing ${file}`);
      const bytes = fs.readFileSync(file);
      const bad = bytes.findIndex((b) => b > 126 || (b < 32 && b !== 10));
      assert(bad < 0, `${name}: byte ${bytes[bad]} at ${bad} (ASCII text only)`);
      const next = sorted.find((i) => i > Number(id));
      const room = next - Number(id) - 4;
      assert(bytes.length <= room, `${name}: ${bytes.length} bytes, room for ${room} before file ${next}`);
    }
  }],

  ["a form page loads every script without errors and finds the page helpers", async ({ page: p, base }) => {
    await p.goto(`${base}/fixture/form`);
    const got = await p.evaluate(() => ({
      getEvent: typeof window.getEvent, getTarget: typeof Event.prototype.getTarget,
      getForm: typeof document.forms[0].elements[0].getForm, wclass: document.getElementById("bp12").WClass,
      byName: document.getElementByIdOrName(":System.Identity").tagName,
      byId: document.getElementByIdOrName("WLVID").name,
      ajax: typeof HTMLFormElement.prototype.submitAjax, ie: VUMO.H.isIE, ax: isActiveXSupported(),
      gui: [typeof WGUIInit, typeof WAutoHideForm, typeof WGUIOpenSubWindow, typeof WGUICloseSubWindow],
      tools: [typeof _GetPosY, typeof _FieldGet, typeof _RemoveItemFromURL],
      sticky: getComputedStyle(document.getElementById("VUMOFormBegin")).position,
      closeNone: WGUICloseSubWindow(),
    }));
    assertEqual(got, {
      getEvent: "function", getTarget: "function", getForm: "function", wclass: "WBP",
      byName: "INPUT", byId: "WLVID", ajax: "function", ie: false, ax: false,
      gui: ["function", "function", "function", "function"],
      tools: ["function", "function", "function"], sticky: "sticky", closeNone: false,
    }, "page helpers");
    // The style sheet: rows marked WPrint="H" are left out of prints.
    const row = p.locator("tr[WPrint=H]");
    await p.emulateMedia({ media: "print" });
    assertEqual(await row.evaluate((r) => getComputedStyle(r).display), "none", "title bar when printed");
    await p.emulateMedia({ media: "screen" });
    assertEqual(await row.evaluate((r) => getComputedStyle(r).display), "table-row", "title bar on screen");
    await p.evaluate(() => HideAllBp());
    assertEqual(await p.evaluate(() => document.getElementById("bp12").style.display), "none",
      "HideAllBp hides the script buttons");
  }],

  ["a submit button posts its key and windows-1252 text; submitAjax posts the same bytes", async ({ page: p, base, server }) => {
    const fill = async () => {
      await p.goto(`${base}/fixture/form`);
      await p.fill("input[name=':System.Identity']", "Caf\u00e9 \u20ac 5% a+b&c=d \u4e2d");
      await p.fill("textarea", "line 1\nline 2");
      await p.click("#vID10");
      await p.click("#vID20");
    };
    await fill();
    await Promise.all([p.waitForURL("**/post/form**"), p.click("#bp12 tr")]);
    const native = await server.nextPost();
    assertEqual(native.path, "/post/form?A=1", "form action");
    assert(native.body.includes("BP_12="), `button key missing: ${native.body}`);
    assert(native.body.includes("%3ASystem.Identity=Caf%E9+%80+5%25+a%2Bb%26c%3Dd+%26%2320013%3B"),
      `identity not posted as windows-1252: ${native.body}`);

    await fill();
    await p.evaluate(() => new Promise((resolve) => {
      const f = document.forms[0];
      const ip = document.createElement("input");
      ip.type = "hidden";
      ip.name = "BP_12";
      f.appendChild(ip);
      f.submitAjax(resolve);
    }));
    const ajax = await server.nextPost();
    assertEqual(ajax.path, native.path, "submitAjax target");
    assertEqual(ajax.type, "application/x-www-form-urlencoded", "submitAjax content type");
    assertEqual(ajax.body, native.body, "submitAjax body");
    assertEqual(await p.evaluate(() => location.pathname), "/fixture/form", "submitAjax stays on the page");
  }],

  ["dragging a node onto a node posts WDDV in front of the context list", async ({ page: p, base, server }) => {
    server.add("drag", formPage(
      `<a draggable="false" id="K1" value="RESS.P1" href="#"${DRAG}><img id="src" src="/WEB/LIB.gif-4272" value="RESS.P1"${DRAG} width="16" height="16"></a>` +
      `<img id="dst" src="/WEB/LIB.gif-4272" value="RESS.F2"${DRAG} width="16" height="16">`));
    await p.goto(`${base}/fixture/drag`);
    await Promise.all([p.waitForURL("**/post/form**"), p.dragAndDrop("#src", "#dst")]);
    const post = await server.nextPost();
    assert(post.body.startsWith("WLVID=%7CWDDV%3DRESS.P1%3BRESS.F2%7CCTX%3D1&"), `drop post: ${post.body}`);
  }],

  ["dropping on a drop zone loads its URL with the dragged text", async ({ page: p, base }) => {
    await p.goto(`${base}/fixture/drag`);
    await p.evaluate(() => {
      const d = document.createElement("div");
      d.id = "zone";
      d.className = "WDDDropSubmit";
      d.style.height = "40px";
      d.setAttribute("ondragover", "return WDD2(event)");
      d.setAttribute("ondrop", "return WDD3(event,'/fixture/landing?BACK=x&ITEM=')");
      d.textContent = "drop here";
      document.body.appendChild(d);
    });
    await Promise.all([p.waitForURL("**/fixture/landing?**"), p.dragAndDrop("#src", "#zone")]);
    assertEqual(new URL(p.url()).search, "?BACK=x&ITEM=RESS.P1", "drop URL");
  }],

  ["a sub-window opens over the page; No closes it, Yes posts and reloads the page without ITEM", async ({ page: p, base, server }) => {
    await p.goto(`${base}/fixture/form?ITEM=a&B=2`);
    const open = (url) => p.evaluate((u) => {
      WGUIOpenSubWindow(u, WAbsMainFrame().WMain, 400, 140, false);
      return document.querySelectorAll("iframe").length;
    }, url);
    assertEqual(await open("/fixture/confirm"), 1, "sub-window frame");
    const sub = p.frameLocator("iframe");
    const box = await p.locator("iframe").boundingBox();
    assertEqual([Math.round(box.width), Math.round(box.height)], [402, 142], "sub-window size with its border");
    await sub.locator("#no tr").click();
    await p.waitForFunction(() => document.querySelectorAll("iframe").length === 0);
    assertEqual(await p.evaluate(() => window.Opener), null, "Opener cleared");

    // The delete cell's call: on the frame "WMain" of the top window, here
    // the page itself, in percent and pixel text sizes.
    await p.evaluate(() => WGUIOpenSubWindowOn("/fixture/confirm", WAbsMainFrame(), "WMain", "100%", "300", false, false));
    const wide = await p.locator("iframe").boundingBox();
    assertEqual([Math.round(wide.width), Math.round(wide.height)], [1280, 302], "sub-window of 100% by 300 px");
    await sub.locator("#no tr").click();
    await p.waitForFunction(() => document.querySelectorAll("iframe").length === 0);

    await open("/fixture/confirm-refr");
    await Promise.all([
      p.waitForURL((u) => u.pathname === "/fixture/form" && !u.search.includes("ITEM")),
      sub.locator("#yes tr").click(),
    ]);
    const post = await server.nextPost();
    assertEqual(post.path, "/post/delete-32767", "Yes posts the confirmation form");
    assertEqual(new URL(p.url()).search, "?B=2", "page reloaded without ITEM");
  }],

  ["tools: fields, URL items, positions and the throttled resize event", async ({ page: p, base }) => {
    await p.goto(`${base}/fixture/form`);
    const got = await p.evaluate(() => ({
      f: [_FieldGet("a|b|c", 2, "|"), _FieldGet("x?y", 1, "?"), _FieldGet("a", 3, "|")],
      u: [_RemoveItemFromURL("/p?ITEM=a&B=2&", "ITEM"), _RemoveItemFromURL("/p?ITEM=a", "ITEM"),
        _RemoveItemFromURL("/p?ITEMS=1&ITEM=2", "ITEM"), _RemoveItemFromURL("/p", "ITEM")],
      y: _GetPosY(document.querySelector("textarea")) > _GetPosY(document.getElementById("VUMOFormBegin")),
    }));
    assertEqual(got, {
      f: ["b", "x", ""], u: ["/p?B=2&", "/p", "/p?ITEMS=1", "/p"], y: true,
    }, "tools");
    await p.evaluate(() => { window.gResized = 0; window.addEventListener("optimizedResize", () => window.gResized++); });
    await p.setViewportSize({ width: 900, height: 500 });
    await p.waitForFunction(() => window.gResized > 0);
    await p.setViewportSize({ width: 1280, height: 800 });
  }],

  ["the function picker writes A and B through two points and the x values of its mode", async ({ page: p, base, server }) => {
    const icon = (id, mode) =>
      `<img id="${id}" src="/WEB/LIB.gif-17599" style="position:absolute;left:${10 + 30 * mode}px;top:40px;cursor:pointer;" onclick="WFnctAff(this,'VID_1','VID_2','VID_3','/WEB/LIB.gif-26569','/WEB/LIB.gif-13444',${mode},'Law','top');">`;
    server.add("picker", page({
      features: 1 | (1 << 9),
      body: '<form id="WFORM"><input type=hidden id=VID_1 name=":R.X" value="0|100|10|20">' +
        '<input id="VID_2" name=":R.A" value="1"><input id="VID_3" name=":R.B" value="0">' +
        icon("pick0", 0) + icon("pick1", 1) + "</form>",
    }));
    await p.goto(`${base}/fixture/picker`);
    const fields = p.locator(".WFnctAff input");
    const values = () => fields.evaluateAll((l) => l.map((e) => e.value));
    const state = () => p.evaluate(() => [VID_1.value, VID_2.value, VID_3.value, !!document.querySelector(".WFnctAff")]);
    // Mode 0: fields 3 and 4 of X, F(x) of the current law beside them.
    await p.click("#pick0");
    assertEqual(await values(), ["10", "10", "20", "20"], "mode 0: x1, F(x1), x2, F(x2)");
    await fields.nth(3).fill("50");
    await p.click(".WFnctAff img[alt=OK]");
    assertEqual(await state(), ["0|100|10|20", "4", "-30", false], "law through (10,10) and (20,50)");
    // Mode 1: fields 1 and 2; a new x is written back, the others kept.
    await p.click("#pick1");
    assertEqual(await values(), ["0", "-30", "100", "370"], "mode 1 shows the law just set");
    await fields.nth(2).fill("50,5");
    await fields.nth(3).fill("0");
    await p.click(".WFnctAff img[alt=OK]");
    assertEqual(await state(), ["0|50,5|10|20", "0,594059", "-30", false], "decimal comma, mode 0 fields kept");
    // Two equal x values make no law: the panel stays open.
    await p.click("#pick0");
    await fields.nth(2).fill("10");
    await p.click(".WFnctAff img[alt=OK]");
    assert(await p.locator(".WFnctAff").count() === 1, "panel kept open on equal x values");
    await p.evaluate(() => WFnctAffClose());
  }],

  ["the virtual keyboard types into the focused field and OK posts the form's button", async ({ page: p, base, server }) => {
    server.add("keyboard", page({
      features: 1 | (1 << 13),
      onLoad: "VKbInit();",
      slots: { 0: HIDE_ALL_BP },
      body: '<FORM METHOD="post" action="/post/login"><input type="text" name="C_00010001" size="64">' +
        submitButton(12, "Enable") + '<div id="keyboard"></div></FORM>',
    }));
    await p.goto(`${base}/fixture/keyboard`);
    await p.focus("input[name=C_00010001]");
    for (const k of ["a", "z", "ABC", "E", "\u2190", "R"]) await p.click(`#keyboard button:text-is("${k}")`);
    assertEqual(await p.inputValue("input[name=C_00010001]"), "azR", "typed text");
    await Promise.all([p.waitForURL("**/post/login"), p.click('#keyboard button:text-is("OK")')]);
    const post = await server.nextPost();
    assertEqual(post.body, "C_00010001=azR&BP_12=", "keyboard post");
  }],

  ["URL and frame helpers reach windows, documents, frame elements and frame names", async ({ page: p, base, server }) => {
    server.add("landing", page({ body: "<p id=landed>landed</p>" }));
    server.add("frames", page({
      body: '<div id="head">h</div><div id="a">a</div><div id="b">b</div>' +
        '<iframe name="WChoice" src="/fixture/landing"></iframe><iframe name="WMain" id="main"></iframe>',
    }));
    await p.goto(`${base}/fixture/frames`);
    const frameUrl = (name) => p.frame({ name }).url();
    await p.evaluate(() => VUMO.H.setUrl(document.getFrame("WMain"), "/fixture/landing?1"));
    await p.waitForFunction(() => document.getFrame("WMain").location.search === "?1");
    await p.evaluate(() => WSrcLoad(null, "WMain", "/fixture/landing?2"));
    await p.waitForFunction(() => document.getFrame("WMain").location.search === "?2");
    await p.evaluate(() => VUMO.H.setUrl(document.getElementById("main"), "/fixture/landing?3"));
    await p.waitForFunction(() => document.getFrame("WMain").location.search === "?3");
    await p.evaluate(() => WSrcReLoad(null, "WChoice", "Refr&ITEM=x&"));
    await p.waitForFunction(() => WFrameSearch("WChoice").location.search === "?Refr&ITEM=x&");
    assert(frameUrl("WMain").endsWith("?3"), "WMain frame URL");
    const vis = await p.evaluate(() => {
      VUMO.H.hideSiblings(document.getElementById("head"));
      const hidden = [a.style.display, b.style.display];
      VUMO.H.showSiblings(document.getElementById("head"));
      return [hidden, [a.style.display, b.style.display], WFrameSearch("nothing")];
    });
    assertEqual(vis, [["none", "none"], ["", ""], null], "siblings shown and hidden");
    await p.evaluate(() => VUMO.H.setUrl(document, "/fixture/landing"));
    await p.waitForSelector("#landed");
  }],

  ["the synoptic view layer animates each state effect by its phase", async ({ page: p, base, server }) => {
    const spans = ["F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8"]
      .map((f) => `<span id="${f}" data-wflash="${f}" data-wflashrun="Fx">${f}</span>`).join("");
    server.add("view", page({
      title: "View",
      body: `${spans}<span id="none" data-wflash="">x</span>` +
        '<script type="text/javascript" src="/WEB/LIB.js-148735"></script>',
    }));
    await p.goto(`${base}/fixture/view`);
    await p.waitForFunction(() => typeof DFLR === "function");
    // The four phases in one run of the page's thread (the 250 ms timer
    // cannot come between them).
    const seen = await p.evaluate(() => {
      const out = [];
      for (let phase = 0; phase < 4; phase++) {
        gFlashCpt = (phase + 3) % 4;
        DFLR();
        const st = (id) => document.getElementById(id).style;
        out.push([st("F1").visibility, st("F2").visibility, st("F3").visibility, st("F4").opacity,
          st("F5").filter, st("F6").borderStyle, st("F7").borderStyle, st("F8").borderColor,
          document.getElementById("F6").getAttribute("data-wflashrun"), st("none").visibility]);
      }
      return out;
    });
    assertEqual(seen.map((r) => r.slice(0, 3)), [
      ["visible", "hidden", "hidden"], ["visible", "visible", "visible"],
      ["hidden", "visible", "hidden"], ["hidden", "visible", "visible"]], "F1, F2, F3 by phase");
    assertEqual(seen.map((r) => r[3]), ["1", "0.8", "0.6", "0.3"], "F4 opacity");
    assertEqual(seen.map((r) => r[4].replace("invert(100%)", "invert(1)")),
      ["", "invert(1)", "invert(1)", "invert(1)"], "F5 inversion");
    assertEqual(seen.map((r) => r[5]), ["dotted", "dashed", "solid", "dashed"], "F6 border");
    assertEqual(seen.map((r) => r[6]), ["solid", "ridge", "solid", "ridge"], "F7 border");
    assertEqual(seen.map((r) => r[7]), ["white", "white", "red", "red"], "F8 colour");
    assertEqual(seen[0][8], "F6", "set up once for its effect");
    assertEqual(seen.map((r) => r[9]), ["", "", "", ""], "an empty effect is left alone");
  }],
];

async function setup() {
  const server = new FixtureServer();
  const base = await server.start();
  server.add("form", formPage());
  server.add("confirm", confirmPage(false));
  server.add("confirm-refr", confirmPage(true));
  server.add("landing", page({ body: "<p id=landed>landed</p>" }));
  return fixturePage(server, base, 1280, 800);
}

const teardown = closeFixture;

run("page scripts", setup, tests, teardown);
