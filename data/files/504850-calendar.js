/* Calendar: WCalendar reads "dd/mm/yyyy[ time]" and writes the chosen day
   back with that time; CalendarPopup writes "MM/dd/yyyy". */
(function (w) {
  "use strict";
  var D = w.document, box = null, cur = null;
  function names(v, n, def) {
    var a = String(v || "").split(",");
    return a.length > n ? a : def.split(",");
  }
  function p2(n) { return (n < 10 ? "0" : "") + n; }
  /* Month m of year y into div; pick gets the chosen day. */
  function draw(div, y, m, sel, pick, closeSrc, close) {
    var M = names(w.gWMonth, 12, "1,2,3,4,5,6,7,8,9,10,11,12,*");
    var W = names(w.gWDay, 6, "1,2,3,4,5,6,7");
    div.innerHTML = "";
    var t = D.createElement("table"), r = t.insertRow(), c;
    t.style.cssText = "font:11px Arial;background:#F4F4F4;border:1px solid #8D8DB1;";
    function cell(row, text, fn, css) {
      var x = row.insertCell();
      x.textContent = text;
      x.style.textAlign = "center";
      x.style.cssText += (css || "") + (fn ? "cursor:pointer;" : "");
      if (fn) x.addEventListener("click", fn);
      return x;
    }
    function go(dm) {
      return function (e) {
        e.stopPropagation();
        var d = new Date(y, m + dm, 1);
        draw(div, d.getFullYear(), d.getMonth(), sel, pick, closeSrc, close);
      };
    }
    cell(r, "<", go(-1));
    c = cell(r, M[m] + " " + y, null, "font-weight:bold;");
    c.colSpan = 5;
    if (closeSrc) {
      var x = r.insertCell(), i = D.createElement("img");
      i.src = closeSrc;
      i.style.cursor = "pointer";
      i.addEventListener("click", close);
      x.appendChild(i);
    }
    cell(r, ">", go(1));
    r = t.insertRow();
    for (c = 0; c < 7; c++) cell(r, String(W[c] || "").substr(0, 2), null, "color:#606060;");
    var first = (new Date(y, m, 1).getDay() + 6) % 7, days = new Date(y, m + 1, 0).getDate();
    for (var k = 0; k < 42; k++) {
      if (k % 7 === 0) { if (k >= first + days) break; r = t.insertRow(); }
      var d = k - first + 1;
      if (d < 1 || d > days) { cell(r, ""); continue; }
      var on = sel && sel.getFullYear() === y && sel.getMonth() === m && sel.getDate() === d;
      cell(r, String(d), (function (dd) {
        return function (e) { e.stopPropagation(); pick(new Date(y, m, dd)); };
      })(d), on ? "background:#8D8DB1;color:#FFF;" : "");
    }
    r = t.insertRow();
    c = cell(r, M[12], function (e) { e.stopPropagation(); pick(new Date()); }, "text-decoration:underline;");
    c.colSpan = 8;
    div.appendChild(t);
  }
  function parse(t) {
    var m = /^\s*(\d\d?)\/(\d\d?)\/(\d{4})(.*)$/.exec(t || "");
    return m ? { d: new Date(+m[3], +m[2] - 1, +m[1]), time: m[4].trim() } : null;
  }

  w.WCalendarDoClose = function () {
    if (box && box.parentNode) box.parentNode.removeChild(box);
    box = null;
    cur = null;
  };
  w.WCalendar = function (input, closePic) {
    if (cur === input && box) return;
    w.WCalendarDoClose();
    cur = input;
    var v = parse(input.value), sel = v ? v.d : null, base = sel || new Date();
    var time = v ? v.time : "";
    box = D.createElement("div");
    var b = input.getBoundingClientRect();
    box.setAttribute("style", "position:absolute;z-index:950;left:" + Math.round(b.left + w.pageXOffset) +
      "px;top:" + Math.round(b.bottom + w.pageYOffset + 2) + "px;");
    box.addEventListener("mousedown", function (e) { e.preventDefault(); });
    draw(box, base.getFullYear(), base.getMonth(), sel, function (d) {
      input.value = p2(d.getDate()) + "/" + p2(d.getMonth() + 1) + "/" + d.getFullYear() +
        (time ? " " + time : "");
      w.WCalendarDoClose();
    }, closePic ? "/WEB/LIB.gif-" + closePic : "", w.WCalendarDoClose);
    D.body.appendChild(box);
  };

  function CalendarPopup(divId) { this.div = D.getElementById(divId); }
  CalendarPopup.prototype.showNavigationDropdowns = function () {};
  CalendarPopup.prototype.select = function (input, anchorName, format) {
    var div = this.div;
    if (!div || !input) return;
    var f = /^dd/.test(format) ? 1 : 0, m = /^(\d{1,2})\/(\d{1,2})\/(\d{4})/.exec(input.value);
    var sel = m ? new Date(+m[3], m[1 + f] - 1, +m[2 - f]) : null;
    var base = sel || new Date();
    div.style.cssText += "visibility:visible;background:none;";
    draw(div, base.getFullYear(), base.getMonth(), sel, function (d) {
      input.value = String(format || "MM/dd/yyyy").replace("MM", p2(d.getMonth() + 1))
        .replace("dd", p2(d.getDate())).replace("yyyy", d.getFullYear());
      div.style.visibility = "hidden";
    }, "", null);
  };
  w.CalendarPopup = CalendarPopup;
})(window);
