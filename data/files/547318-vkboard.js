/* Virtual keyboard for touch screens: VKbInit() fills the div "keyboard"
   with keys that type into the last focused text field of the page. */
(function (w) {
  "use strict";
  var D = w.document, field = null, shift = false;
  var ROWS = ["1234567890", "azertyuiop", "qsdfghjklm", "wxcvbn.-_@"];

  function isText(e) {
    return e && (e.tagName === "TEXTAREA" ||
      (e.tagName === "INPUT" && /^(text|password|search|email|number|tel|url)$/i.test(e.type)));
  }
  function type(ch) {
    if (!field) return;
    var s = field.selectionStart, e = field.selectionEnd, v = field.value;
    if (s === null || s === undefined) { s = e = v.length; }
    if (ch === "\b") {
      if (s === e && s > 0) s--;
      field.value = v.slice(0, s) + v.slice(e);
    } else {
      field.value = v.slice(0, s) + ch + v.slice(e);
      s++;
    }
    try { field.setSelectionRange(s, s); } catch (x) { /* number inputs */ }
    field.dispatchEvent(new Event("input", { bubbles: true }));
  }
  function key(label, fn, wide) {
    var b = D.createElement("button");
    b.type = "button";
    b.textContent = label;
    b.setAttribute("style", "min-width:" + (wide || 32) + "px;height:32px;margin:2px;font:14px Arial;");
    /* keeps the focus in the field being typed */
    b.addEventListener("mousedown", function (ev) { ev.preventDefault(); });
    b.addEventListener("click", fn);
    return b;
  }
  function draw(box) {
    box.textContent = "";
    ROWS.forEach(function (r) {
      var row = D.createElement("div");
      r.split("").forEach(function (c) {
        var ch = shift ? c.toUpperCase() : c;
        row.appendChild(key(ch, function () { type(ch); }));
      });
      box.appendChild(row);
    });
    var last = D.createElement("div");
    last.appendChild(key(shift ? "abc" : "ABC", function () { shift = !shift; draw(box); }, 48));
    last.appendChild(key(" ", function () { type(" "); }, 160));
    last.appendChild(key("\u2190", function () { type("\b"); }, 48));
    last.appendChild(key("OK", function () {
      /* the form's own button (a WClass="WBP" table or a submit input)
         posts its key */
      var f = field && field.form, b = f && f.querySelector("table[WClass=WBP] tr");
      var s = f && f.querySelector("input[type=submit],input[type=image]");
      if (b) b.click();
      else if (s) s.click();
      else if (f) { if (f.requestSubmit) f.requestSubmit(); else f.submit(); }
    }, 48));
    box.appendChild(last);
  }

  w.VKbInit = function () {
    var box = D.getElementById("keyboard") || D.getElementsByName("keyboard")[0];
    if (!box) return false;
    D.addEventListener("focusin", function (ev) { if (isText(ev.target)) field = ev.target; });
    if (isText(D.activeElement)) field = D.activeElement;
    if (!field) field = D.querySelector("input[type=text],input[type=password],textarea");
    draw(box);
    return true;
  };
})(window);
