/* Common page script: loaded first by every page of the station.
   Frame and URL helpers (VUMO.H), the logger, frame search and loading,
   and the drag-and-drop handlers that pages attach to their elements. */
(function (w) {
  "use strict";
  var V = w.VUMO = w.VUMO || {};

  /* The window behind a window, a document, a frame element or a frame
     name; null when there is none. */
  function winOf(x) {
    if (!x) return null;
    if (typeof x === "string") return WFrameSearch(x);
    if (x.window === x) return x;
    if (x.defaultView !== undefined) return x.defaultView;
    if (x.contentWindow) return x.contentWindow;
    return null;
  }

  function toggleSiblings(el, show) {
    if (!el || !el.parentNode) return;
    var c = el.parentNode.children;
    for (var i = 0; i < c.length; i++) {
      if (c[i] !== el) c[i].style.display = show ? "" : "none";
    }
  }

  V.H = {
    isIE: false,
    winOf: winOf,
    /* Loads url into a window, a document's window or a frame. */
    setUrl: function (target, url) {
      var t = winOf(target);
      if (!t || url === undefined || url === null) return false;
      t.location.href = String(url);
      return true;
    },
    reload: function (target) {
      var t = winOf(target);
      if (t) t.location.reload();
      return !!t;
    },
    showSiblings: function (el) { toggleSiblings(el, true); },
    hideSiblings: function (el) { toggleSiblings(el, false); }
  };
  var H = V.H;

  /* The pages log through this object; errors stay errors. */
  var con = w.console || {};
  function route(kind) {
    return function () {
      var f = con[kind] || con.log;
      if (f) f.apply(con, arguments);
    };
  }
  w.logger = {
    error: route("error"), warn: route("warn"), info: route("info"),
    debug: route("debug"), log: route("log")
  };

  /* No ActiveX in any browser this station serves: graph pages then fall
     back to their HTML5 viewer. */
  w.isActiveXSupported = function () { return false; };

  /* The window of the frame of that name anywhere in the frame tree of the
     top window; null when there is none. */
  function findIn(win, name) {
    var f;
    try {
      if (win.name === name) return win;
      for (var i = 0; i < win.frames.length; i++) {
        f = findIn(win.frames[i], name);
        if (f) return f;
      }
    } catch (e) { /* a frame of another origin */ }
    return null;
  }
  function WFrameSearch(name) {
    if (!name) return null;
    return findIn(w, name) || findIn(w.top, name);
  }
  w.WFrameSearch = WFrameSearch;

  /* The frame that a link names: empty, "_self" or an unknown name mean
     this window, "_top" and "_parent" their windows. */
  function frameOf(name) {
    if (!name || name === "_self") return w;
    if (name === "_top") return w.top;
    if (name === "_parent") return w.parent;
    return WFrameSearch(name) || w;
  }

  /* Loads url into the named frame. */
  w.WSrcLoad = function (ev, frame, url) {
    if (ev && ev.preventDefault) ev.preventDefault();
    var t = frameOf(frame);
    if (url) t.location.href = url;
    return false;
  };

  /* Reloads the named frame, with a new query when one is given. */
  w.WSrcReLoad = function (ev, frame, query) {
    if (ev && ev.preventDefault) ev.preventDefault();
    var t = frameOf(frame);
    if (query) {
      var base = String(t.location.href).split("?")[0];
      t.location.href = base + (query.charAt(0) === "?" ? "" : "?") + query;
    } else {
      t.location.reload();
    }
    return false;
  };

  /* Submits the first form of the named frame. */
  w.WFrameSubmit = function (frame) {
    var t = frameOf(frame), f = t.document.forms[0];
    if (!f) return false;
    if (f.requestSubmit) f.requestSubmit(); else f.submit();
    return true;
  };

  /* Fallback for pages shown without the frameset: the frameset page
     defines its own, which reloads the choice frame. */
  if (!w.WOnStructureChange) {
    w.WOnStructureChange = function () {
      var t = WFrameSearch("WChoice") || WFrameSearch("WMain") || w;
      t.location.href = String(t.location.href).split("?")[0];
    };
  }

  /* ---- form posts ----
     Pages are windows-1252: posted text is encoded the same way a browser
     posts such a page's form (blank as "+", other bytes as %XX, characters
     outside the code page as "&#n;"). */
  var HIGH = "\u20ac\u0081\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152" +
    "\u008d\u017d\u008f\u0090\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161" +
    "\u203a\u0153\u009d\u017e\u0178";
  function hex(b) { return "%" + (b < 16 ? "0" : "") + b.toString(16).toUpperCase(); }
  function enc(s) {
    var o = "", i, c, k, ch;
    s = String(s);
    for (i = 0; i < s.length; i++) {
      ch = s.charAt(i);
      c = s.charCodeAt(i);
      if (/[A-Za-z0-9*\-._]/.test(ch)) o += ch;
      else if (c === 32) o += "+";
      else if (c < 128) o += hex(c);
      else if (c >= 160 && c < 256) o += hex(c);
      else if ((k = HIGH.indexOf(ch)) >= 0) o += hex(128 + k);
      else {
        c = s.codePointAt(i);
        if (c > 65535) i++;
        o += enc("&#" + c + ";");
      }
    }
    return o;
  }
  H.enc1252 = enc;

  /* The pairs a form would post, with the button that was used. */
  function pairs(f, btn) {
    var out = [], e, i, j;
    for (i = 0; i < f.elements.length; i++) {
      e = f.elements[i];
      if (!e.name || e.disabled) continue;
      var t = (e.type || "").toLowerCase();
      if (t === "file" || t === "reset" || t === "button" || t === "fieldset") continue;
      if ((t === "submit" || t === "image") && e !== btn) continue;
      if ((t === "checkbox" || t === "radio") && !e.checked) continue;
      if (t === "image") {
        out.push([e.name + ".x", "0"], [e.name + ".y", "0"]);
      } else if (e.tagName === "SELECT" && e.multiple) {
        for (j = 0; j < e.options.length; j++) {
          if (e.options[j].selected) out.push([e.name, e.options[j].value]);
        }
      } else {
        out.push([e.name, e.value]);
      }
    }
    return out;
  }
  H.formPairs = pairs;
  /* The url-encoded body of a form posted with that button. */
  H.formBody = function (f, btn) {
    return pairs(f, btn).map(function (p) { return enc(p[0]) + "=" + enc(String(p[1]).replace(/\r?\n/g, "\r\n")); }).join("&");
  };

  /* ---- drag and drop ----
     Draggable items carry the dragged text in their "value" attribute.
     The text travels in the drag data and, for drops into another frame
     of the same station, in the top window. */
  function itemValue(el) {
    while (el && el.getAttribute) {
      var v = el.getAttribute("value");
      if (v !== null && el.tagName !== "INPUT") return v;
      if (v !== null && el.type === "image") return v;
      el = el.parentNode;
    }
    return null;
  }
  function topStore(v) {
    try {
      if (v === undefined) return w.top.gWDDValue;
      w.top.gWDDValue = v;
    } catch (e) { /* another origin */ }
    return v;
  }
  function dragged(ev) {
    var v = "";
    try { v = ev.dataTransfer.getData("text"); } catch (e) { v = ""; }
    return v || topStore() || "";
  }
  function elemTarget(ev) {
    var t = ev.currentTarget && ev.currentTarget.getAttribute ? ev.currentTarget : ev.target;
    if (t && t.nodeType === 3) t = t.parentNode;
    return t;
  }
  function hasClass(el, c) {
    return !!(el && el.classList && el.classList.contains(c));
  }

  /* Drag start of any element of a page (body onDragStart). */
  w.WDD1 = function (ev) {
    ev = ev || w.event;
    var t = ev.target && ev.target.nodeType === 3 ? ev.target.parentNode : ev.target;
    var v = itemValue(t);
    if (v === null) return true;
    topStore(v);
    try {
      ev.dataTransfer.setData("text", v);
      ev.dataTransfer.effectAllowed = "copyMove";
    } catch (e) { /* read-only drag data */ }
    return true;
  };

  /* Drag over a drop target: accept the drop. */
  w.WDD2 = function (ev) {
    ev = ev || w.event;
    if (ev.preventDefault) ev.preventDefault();
    return false;
  };

  function formOf(el) {
    return (el && el.closest && el.closest("form")) || w.document.forms[0] || null;
  }

  /* Drop on a target. With a URL, loads it with the dragged text appended;
     otherwise by the class of the target (see the cases below). */
  w.WDD3 = function (ev, url) {
    ev = ev || w.event;
    if (ev.preventDefault) ev.preventDefault();
    var text = dragged(ev), t = elemTarget(ev), f, i;
    topStore("");
    if (!text) return false;
    if (url) {
      w.location.href = url + encodeURIComponent(text);
      return false;
    }
    if (hasClass(t, "WDDIconDrop")) {
      /* fills the input that sits beside the picture (in its cell or row) */
      i = t.parentNode && t.parentNode.querySelector("input");
      if (!i && t.closest) { f = t.closest("tr"); i = f && f.querySelector("input"); }
      if (i) {
        i.value = text;
        i.dispatchEvent(new Event("change", { bubbles: true }));
      }
      return false;
    }
    if (hasClass(t, "WDDDropNewAct")) {
      /* a new actor where the item was dropped: "y.x.30.30.text" */
      var r = t.getBoundingClientRect();
      var c = w.document.getElementById("C_0000");
      if (c) {
        c.value = Math.round(ev.clientY - r.top) + "." + Math.round(ev.clientX - r.left) + ".30.30." + text;
        f = formOf(c);
        if (f) f.submit();
      }
      return false;
    }
    /* a node dropped on a node: "|WDDV=source;target" in front of the
       context list, then the form is posted */
    var target = t && t.getAttribute ? t.getAttribute("value") : null;
    var lv = w.document.getElementById("WLVID");
    if (target === null || !lv || text === target) return false;
    lv.value = "|WDDV=" + text + ";" + target + lv.value;
    f = formOf(lv);
    if (f) f.submit();
    return false;
  };
})(window);
