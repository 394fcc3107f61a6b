/* Colour picker: a grid of colours beside an icon; the chosen one goes
   into the input as "#RRGGBB" and colours the input's background. pos:
   "top", "middle" or "bottom" of the icon. */
(function (w) {
  "use strict";
  var D = w.document, panel = null;
  var STEPS = ["00", "33", "66", "99", "CC", "FF"];

  function close() {
    if (panel && panel.parentNode) panel.parentNode.removeChild(panel);
    panel = null;
  }
  w.WColorPickerClose = close;

  /* Background and a readable text colour (white on dark colours). */
  function paint(input, hex) {
    var m = /^#?([0-9A-Fa-f]{6})$/.exec(hex || "");
    if (!m) { input.style.backgroundColor = ""; input.style.color = ""; return; }
    var v = parseInt(m[1], 16);
    input.style.backgroundColor = "#" + m[1];
    input.style.color = ((v >> 16) & 255) + ((v >> 8) & 255) + (v & 255) < 357 ? "#FFFFFF" : "";
  }

  w.WColorPicker = function (icon, input, title, closeUrl, pos) {
    close();
    if (typeof input === "string") input = D.getElementById(input);
    if (!input) return false;
    var r = icon && icon.getBoundingClientRect ? icon.getBoundingClientRect() : { right: 0, top: 0, bottom: 0 };
    var top = pos === "top" ? r.top - 150 : pos === "bottom" ? r.bottom : r.top - 70;
    panel = D.createElement("div");
    panel.className = "WColorPicker";
    panel.setAttribute("style", "position:absolute;z-index:900;background:#F0F0F0;" +
      "border:1px solid #8D8DB1;padding:3px;font:12px Arial;left:" +
      Math.round(r.right + w.pageXOffset + 4) + "px;top:" + Math.max(0, Math.round(top + w.pageYOffset)) + "px;");
    var head = D.createElement("div");
    head.setAttribute("style", "font-weight:bold;margin-bottom:3px;");
    head.appendChild(D.createTextNode(title || ""));
    if (closeUrl) {
      var x = D.createElement("img");
      x.src = closeUrl;
      x.setAttribute("style", "cursor:pointer;float:right;margin-left:8px;");
      x.addEventListener("click", close);
      head.appendChild(x);
    }
    panel.appendChild(head);
    var t = D.createElement("table");
    t.cellSpacing = 1;
    t.cellPadding = 0;
    function pick(hex) {
      input.value = hex;
      paint(input, hex);
      close();
      input.dispatchEvent(new Event("change", { bubbles: true }));
    }
    /* 216 web colours, 18 a row, then a row of greys. */
    var all = [], a, b, c, i;
    for (a = 0; a < 6; a++) for (b = 0; b < 6; b++) for (c = 0; c < 6; c++)
      all.push("#" + STEPS[a] + STEPS[b] + STEPS[c]);
    for (i = 0; i < 18; i++) {
      var g = Math.round(i * 255 / 17).toString(16).toUpperCase();
      if (g.length < 2) g = "0" + g;
      all.push("#" + g + g + g);
    }
    var row = null;
    all.forEach(function (hex, k) {
      if (k % 18 === 0) row = t.insertRow();
      var cell = row.insertCell();
      cell.title = hex;
      cell.setAttribute("data-color", hex);
      cell.setAttribute("style", "width:10px;height:10px;cursor:pointer;background-color:" + hex + ";");
      cell.addEventListener("click", function () { pick(hex); });
    });
    panel.appendChild(t);
    D.body.appendChild(panel);
    return false;
  };
})(window);
