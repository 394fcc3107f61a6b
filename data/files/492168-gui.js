/* GUI script: form pages with a title bar, and sub-windows (a page shown
   in a frame laid over a window of the interface). */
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
})(window);
