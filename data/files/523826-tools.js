/* Tools script: positions and sizes, URL and field texts, and the
   "optimizedResize" event (window resizes, at most once per frame). */
(function (w) {
  "use strict";
  function el(x) { return typeof x === "string" ? w.document.getElementById(x) : x; }
  function box(x) {
    x = el(x);
    return x && x.getBoundingClientRect ? x.getBoundingClientRect() : null;
  }

  /* Position of an element in its page, in pixels. */
  w._GetPosX = function (x) {
    var b = box(x);
    return b ? Math.round(b.left + w.pageXOffset) : 0;
  };
  w._GetPosY = function (x) {
    var b = box(x);
    return b ? Math.round(b.top + w.pageYOffset) : 0;
  };
  /* Position relative to another element. */
  w._GetPosRef = function (x, ref) {
    var b = box(x), r = box(ref);
    if (!b) return { x: 0, y: 0 };
    return { x: Math.round(b.left - (r ? r.left : 0)), y: Math.round(b.top - (r ? r.top : 0)) };
  };
  w._GetWidth = function (x) { var b = box(x); return b ? Math.round(b.width) : 0; };
  w._GetHeight = function (x) { var b = box(x); return b ? Math.round(b.height) : 0; };

  function frameWin(name) {
    return name ? (w.WFrameSearch && w.WFrameSearch(name)) : w;
  }
  /* Inner size of a frame by name (this window for an empty name). */
  w._GetFrameWidth = function (name) {
    var f = frameWin(name);
    try { return f ? f.innerWidth : 0; } catch (e) { return 0; }
  };
  w._GetFrameHeight = function (name) {
    var f = frameWin(name);
    try { return f ? f.innerHeight : 0; } catch (e) { return 0; }
  };

  /* Field n (from 1) of a text split at sep; empty past the last one. */
  w._FieldGet = function (text, n, sep) {
    var f = String(text === undefined || text === null ? "" : text).split(sep || "|");
    return n >= 1 && n <= f.length ? f[n - 1] : "";
  };

  /* The URL without the query pair of that key. */
  w._RemoveItemFromURL = function (url, key) {
    url = String(url);
    var q = url.indexOf("?");
    if (q < 0) return url;
    var h = url.indexOf("#"), tail = h > q ? url.slice(h) : "";
    var query = url.slice(q + 1, h > q ? h : url.length);
    var kept = query.split("&").filter(function (p) {
      return p !== "" && p.split("=")[0] !== key;
    });
    /* the station's own queries end with "&": kept as they came */
    var end = /&$/.test(query) ? "&" : "";
    return url.slice(0, q) + (kept.length ? "?" + kept.join("&") + end : "") + tail;
  };

  var busy = false;
  w.addEventListener("resize", function () {
    if (busy) return;
    busy = true;
    w.requestAnimationFrame(function () {
      busy = false;
      w.dispatchEvent(new CustomEvent("optimizedResize"));
    });
  });
})(window);
