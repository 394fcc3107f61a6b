/* GUI script: form pages with a title bar, sub-windows (a page shown in a
   frame laid over a window of the interface), slide panels, the context
   menu of trees and actors, and the Enter key of property pages. */
(function (w) {
  "use strict";

  /* Open sub-windows, last opened last; kept in this window. */
  var subs = [];

  function sizeCss(v, whole) {
    if (v === undefined || v === null || v === "" || v === 0) return whole;
    if (typeof v === "number" || /^\d+$/.test(v)) return Math.max(20, Number(v)) + "px";
    return String(v);
  }

  /* Shows url in a sub-window laid over the window host (this window when
     none is given), width and height in pixels or as "100%". The host
     window gets Opener: the window whose WGUICloseSubWindow closes it. */
  function open(url, host, width, height) {
    var h = host && host.document ? host : w, d;
    try { d = h.document; } catch (e) { h = w; d = w.document; }
    if (!d.body) return null;
    var veil = d.createElement("div");
    veil.className = "WSubVeil";
    veil.setAttribute("style", "position:fixed;left:0;top:0;right:0;bottom:0;" +
      "background:rgba(0,0,0,0.25);z-index:1000;display:flex;" +
      "align-items:center;justify-content:center;");
    var fr = d.createElement("iframe");
    fr.name = "WSubWindow" + (subs.length + 1);
    fr.setAttribute("frameborder", "0");
    fr.setAttribute("style", "width:" + sizeCss(width, "80%") + ";height:" +
      sizeCss(height, "80%") + ";max-width:100%;max-height:100%;border:1px solid #8D8DB1;" +
      "background:#FFFFFF;box-shadow:0 4px 16px rgba(0,0,0,0.4);");
    veil.appendChild(fr);
    d.body.appendChild(veil);
    fr.src = url;
    subs.push({ veil: veil, host: h });
    try { h.Opener = w; } catch (e) { /* another origin */ }
    return fr;
  }

  w.WGUIOpenSubWindow = function (url, host, width, height) {
    return open(url, host, width, height);
  };

  /* The same over the frame of that name of window win. */
  w.WGUIOpenSubWindowOn = function (url, win, frame, width, height) {
    var host = win || w;
    if (frame) {
      try {
        host = (host.document.getFrame && host.document.getFrame(frame)) ||
          (w.WFrameSearch && w.WFrameSearch(frame)) || host;
      } catch (e) { host = w; }
    }
    return open(url, host, width, height);
  };

  /* Closes the last sub-window opened from this window; false when none
     is open. */
  w.WGUICloseSubWindow = function () {
    var s = subs.pop();
    if (!s) return false;
    if (s.veil.parentNode) s.veil.parentNode.removeChild(s.veil);
    try { if (!subs.length && s.host.Opener === w) s.host.Opener = null; } catch (e) { /* gone */ }
    return true;
  };

  /* Form pages: the title bar stays at the top while the form scrolls. */
  w.WAutoHideForm = function () {
    var bar = w.document.getElementById("VUMOFormBegin");
    if (!bar) return;
    bar.style.position = "sticky";
    bar.style.top = "0";
    bar.style.zIndex = "10";
  };

  /* Page start: Escape closes the page's sub-window, or the sub-window
     this page is shown in. */
  w.WGUIInit = function () {
    w.document.addEventListener("keydown", function (ev) {
      if (ev.key !== "Escape") return;
      if (subs.length) { w.WGUICloseSubWindow(); return; }
      try {
        var p = w.parent;
        if (p !== w && p.Opener && p.Opener.WGUICloseSubWindow) p.Opener.WGUICloseSubWindow();
      } catch (e) { /* another origin */ }
    });
  };

  /* ---- slide panels: a DIV WClass="WSlide" with a table whose iOp, iCl,
     iRm, iDe give the pictures; per slide a header row (WOpened 0/1) and a
     row holding the content DIV. One slide of a panel is open at a time. */
  var PIC = { iOp: "/WEB/LIB.gif-12520", iCl: "/WEB/LIB.gif-12700",
    iRm: "/WEB/LIB.gif-16962", iDe: "/WEB/LIB.gif-20752" };

  function up(el, test) {
    while (el && el.nodeType === 1 && !test(el)) el = el.parentNode;
    return el && el.nodeType === 1 ? el : null;
  }
  function panelOf(el) {
    return up(el, function (e) { return e.tagName === "TABLE" && e.hasAttribute("iOp"); });
  }
  function pic(panel, key) { return (panel && panel.getAttribute(key)) || PIC[key]; }
  function headers(panel) {
    var r = [], rows = panel.rows;
    for (var i = 0; i < rows.length; i++) if (rows[i].hasAttribute("WOpened")) r.push(rows[i]);
    return r;
  }
  function bodyOf(head) {
    var next = head.nextElementSibling;
    return next && next.cells.length ? next.cells[0].firstElementChild : null;
  }
  function arrowOf(head) {
    var c = head.cells[head.cells.length - 1];
    return c ? c.querySelector("img[WSlideArrow]") || c.querySelector("img") : null;
  }
  function titleOf(head) {
    return head.getAttribute("WTitle") || head.cells[0].textContent.replace(/\u00a0/g, " ").trim();
  }
  function setOpen(panel, head, open) {
    var body = bodyOf(head), arrow = arrowOf(head);
    head.setAttribute("WOpened", open ? "1" : "0");
    if (arrow) arrow.src = pic(panel, open ? "iOp" : "iCl");
    if (!body) return;
    if (!open) { body.style.display = "none"; return; }
    body.style.display = "";
    /* the height left in the frame below the header rows */
    var used = 0, hs = headers(panel), end = panel.querySelector("#SlideEnd");
    for (var i = 0; i < hs.length; i++) used += hs[i].offsetHeight;
    if (end) used += end.offsetHeight;
    var left = w.innerHeight - panel.getBoundingClientRect().top - w.pageYOffset - used;
    body.style.height = Math.max(left, 40) + "px";
  }
  function openSlide(panel, head) {
    var hs = headers(panel);
    for (var i = 0; i < hs.length; i++) {
      if (hs[i] !== head && hs[i].getAttribute("WOpened") === "1") setOpen(panel, hs[i], false);
    }
    setOpen(panel, head, true);
  }

  /* A click on a header opens its slide (closing the open one) or closes it. */
  w.WMSlideOnClickHandler = function (ev) {
    var e = w.getEvent ? w.getEvent(ev) : ev;
    var t = e && (e.getTarget ? e.getTarget() : e.target);
    var head = up(t, function (x) { return x.tagName === "TR" && x.hasAttribute("WOpened"); });
    var panel = panelOf(head);
    if (!head || !panel) return false;
    if (head.getAttribute("WOpened") === "1") setOpen(panel, head, false);
    else openSlide(panel, head);
    return false;
  };

  function findSlide(caption, text) {
    var ps = w.document.querySelectorAll("table[iOp]");
    for (var p = 0; p < ps.length; p++) {
      var hs = headers(ps[p]);
      for (var i = 0; i < hs.length; i++) {
        var t = titleOf(hs[i]);
        if ((caption && t === caption) || (text && t === text)) return { panel: ps[p], head: hs[i] };
      }
    }
    return null;
  }

  /* this page's panel, made when missing */
  function needPanel() {
    var p = w.document.querySelector("div[WClass=WSlide] table[iOp]");
    if (p) return p;
    var d = w.document.createElement("div");
    d.setAttribute("WClass", "WSlide");
    d.innerHTML = '<table width="100%" cellspacing="0" cellpadding="0"></table>';
    p = d.firstChild;
    for (var k in PIC) p.setAttribute(k, PIC[k]);
    w.document.body.appendChild(d);
    return p;
  }

  /* Adds a removable slide titled caption (or text) showing url, or loads
     url into the slide of that title; flag: open it. */
  w.WMSlideAddGroup = function (caption, text, url, flag) {
    var title = caption || text || "";
    var found = findSlide(title, "");
    if (!found) {
      var panel = needPanel(), d = w.document;
      var head = d.createElement("tr"), row = d.createElement("tr");
      head.setAttribute("WOpened", "0");
      head.setAttribute("WTitle", title);
      head.setAttribute("style", "cursor:pointer;");
      head.onclick = w.WMSlideOnClickHandler;
      var c1 = head.insertCell(-1), c2 = head.insertCell(-1);
      c1.setAttribute("style", "height:27px;font:bold 11px Arial;color:#FFF;background:#5A5E9A;white-space:nowrap;");
      c1.textContent = title;
      if (text && text !== title) c1.title = text;
      c2.setAttribute("style", "background:#5A5E9A;text-align:right;white-space:nowrap;");
      var rm = d.createElement("img");
      rm.src = pic(panel, "iRm");
      rm.onclick = function (e) {
        e.stopPropagation();
        row.parentNode.removeChild(row);
        head.parentNode.removeChild(head);
      };
      var arrow = d.createElement("img");
      arrow.src = pic(panel, "iCl");
      arrow.setAttribute("WSlideArrow", "");
      c2.appendChild(rm);
      c2.appendChild(arrow);
      var cell = row.insertCell(-1);
      cell.colSpan = 2;
      var body = d.createElement("div");
      body.setAttribute("style", "overflow:auto;display:none;background-color:#FFFFFF;");
      body.innerHTML = '<iframe frameborder="0" style="width:100%;height:100%;border:0;"></iframe>';
      cell.appendChild(body);
      var end = panel.querySelector("#SlideEnd"), tb = panel.tBodies[0] || panel;
      var before = end ? end.parentNode : null;
      tb.insertBefore(head, before);
      tb.insertBefore(row, before);
      found = { panel: panel, head: head };
    }
    var f = bodyOf(found.head) && bodyOf(found.head).querySelector("iframe");
    if (f && url && f.getAttribute("src") !== url) f.setAttribute("src", url);
    if (flag === true || flag === 1 || flag === "1" || flag === "true") openSlide(found.panel, found.head);
    return found.head;
  };

  /* Opens the slide titled caption, else the one titled text. */
  w.WGUISlideOpen = function (caption, text) {
    var found = findSlide(caption, text);
    if (!found) return false;
    if (found.head.getAttribute("WOpened") !== "1") openSlide(found.panel, found.head);
    return true;
  };

  /* ---- context menu at page position x, y; entries: "|a>URL>caption>n"
     entries, n 0 opens URL in a window, 1 deletes its node (asked first;
     a POST with the form token). ref is not needed. */
  var menu = null;
  function closeMenu() {
    if (menu && menu.parentNode) menu.parentNode.removeChild(menu);
    menu = null;
    w.document.removeEventListener("mousedown", outside, true);
    w.document.removeEventListener("keydown", onEsc, true);
  }
  function outside(e) { if (menu && !menu.contains(e.target)) closeMenu(); }
  function onEsc(e) { if (e.key === "Escape") closeMenu(); }

  function act(url, caption, n) {
    closeMenu();
    if (n === 0) {
      w.open(url, "Propri\u00e9t\u00e9s", "width=650,height=860,dependent=yes,scrollbars=yes,resizable=yes");
    } else if (n === 1) {
      if (!w.confirm(caption + " ?")) return;
      var tok = w.document.querySelector("input[name=VTOK]");
      var x = new XMLHttpRequest();
      x.open("POST", /^[^?#]*?(?=(-\d+)?([?#]|$))/.exec(url)[0] + "-32767");
      x.setRequestHeader("Content-Type", "application/x-www-form-urlencoded");
      x.onloadend = function () { w.location.reload(); };
      x.send(tok ? "VTOK=" + encodeURIComponent(tok.value) : "");
    }
  }

  w.WDivInfo = function (ref, x, y, spec) {
    closeMenu();
    var d = w.document, items = String(spec || "").split("|"), n = 0;
    menu = d.createElement("div");
    menu.className = "WDivInfo";
    menu.setAttribute("style", "position:absolute;z-index:950;left:" + Math.round(Number(x) || 0) +
      "px;top:" + Math.round(Number(y) || 0) + "px;background:#FFFFFF;border:1px solid #8D8DB1;" +
      "font:12px Arial;padding:2px 0;");
    items.forEach(function (it) {
      var f = it.split(">");
      if (f[0] !== "a" || f.length < 4) return;
      var a = d.createElement("a");
      a.href = f[1];
      a.textContent = f[2];
      a.setAttribute("style", "display:block;padding:3px 14px;color:#000;text-decoration:none;white-space:nowrap;");
      var code = Number(f[3]);
      a.onclick = function (e) { e.preventDefault(); act(f[1], f[2], code); };
      menu.appendChild(a);
      n++;
    });
    if (!n) { menu = null; return false; }
    d.body.appendChild(menu);
    d.addEventListener("mousedown", outside, true);
    d.addEventListener("keydown", onEsc, true);
    return false;
  };
  w.WDivInfoClose = closeMenu;

  /* Enter posts the page (ValidPage or the form); pages may replace it. */
  w.checkKeycode = function (e) {
    var ev = w.getEvent ? w.getEvent(e) : (e || w.event);
    if (!ev || (ev.key !== "Enter" && ev.keyCode !== 13)) return true;
    var t = ev.target;
    if (t && t.tagName === "TEXTAREA") return true;
    ev.preventDefault();
    if (typeof w.ValidPage === "function") w.ValidPage();
    else if (w.document.forms[0]) w.document.forms[0].submit();
    return false;
  };
})(window);
