/* Page library on every page: the event, element and form helpers that
   the station's pages call, and background form posts. */
(function (w) {
  "use strict";
  var D = w.document, EP = w.Element.prototype, H = w.VUMO.H;
  function def(o, n, f) {
    if (!(n in o)) Object.defineProperty(o, n, { value: f, configurable: true, writable: true });
  }

  w.getEvent = function (e) { return e || w.event; };
  def(w.Event.prototype, "getTarget", function () {
    var t = this.target;
    return t && t.nodeType === 3 ? t.parentNode : t;
  });
  /* The form of an element: its own, the enclosing one, or the page's
     first form. */
  def(EP, "getForm", function () {
    return this.form || (this.closest && this.closest("form")) || D.forms[0] || null;
  });
  /* Button tables carry WClass="WBP": pages read it as a property. */
  if (!("WClass" in EP)) {
    Object.defineProperty(EP, "WClass", {
      configurable: true,
      get: function () { return this.getAttribute("WClass"); }
    });
  }
  def(D, "getElementByIdOrName", function (x) {
    return this.getElementById(x) || this.getElementsByName(x)[0] || null;
  });
  /* The window of a frame of this page by name. */
  def(D, "getFrame", function (n) {
    var el = this.getElementsByName(n)[0] || this.getElementById(n);
    if (el && el.contentWindow) return el.contentWindow;
    var v = this.defaultView;
    try { if (v && v.frames[n]) return v.frames[n]; } catch (e) { /* none */ }
    return null;
  });

  /* Posts the form in the background to its action and calls back with
     the request once the answer is in. Forms with a chosen file go as
     multipart data. */
  def(w.HTMLFormElement.prototype, "submitAjax", function (cb) {
    var f = this, x = new XMLHttpRequest(), a = D.activeElement;
    var btn = a && a.form === f && /^(submit|image)$/i.test(a.type) ? a : null;
    var files = f.querySelector("input[type=file]"), body;
    x.open("POST", f.action || D.URL, true);
    if (files && files.files && files.files.length) {
      body = new FormData(f);
    } else {
      body = H.formBody(f, btn);
      x.setRequestHeader("Content-Type", "application/x-www-form-urlencoded");
    }
    x.onloadend = function () { if (typeof cb === "function") cb(x); };
    x.send(body);
    return x;
  });
})(window);
